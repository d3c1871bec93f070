/*
 * Reads fields out of a manifest held as Json and checks both the value returned and the exact
 * text of a refusal. The reads run inside a lambda handed to decode_error_of, which turns a thrown
 * DecodeError into a string, so accepted and refused input can be compared in the same way. A
 * refused read leaves the caller's variable as it was.
 */
#include "core/decoder/manifest_fields.h"

#include "core/decoder/decode_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

using velmora::Json;

/** The DecodeError's message, or "" when none was thrown; the code must be "E_IO". */
template <typename Action>
std::string decode_error_of (Action&& action)
{
    try
    {
        action();
    }
    catch (const velmora::DecodeError& e)
    {
        // A wrong code is recorded without ending the test, so the message is still returned and
        // compared. An exception of another type is not caught here and reaches GoogleTest, which
        // fails the test.
        EXPECT_EQ (e.code, "E_IO");
        return e.what();
    }
    return "";
}

TEST (ManifestFields, WholeNumbersMayBeStoredWithAFraction)
{
    const std::string refused = "The manifest of the analysis has no whole number 'sampleRate'.";
    struct Case
    {
        const char* name;
        std::optional<std::string> value;
        std::int64_t expected;
        std::string message;
    };
    // Doubles hold both -2^63 and 2^63 exactly, but a signed 64-bit integer ends at 2^63 - 1, so
    // the first fits and the second must be refused rather than converted.
    const Case cases[] = {
        { "whole", "44100", 44100, "" },
        { "whole stored as a fraction", "44100.0", 44100, "" },
        { "negative", "-3", -3, "" },
        { "negative zero", "-0.0", 0, "" },
        { "-2^63 as a fraction", "-9223372036854775808.0", INT64_MIN, "" },
        { "2^63 as a fraction", "9223372036854775808.0", 0, refused },
        { "a true fraction", "44100.5", 0, refused },
        { "big whole", "100000000000000000000", 0, refused },
        { "text", "\"44100\"", 0, refused },
        { "true", "true", 0, refused },
        { "null", "null", 0, refused },
        { "missing", std::nullopt, 0, refused },
    };
    for (const auto& c : cases)
    {
        Json manifest = Json::object();
        // Leaving the key out differs from storing null, yet a whole number refuses both.
        if (c.value)
            manifest.set ("sampleRate", Json::parse (*c.value, 65));
        std::int64_t read = 0;
        EXPECT_EQ (decode_error_of ([&] { read = velmora::manifest_whole_number (manifest, "sampleRate"); }), c.message)
            << c.name;
        EXPECT_EQ (read, c.expected) << c.name;
    }
}

TEST (ManifestFields, TextMayBeNull)
{
    const std::string refused = "The manifest of the analysis has no text 'pcmSha'.";
    const Json manifest = Json::parse (R"({"pcmSha": "ab12", "modelId": null, "channels": 2, "list": ["x"]})", 65);
    EXPECT_EQ (velmora::manifest_text_or_null (manifest, "pcmSha"), std::optional<std::string> ("ab12"));
    // A stored null is a valid answer, nullopt, while an absent key, as in the last check, throws.
    EXPECT_EQ (velmora::manifest_text_or_null (manifest, "modelId"), std::nullopt);
    EXPECT_EQ (decode_error_of ([&] { (void) velmora::manifest_text_or_null (manifest, "channels"); }),
               "The manifest of the analysis has no text 'channels'.");
    EXPECT_EQ (decode_error_of ([&] { (void) velmora::manifest_text_or_null (manifest, "list"); }),
               "The manifest of the analysis has no text 'list'.");
    EXPECT_EQ (decode_error_of ([] { (void) velmora::manifest_text_or_null (Json::object(), "pcmSha"); }), refused);
}

TEST (ManifestFields, MissingNamesTheKindAndKey)
{
    EXPECT_EQ (decode_error_of ([] { velmora::manifest_missing ("durationSec", "number"); }),
               "The manifest of the analysis has no number 'durationSec'.");
    EXPECT_EQ (decode_error_of ([] { velmora::manifest_missing ("decoder", "text"); }),
               "The manifest of the analysis has no text 'decoder'.");
}

} // namespace
