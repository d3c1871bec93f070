/*
 * Builds values by hand or parses them from text, writes them out and compares the exact
 * characters, so spacing, escapes and line breaks are all pinned down. Many values are written in
 * three forms: compact, compact with non-ASCII characters escaped, and indented. Where the
 * expected text would be too long to spell out, the output is parsed again and compared with its
 * source. Text and numbers that cannot be written must raise std::domain_error, whose message is
 * compared.
 */
#include "core/json/json.h"
#include "core/json/json_writer.h"
#include "core/text/utf8.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{

using velmora::Json;

// Hands back the message of the std::domain_error that f throws. When nothing is thrown the result
// is a text that matches no refusal, so the comparison fails and prints it; any other exception
// passes through.
std::string domain_error_text (const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::domain_error& e)
    {
        return e.what();
    }
    return "(no error)";
}

TEST (JsonWriterCompact, KindsAndSeparators)
{
    Json::List items;
    items.emplace_back (1);
    items.emplace_back (2.5);
    items.emplace_back ("a");
    items.emplace_back (true);
    items.emplace_back();
    const Json list (std::move (items));
    EXPECT_EQ (list.dump(), "[1, 2.5, \"a\", true, null]");
    EXPECT_EQ (list.dump_ascii(), "[1, 2.5, \"a\", true, null]");
    EXPECT_EQ (list.dump_pretty(), "[1, 2.5, \"a\", true, null]");

    for (const auto& empty : { Json::list(), Json::object() })
    {
        EXPECT_EQ (empty.dump(), empty.kind() == Json::Kind::list ? "[]" : "{}");
        EXPECT_EQ (empty.dump_ascii(), empty.dump());
        EXPECT_EQ (empty.dump_pretty(), empty.dump());
    }
    // The smallest 64-bit integer has no positive counterpart in its type, so writing a minus sign
    // and then the negated value would overflow.
    EXPECT_EQ (Json (std::int64_t { INT64_MIN }).dump(), "-9223372036854775808");
}

/** Stands for a marker member "#": n with the pairs texts[n]; when take is set it takes the text
    written so far at each marker that writes any, as a caller keeping long texts apart does. */
class NumberedTexts final : public velmora::JsonWriter::MarkerText
{
public:
    explicit NumberedTexts (bool take_) : MarkerText ("#"), take (take_) {}

    // The result tells the writer whether a member was written. On false neither the separator nor
    // any text has gone into out, so in {"#": 0, "a": 2} the member a still counts as the first
    // and gets no comma before it.
    bool write (std::string& out, const Json& value, std::string_view separator) override
    {
        const std::string_view texts[] = { "", R"("k": true)", R"("m": [1], "n": null)" };
        const auto& text = texts[value.as_int()];
        if (text.empty())
            return false;
        out += separator;
        out += text;
        if (take)
        {
            taken += std::move (out);
            // Appending copies the characters and leaves out as it was, so this assignment is what
            // empties it. Without it the text already taken would come out a second time.
            out = {};
        }
        return true;
    }

    std::string taken;

private:
    bool take;
};

TEST (JsonWriterCompact, MarkerMembersAreWrittenAsTheTextTheyStandFor)
{
    struct Case
    {
        const char* name;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        { "first", R"({"#": 1, "a": 2})", R"({"k": true, "a": 2})" },
        { "last", R"({"a": 2, "#": 2})", R"({"a": 2, "m": [1], "n": null})" },
        { "empty text first", R"({"#": 0, "a": 2})", R"({"a": 2})" },
        { "empty text between", R"({"a": 2, "#": 0, "b": 3})", R"({"a": 2, "b": 3})" },
        { "empty text last", R"({"a": 2, "#": 0})", R"({"a": 2})" },
        { "empty text alone", R"({"#": 0})", R"({})" },
        { "in lists and objects", R"([{"#": 2}, {"l": [{"#": 0}, {"x": {"#": 1}}]}])",
          R"([{"m": [1], "n": null}, {"l": [{}, {"x": {"k": true}}]}])" },
    };
    for (const auto& c : cases)
        for (const bool take : { false, true })
        {
            const auto value = Json::parse (c.value, 65);
            NumberedTexts markers (take);
            std::string out;
            velmora::JsonWriter::write (out, value, false, &markers);
            // With take set, out starts again empty after each marker written, so its last
            // character cannot tell whether a comma is due. For the first case taken ends as {"k":
            // true and out as , "a": 2} and only the two joined give the expected text.
            EXPECT_EQ (markers.taken + out, c.expected) << c.name << (take ? ", text taken" : "");
            EXPECT_EQ (value.dump(), c.value) << c.name << ": without markers a marker is a member like any";
        }
}

TEST (JsonWriterNumbers, FractionsUseTheShortestRoundTripText)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // A whole value keeps its .0 so that it does not turn into an integer, and negative zero keeps
    // its sign. Exponents have at least two digits, hence 1e-05.
    const Case cases[] = {
        { 2.0, "2.0" }, { 0.1, "0.1" }, { 2.5, "2.5" }, { -0.0, "-0.0" },
        { 1e16, "1e+16" }, { 1e-5, "1e-05" }, { 1.5e300, "1.5e+300" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Json (c.value).dump(), c.text) << c.text;

    for (const double bad : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN() })
    {
        Json::List l;
        l.emplace_back (bad);
        const Json list (std::move (l));
        EXPECT_EQ (domain_error_text ([&] { (void) list.dump(); }), "Out of range float values are not JSON compliant");
        EXPECT_EQ (domain_error_text ([&] { (void) list.dump_ascii(); }), "Out of range float values are not JSON compliant");
        EXPECT_EQ (domain_error_text ([&] { (void) list.dump_pretty(); }), "Out of range float values are not JSON compliant");
    }
}

TEST (JsonWriterRoundTrip, ReadTextComesBackDigitForDigit)
{
    // The texts use the writer's own spacing, since they are compared as text. They need 2 and 2.0
    // kept apart, integers too large for 64 bits kept in full, and members kept in the order read,
    // b before a.
    const char* texts[] = {
        "[2, 2.0, 123456789012345678901234567890, -98765432109876543210, 9223372036854775807, 1e-05]",
        R"({"b": 1, "a": {"c": [true, false, null]}, "": ""})",
    };
    for (const char* t : texts)
        EXPECT_EQ (Json::parse (t, 65).dump(), t);
}

TEST (JsonWriterText, EscapesInBothForms)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* compact;
        const char* ascii;
    };
    // The nul is built by count, since a string made from a plain literal would end before it. A
    // character beyond FFFF is escaped as two halves: F0 9F 98 80 is U+1F600, less 10000 leaves
    // F600, whose upper ten bits 3D give d83d and whose lower ten bits 200 give de00.
    const Case cases[] = {
        { "specials", std::string ("\"\\\t\x01\x7F/"), "\"\\\"\\\\\\t\\u0001\x7F/\"", "\"\\\"\\\\\\t\\u0001\x7F/\"" },
        { "control bytes", std::string ("\b\f\n\r\x1F", 5), "\"\\b\\f\\n\\r\\u001f\"", "\"\\b\\f\\n\\r\\u001f\"" },
        { "nul", std::string (1, '\0'), "\"\\u0000\"", "\"\\u0000\"" },
        { "two-byte", "\xC3\xA9", "\"\xC3\xA9\"", "\"\\u00e9\"" },
        { "four-byte", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\"", "\"\\ud83d\\ude00\"" },
        { "three-byte", "\xE2\x82\xAC", "\"\xE2\x82\xAC\"", "\"\\u20ac\"" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (velmora::JsonWriter::write_text (c.bytes, false), c.compact) << c.name;
        EXPECT_EQ (velmora::JsonWriter::write_text (c.bytes, true), c.ascii) << c.name;
    }
}

TEST (JsonWriterText, LoneSurrogateOnlyInTheEscapedForm)
{
    const auto lone = Json::parse (R"({"\ud83d": "\ud83d"})", 65);
    EXPECT_EQ (lone.dump_ascii(), R"({"\ud83d": "\ud83d"})");
    const char* refusal = "The text holds half of a surrogate pair, which cannot be written as UTF-8.";
    EXPECT_EQ (domain_error_text ([&] { (void) lone.dump(); }), refusal);
    EXPECT_EQ (domain_error_text ([&] { (void) lone.dump_pretty(); }), refusal);

    // A key alone is refused too.
    const auto key_only = Json::parse (R"({"\udc00": 1})", 65);
    EXPECT_EQ (domain_error_text ([&] { (void) key_only.dump(); }), refusal);
}

TEST (JsonWriterText, TheEscapedFormOfLoneSurrogatesReadsBackAsThem)
{
    // A high half and a low half side by side as two characters would be escaped as a pair.
    const char* refusal = "The text holds the two halves of a surrogate pair as two characters, which cannot be written so that "
                          "they read back as two.";
    for (const std::string bytes : { "\xED\xA0\xBD\xED\xBB\xBF", "a\xED\xAF\xBF\xED\xB0\x80z" })
    {
        EXPECT_EQ (domain_error_text ([&] { (void) Json (Json::List { Json (bytes) }).dump_ascii(); }), refusal);
        EXPECT_EQ (domain_error_text ([&] { (void) Json (Json::Object { { bytes, Json (1) } }).dump_ascii(); }), refusal);
    }

    // Lone halves apart, the other way round, or beside a whole character read back as they were.
    const std::string kept[] = {
        "\xED\xA0\xBD",                 // a high half alone
        "\xED\xBB\xBF\xED\xA0\xBD",     // low then high
        "\xED\xA0\xBD" "A" "\xED\xBB\xBF", // a letter between
        "\xED\xA0\xBD\xED\xA0\xBD",     // two high halves
        "\xED\xA0\xBD\xF0\x9F\x98\x80", // a high half before a whole pair
        "\xED\xA0\xBD\xE2\x82\xAC",     // a high half before a three-byte character
    };
    for (const auto& bytes : kept)
    {
        const auto value = Json (Json::List { Json (bytes) });
        const auto text = value.dump_ascii();
        EXPECT_EQ (Json::parse (text, 65), value) << text;
    }
}

TEST (JsonWriterText, RefusesTextThatIsNotUtf8InEveryForm)
{
    // Each of these once came out as text the reader refuses (a raw tab) or reads as another
    // text (\u0249 for E9 and a tab).
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // C0 AF and E0 80 AF would both decode to 2F, the slash, in more bytes than it needs, and F4
    // 90 80 80 would be 110000 hex, one past the last code point. In the four-byte case the x
    // stands where a byte from 80 to BF is due.
    const Case cases[] = {
        { "lead byte before a tab", "\xE9\t" },
        { "stray continuation byte", "a\x80" },
        { "overlong two-byte form", "\xC0\xAF" },
        { "overlong three-byte form", "\xE0\x80\xAF" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80" },
        { "lead byte F5", "\xF5\x80\x80\x80" },
        { "cut short by the end", "\xE2\x82" },
        { "four-byte form missing its last byte", "\xF0\x9F\x98x" },
        { "byte FF", "\xFF" },
    };
    const char* refusal = "The text holds bytes that are not UTF-8, which cannot be written.";
    for (const auto& c : cases)
    {
        const auto list = Json (Json::List { Json (c.bytes) });
        EXPECT_EQ (domain_error_text ([&] { (void) list.dump(); }), refusal) << c.name;
        EXPECT_EQ (domain_error_text ([&] { (void) list.dump_ascii(); }), refusal) << c.name;
        EXPECT_EQ (domain_error_text ([&] { (void) list.dump_pretty(); }), refusal) << c.name;
        const auto keyed = Json (Json::Object { { c.bytes, Json (1) } });
        EXPECT_EQ (domain_error_text ([&] { (void) keyed.dump(); }), refusal) << c.name << " as a key";
    }
}

TEST (JsonWriterPretty, IndentsDeepValuesAndKeepsShortOnesOnOneLine)
{
    // Nesting decides the line breaks here, not length: the value of deep has 17 characters but
    // holds a container within a container, so it is opened up, while items and the value of a
    // hold one level of containers and stay on one line.
    const auto doc = Json::parse (R"({"schema": "x", "items": [[1, 2], [3]], "deep": {"a": {"b": [1]}}})", 65);
    EXPECT_EQ (doc.dump_pretty(),
               "{\n"
               "  \"schema\": \"x\",\n"
               "  \"items\": [[1, 2], [3]],\n"
               "  \"deep\": {\n"
               "    \"a\": {\"b\": [1]}\n"
               "  }\n"
               "}");

    EXPECT_EQ (Json ("\xC3\xA9").dump_pretty(), "\"\xC3\xA9\"");
    EXPECT_EQ (Json (7).dump_pretty(), "7");
}

// A list holding one list of one text, sized so that its compact form has the
// wanted number of code points; each filler character is the two-byte é.
Json list_of_lists (std::size_t code_points)
{
    const std::size_t frame = 6; // [[" and "]]
    std::string filler;
    // The count is unsigned, so code_points must be at least frame or the subtraction wraps to a
    // huge number. For 240 it gives 234 filler characters of two bytes, and so 474 bytes in all
    // for 240 code points.
    for (std::size_t i = 0; i < code_points - frame; ++i)
        filler += "\xC3\xA9";
    Json::List inner;
    inner.emplace_back (std::move (filler));
    Json::List outer;
    outer.emplace_back (Json (std::move (inner)));
    return Json (std::move (outer));
}

TEST (JsonWriterPretty, OneLineLimitIsCountedInCodePoints)
{
    const auto at_limit = list_of_lists (240);
    ASSERT_EQ (velmora::utf8_length (at_limit.dump()), 240u);
    EXPECT_EQ (at_limit.dump_pretty(), at_limit.dump());

    const auto over = list_of_lists (241);
    const auto pretty = over.dump_pretty();
    EXPECT_EQ (pretty.substr (0, 4), "[\n  ");
    EXPECT_EQ (pretty.back(), ']');
    EXPECT_EQ (Json::parse (pretty, 65), over);

    // A list of numbers stays on one line whatever its length.
    Json::List numbers;
    for (int i = 0; i < 500; ++i)
        numbers.emplace_back (i);
    const Json long_list (std::move (numbers));
    EXPECT_EQ (long_list.dump_pretty(), long_list.dump());
}

TEST (JsonWriterPretty, DeepContainersAreWrittenOnOneLineSoTheTextStaysNearTheSizeItWasReadFrom)
{
    // Indentation that grows with depth once made a text of deep lists, cheap to read, sixty
    // times larger when written.
    struct Case
    {
        const char* name;
        std::string text;
    };
    // One such text has 121 characters. With two more spaces for each level, the opening brackets
    // alone would need 3540 spaces before them and the closing ones as many again.
    const std::string deep = std::string (60, '[') + "0" + std::string (60, ']');
    std::string many_deep = "{\"kept\": [";
    std::string many_objects = "[";
    for (int i = 0; i < 2000; ++i)
    {
        many_deep += (i == 0 ? "" : ",") + deep;
        many_objects += std::string (i == 0 ? "" : ",") + R"({"a": {"b": {"c": {"d": {"e": {"f": {"g": {"h": [[0, {"i": 1}]]}}}}}}}})";
    }
    many_deep += "]}";
    many_objects += "]";
    const Case cases[] = { { "lists 60 deep", many_deep }, { "objects 10 deep", many_objects } };
    for (const auto& c : cases)
    {
        const auto value = Json::parse (c.text, 65);
        const auto pretty = value.dump_pretty();
        EXPECT_EQ (Json::parse (pretty, 65), value) << c.name;
        EXPECT_LT (pretty.size(), 3 * c.text.size()) << c.name;
    }

    // Up to the depth where indenting stops, as before; from there on one line.
    std::string nested = "1";
    for (int level = 0; level < 12; ++level)
        nested = "{\"k\": [" + nested + ", 2]}";
    const auto pretty = Json::parse (nested, 65).dump_pretty();
    const auto most_indented = std::string (2 * velmora::JsonWriter::most_indented_depth, ' ');
    // A line starts with an opening brace only inside a list, which here means at an even depth,
    // so the constant must be even for this to be found. Four containers opened on one line show
    // that nesting no longer breaks lines there.
    EXPECT_NE (pretty.find ("\n" + most_indented + "{\"k\": [{\"k\""), std::string::npos) << pretty;
    EXPECT_EQ (pretty.find ("\n" + most_indented + " "), std::string::npos) << pretty;
}

} // namespace
