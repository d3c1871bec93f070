// Decoder parameter documents: a document either is refused with a sentence or gives a set
// whose own document reads back as the same set.

#include "core/json/json.h"
#include "core/json/json_error.h"
#include "core/params/decoder_params.h"
#include "core/params/params_error.h"
#include "tests/fuzz/fuzz_support.h"

using velmora_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    velmora::DecoderParams params;
    try
    {
        params = velmora::DecoderParams::from_json (velmora::Json::parse (velmora_fuzz::text_of (data, size), 65));
    }
    catch (const velmora::JsonError&)
    {
        return 0;
    }
    catch (const velmora::ParamsError&)
    {
        return 0;
    }

    const auto document = params.to_json();
    velmora::DecoderParams again;
    try
    {
        again = velmora::DecoderParams::from_json (document);
    }
    catch (const velmora::ParamsError&)
    {
        require (false, "the document of a set that was read is refused");
    }
    require (again.to_json() == document, "the set read back from its document differs");
    return 0;
}
