// The JSON reader and writer: whatever reads must write in each form as text that reads back
// equal and writes again the same; the UTF-8 forms refuse exactly the texts that are not UTF-8.

#include "core/document/document_texts.h"
#include "core/json/json.h"
#include "core/json/json_error.h"
#include "tests/fuzz/fuzz_support.h"

#include <stdexcept>
#include <string>

using velmora::Json;
using velmora_fuzz::require;

namespace
{
    constexpr std::uint64_t nesting_limit = 65;

    /** The form's text, or nothing when the writer refuses the value. */
    template <typename Form>
    bool write (const Json& value, Form form, std::string& text)
    {
        try
        {
            text = form (value);
            return true;
        }
        catch (const std::domain_error&)
        {
            return false;
        }
    }

    template <typename Form>
    bool round_trip (const Json& value, Form form)
    {
        std::string text;
        if (! write (value, form, text))
            return false;
        Json again;
        try
        {
            again = Json::parse (text, nesting_limit);
        }
        catch (const velmora::JsonError&)
        {
            require (false, "the writer wrote a text its reader refuses");
        }
        require (again == value, "the text written reads back as another value");
        require (form (again) == text, "the value read back writes another text");
        return true;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    Json value;
    try
    {
        value = Json::parse (velmora_fuzz::text_of (data, size), nesting_limit);
    }
    catch (const velmora::JsonError&)
    {
        return 0;
    }

    const bool all_utf8 = ! velmora::find_invalid_text (value, "");
    require (round_trip (value, [] (const Json& v) { return v.dump(); }) == all_utf8,
             "the compact form refuses a value whose texts are all UTF-8, or writes one whose texts are not");
    require (round_trip (value, [] (const Json& v) { return v.dump_pretty(); }) == all_utf8,
             "the pretty form refuses a value whose texts are all UTF-8, or writes one whose texts are not");
    // The escaped form also writes lone surrogates, which the reader makes from \u escapes.
    (void) round_trip (value, [] (const Json& v) { return v.dump_ascii(); });
    return 0;
}
