/* Stand-ins for the ONNX Runtime library, built in several forms, to bring out each of the
   loader's failures: FAKE_NO_EXPORT exports no OrtGetApiBase; otherwise OrtGetApiBase hands out
   a base whose version text is FAKE_VERSION (none when FAKE_NULL_VERSION is set) and which has
   no interface table of any version. */

#include <stddef.h>
#include <stdint.h>

#ifdef FAKE_NO_EXPORT

int fake_onnx_runtime_something_else(void) { return 1; }

#else

struct FakeApiBase
{
    const void* (*get_api)(uint32_t version);
    const char* (*get_version_string)(void);
};

static const void* no_table(uint32_t version)
{
    (void) version;
    return NULL;
}

static const char* version_text(void)
{
#ifdef FAKE_NULL_VERSION
    return NULL;
#else
    return FAKE_VERSION;
#endif
}

static const struct FakeApiBase base = { no_table, version_text };

const struct FakeApiBase* OrtGetApiBase(void) { return &base; }

#endif
