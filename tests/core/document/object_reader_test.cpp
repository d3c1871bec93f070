/*
 * Pins down how ObjectReader turns members of a parsed JSON object into typed values, and the
 * exact sentence it throws when one does not fit. Most checks are tables: a row's JSON text
 * becomes a reader, one reading method runs, and its result, or the text caught by refusal_of, is
 * compared. Reading a member takes it out of the reader, and what is left at the end comes back
 * from take_rest. The later tests cover that removal, binary fields that keep their source text,
 * and the free functions that name kinds, convert numbers and build type errors.
 */
#include "core/document/object_reader.h"

#include "core/codec/base64.h"
#include "core/codec/gzip.h"
#include "tests/core/document/refusal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using document_test::parse;
using document_test::refusal_of;
using velmora::Json;
using velmora::ObjectReader;

// A reader over {"k": <value>} at the path "rec", so every member path is "rec.k".
ObjectReader reader_over (std::string_view value_text)
{
    // The value goes in as raw JSON, so a text value must bring its own quotes: "\"x\"" gives
    // {"k": "x"}, while a bare x would not be valid JSON.
    return ObjectReader (parse (std::string ("{\"k\": ") + std::string (value_text) + "}"), "rec");
}

// Gives 10 to the power of zeros as plain digits: 2 gives "100", and 400 gives a 401-digit number,
// far above the largest double of about 1.8e308.
std::string big_digits (std::size_t zeros)
{
    return "1" + std::string (zeros, '0');
}

TEST (ObjectReaderFields, WholeNumbersAcceptWholeValuedFractions)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::int64_t expected;
    };
    // The limits need care in both number forms. The largest 64-bit whole has no exact double;
    // going through one would round it up to 2^63 and out of range, so its digits must be read as
    // an integer. -2^63 does have an exact double, so its exponent form still converts to the
    // smallest whole.
    const Case cases[] = {
        { "whole", "12", 12 },
        { "fraction equal to its floor", "12.0", 12 },
        { "negative zero", "-0.0", 0 },
        { "exponent form", "3e2", 300 },
        { "largest whole", "9223372036854775807", std::numeric_limits<std::int64_t>::max() },
        { "smallest whole", "-9223372036854775808", std::numeric_limits<std::int64_t>::min() },
        { "-2^63 as a fraction", "-9.223372036854775808e18", std::numeric_limits<std::int64_t>::min() },
    };
    for (const auto& c : cases)
    {
        auto r = reader_over (c.text);
        // The row's name is streamed so that a failure tells which input broke; EXPECT does not
        // stop the test, so the remaining rows still run.
        EXPECT_EQ (r.whole ("k"), c.expected) << c.name;
    }
}

TEST (ObjectReaderFields, NumbersAcceptEveryNumberKind)
{
    struct Case
    {
        const char* name;
        std::string text;
        double expected;
    };
    // A number written without a fraction is accepted too, even one of thirty digits that no
    // 64-bit integer can hold; it becomes the nearest double.
    const Case cases[] = {
        { "whole", "1", 1.0 },
        { "fraction", "2.5", 2.5 },
        { "large whole within the double range", "123456789012345678901234567890", 1.2345678901234568e29 },
        { "negative", "-0.25", -0.25 },
    };
    for (const auto& c : cases)
    {
        auto r = reader_over (c.text);
        EXPECT_EQ (r.number ("k"), c.expected) << c.name;
    }
}

TEST (ObjectReaderFields, NullGivesAbsentValues)
{
    // A new reader is built for each call, because a read removes the member. Null gives an empty
    // optional, while other values still convert between number forms: 7.0 becomes the whole 7,
    // and 7 becomes the double 7.0.
    EXPECT_FALSE (reader_over ("null").whole_or_null ("k").has_value());
    EXPECT_FALSE (reader_over ("null").number_or_null ("k").has_value());
    EXPECT_FALSE (reader_over ("null").text_or_null ("k").has_value());
    EXPECT_EQ (reader_over ("7.0").whole_or_null ("k"), std::optional<std::int64_t> (7));
    EXPECT_EQ (reader_over ("7").number_or_null ("k"), std::optional<double> (7.0));
    EXPECT_EQ (reader_over ("\"x\"").text_or_null ("k"), std::optional<std::string> ("x"));
}

TEST (ObjectReaderFields, ListsAndNamesConvertInOrder)
{
    // Entries follow the same rule as single values, so 1.0 in a whole list becomes 1, and 1 in a
    // number list becomes 1.0.
    EXPECT_EQ (reader_over ("[3, 1.0, -2]").whole_list ("k"), (std::vector<std::int64_t> { 3, 1, -2 }));
    EXPECT_EQ (reader_over ("[1, 0.5]").number_list ("k"), (std::vector<double> { 1.0, 0.5 }));
    // An empty list is a valid value and gives an empty vector, not a refusal.
    EXPECT_TRUE (reader_over ("[]").whole_list ("k").empty());
    EXPECT_EQ (reader_over ("\"swung\"").one_of ("k", velmora::subdivision_names), "swung");
    // Repeats are kept and the order is that of the document: each_of checks the entries against
    // the names but does not treat them as a set.
    EXPECT_EQ (reader_over ("[\"swung\", \"binary\", \"swung\"]").each_of ("k", velmora::subdivision_names),
               (std::vector<std::string> { "swung", "binary", "swung" }));
    EXPECT_TRUE (reader_over ("false").boolean ("k") == false);
    EXPECT_EQ (reader_over ("{\"a\": [1]}").object ("k"), parse ("{\"a\": [1]}"));
}

TEST (ObjectReaderFields, RefusalsNameTheMemberAndWhatWasFound)
{
    using Read = std::function<void (ObjectReader&)>;
    // One std::function type lets calls to different methods sit in the same table column. The
    // results are cast to void because only the thrown sentence counts here.
    const Read whole = [] (ObjectReader& r) { (void) r.whole ("k"); };
    const Read whole_or_null = [] (ObjectReader& r) { (void) r.whole_or_null ("k"); };
    const Read whole_list = [] (ObjectReader& r) { (void) r.whole_list ("k"); };
    const Read number = [] (ObjectReader& r) { (void) r.number ("k"); };
    const Read number_or_null = [] (ObjectReader& r) { (void) r.number_or_null ("k"); };
    const Read number_list = [] (ObjectReader& r) { (void) r.number_list ("k"); };
    const Read object = [] (ObjectReader& r) { (void) r.object ("k"); };
    // The two malformed binary rows fail at different stages: QQ lacks its padding and stops in
    // the base64 step, while the other decodes and is stopped by the gzip step because of its
    // first two bytes.
    const Read binary = [] (ObjectReader& r) { (void) r.binary ("k"); };
    const Read one_of = [] (ObjectReader& r) { (void) r.one_of ("k", velmora::subdivision_names); };
    const Read each_of = [] (ObjectReader& r) { (void) r.each_of ("k", velmora::subdivision_names); };
    const Read text = [] (ObjectReader& r) { (void) r.text ("k"); };
    const Read text_or_null = [] (ObjectReader& r) { (void) r.text_or_null ("k"); };
    const Read boolean = [] (ObjectReader& r) { (void) r.boolean ("k"); };

    struct Case
    {
        const char* name;
        std::string value;
        Read read;
        // The whole sentence is compared, path and closing full stop included, so a change of
        // wording in the reader needs a change here.
        std::string message;
    };
    // The refusals list the allowed names in this order, joined by commas, so adding, renaming or
    // reordering subdivision_names changes the expected sentences.
    const std::string names = "binary, ternary, swung";
    // A wrong kind names what was found, and 12.5 counts as one for a whole number. A number that
    // does not fit is too large instead: 9.223372036854775808e18 is 2^63, one above the largest
    // 64-bit whole. In a list the kinds of the entries are checked before their sizes, so [1e19,
    // "a"] is refused for the text although 1e19 comes first. A bad list entry is reported under
    // rec.k without an index, whereas bad text inside an object gets its full path, as in
    // rec.k.a[1].
    const Case cases[] = {
        { "whole: fraction", "12.5", whole, "rec.k: expected a whole number, found a number." },
        { "whole: 1e19", "1e19", whole, "rec.k: the number is too large." },
        { "whole: 2^63 as a fraction", "9.223372036854775808e18", whole, "rec.k: the number is too large." },
        { "whole: twenty digits", "12345678901234567890", whole, "rec.k: the number is too large." },
        { "whole: negative twenty digits", "-12345678901234567890", whole, "rec.k: the number is too large." },
        { "whole: text", "\"3\"", whole, "rec.k: expected a whole number, found text." },
        { "whole: null", "null", whole, "rec.k: expected a whole number, found null." },
        { "whole: boolean", "true", whole, "rec.k: expected a whole number, found true/false." },
        { "whole: list", "[]", whole, "rec.k: expected a whole number, found a list." },
        { "whole: object", "{}", whole, "rec.k: expected a whole number, found an object." },
        { "whole or null: text", "\"x\"", whole_or_null, "rec.k: expected a whole number or null, found text." },
        { "whole or null: too large", "1e19", whole_or_null, "rec.k: the number is too large." },
        { "whole list: not a list", "5", whole_list, "rec.k: expected a list, found a number." },
        { "whole list: fraction entry", "[1, 2.5]", whole_list, "rec.k: every entry must be a whole number, found a number." },
        { "whole list: kinds before sizes", "[1e19, \"a\"]", whole_list, "rec.k: every entry must be a whole number, found text." },
        { "whole list: too large names the member", "[1, 1e19]", whole_list, "rec.k: the number is too large." },
        { "number: text", "\"1\"", number, "rec.k: expected a number, found text." },
        { "number: beyond the double range", big_digits (400), number, "rec.k: the number is too large." },
        { "number or null: boolean", "true", number_or_null, "rec.k: expected a number or null, found true/false." },
        { "number or null: too large", big_digits (400), number_or_null, "rec.k: the number is too large." },
        { "number list: object", "{}", number_list, "rec.k: expected a list, found an object." },
        { "number list: null entry", "[1, null]", number_list, "rec.k: every entry must be a number, found null." },
        { "number list: too large entry", "[1, " + big_digits (400) + "]", number_list, "rec.k: the number is too large." },
        { "object: list", "[]", object, "rec.k: expected an object, found a list." },
        { "object: null", "null", object, "rec.k: expected an object, found null." },
        { "binary: number", "5", binary, "rec.k: expected text, found a number." },
        { "binary: bad base64", "\"QQ\"", binary,
          "rec.k: not a gzip-compressed, base64-encoded array (Incorrect padding)." },
        { "binary: not gzip", "\"UEsDBA==\"", binary,
          "rec.k: not a gzip-compressed, base64-encoded array (Not a gzipped file (b'PK'))." },
        { "one of: capital letter", "\"Swung\"", one_of, "rec.k: expected one of " + names + "; found \"Swung\"." },
        { "one of: empty text", "\"\"", one_of, "rec.k: expected one of " + names + "; found \"\"." },
        { "one of: non-ASCII escaped", "\"sw\xc3\xa9ng\"", one_of, "rec.k: expected one of " + names + "; found \"sw\\u00e9ng\"." },
        { "one of: number", "5", one_of, "rec.k: expected one of " + names + "; found a number." },
        { "one of: null", "null", one_of, "rec.k: expected one of " + names + "; found null." },
        { "each of: text", "\"binary\"", each_of, "rec.k: expected a list, found text." },
        { "each of: unlisted entry", "[\"binary\", \"x\"]", each_of, "rec.k: each entry must be one of " + names + "; found \"x\"." },
        { "each of: null entry", "[null]", each_of, "rec.k: each entry must be one of " + names + "; found null." },
        { "text: number", "5", text, "rec.k: expected text, found a number." },
        { "text: null", "null", text, "rec.k: expected text, found null." },
        { "text: lone surrogate", "\"a\\ud83d\"", text, "rec.k: the text is not valid UTF-8." },
        { "text: lone low surrogate", "\"\\udc00\"", text, "rec.k: the text is not valid UTF-8." },
        { "text or null: number", "5", text_or_null, "rec.k: expected text or null, found a number." },
        { "text or null: lone surrogate", "\"\\ud83d\"", text_or_null, "rec.k: the text is not valid UTF-8." },
        { "object: lone surrogate inside", "{\"a\": [\"ok\", \"\\udc00\"]}", object, "rec.k.a[1]: the text is not valid UTF-8." },
        { "object: lone surrogate in a name", "{\"b\": {\"\\ud83d\": 1}}", object, "rec.k.b: a member name is not valid UTF-8." },
        { "boolean: one", "1", boolean, "rec.k: expected true or false, found a number." },
        { "boolean: text", "\"yes\"", boolean, "rec.k: expected true or false, found text." },
    };
    for (const auto& c : cases)
    {
        // The reader is made outside refusal_of, so an exception from parsing the row or from the
        // constructor fails the test and cannot pass for the refusal being checked.
        auto r = reader_over (c.value);
        EXPECT_EQ (refusal_of ([&] { c.read (r); }), c.message) << c.name;
    }
}

TEST (ObjectReaderFields, EveryReaderRefusesAMissingKey)
{
    using Read = std::function<void (ObjectReader&)>;
    struct Case
    {
        const char* name;
        Read read;
    };
    const Case cases[] = {
        { "take", [] (ObjectReader& r) { (void) r.take ("K"); } },
        { "whole", [] (ObjectReader& r) { (void) r.whole ("K"); } },
        { "whole or null", [] (ObjectReader& r) { (void) r.whole_or_null ("K"); } },
        { "number or null", [] (ObjectReader& r) { (void) r.number_or_null ("K"); } },
        { "text or null", [] (ObjectReader& r) { (void) r.text_or_null ("K"); } },
        { "each of", [] (ObjectReader& r) { (void) r.each_of ("K", velmora::beat_flag_names); } },
        { "binary", [] (ObjectReader& r) { (void) r.binary ("K"); } },
    };
    for (const auto& c : cases)
    {
        // The key differs from "k" only in case.
        auto r = reader_over ("null");
        // The path is that of the object, since there is no member to point at. The member k holds
        // null, so the or-null rows also show that a missing key is not read as null.
        EXPECT_EQ (refusal_of ([&] { c.read (r); }), "rec: the field 'K' is missing.") << c.name;
    }
}

TEST (ObjectReaderFields, InMemoryTextsThatAreNotUtf8AreRefused)
{
    // A value built in memory (the plug-in's saved state) may hold any bytes.
    Json::Object members;
    // The byte 0xE9 opens a three-byte UTF-8 sequence, and here nothing follows it. Building the
    // object directly puts the raw byte in without going through the JSON parser.
    members.emplace_back ("k", Json (std::string ("caf\xe9")));
    ObjectReader r (Json (std::move (members)), "doc");
    EXPECT_EQ (refusal_of ([&] { (void) r.text ("k"); }), "doc.k: the text is not valid UTF-8.");
}

TEST (ObjectReader, RefusesAValueThatIsNoObject)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // 5 and 5.5 are written differently, yet both are reported as a number.
    const Case cases[] = {
        { "null", "bars[3]: expected an object, found null." },
        { "false", "bars[3]: expected an object, found true/false." },
        { "5", "bars[3]: expected an object, found a number." },
        { "5.5", "bars[3]: expected an object, found a number." },
        { "\"x\"", "bars[3]: expected an object, found text." },
        { "[]", "bars[3]: expected an object, found a list." },
    };
    // The kind check happens in the constructor, so the construction itself runs inside
    // refusal_of. The path appears unchanged, with no member name added.
    for (const auto& c : cases)
        EXPECT_EQ (refusal_of ([&] { ObjectReader r (parse (c.text), "bars[3]"); }), c.message) << c.text;
}

TEST (ObjectReader, TakesMembersOutAndLeavesTheRestInDocumentOrder)
{
    // The keys are not in alphabetical order and the one taken is not at an end. The test would
    // therefore notice both sorting and a removal that moves the last member into the gap: taking
    // a must leave z, m, q.
    ObjectReader r (parse (R"({"z": 1, "a": 2, "m": [3], "q": null})"), "beats[0]");
    EXPECT_EQ (r.path(), "beats[0]");
    EXPECT_EQ (r.key_path ("a"), "beats[0].a");
    EXPECT_TRUE (r.has ("a"));
    EXPECT_FALSE (r.has ("A"));
    EXPECT_EQ (r.whole ("a"), 2);
    EXPECT_FALSE (r.has ("a"));
    // Taking is final: a second read gets the same refusal as a key that was not in the document.
    EXPECT_EQ (refusal_of ([&] { (void) r.whole ("a"); }), "beats[0]: the field 'a' is missing.");

    const Json::Object rest = r.take_rest();
    // A wrong size stops the test here, since the indexing below could otherwise run past the end.
    ASSERT_EQ (rest.size(), 3u);
    EXPECT_EQ (rest[0].first, "z");
    EXPECT_EQ (rest[1].first, "m");
    EXPECT_EQ (rest[1].second, parse ("[3]"));
    EXPECT_EQ (rest[2].first, "q");
}

TEST (ObjectReader, KeptMembersMustHoldValidUtf8)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* message;
    };
    // The remaining members have had no typed read, so take_rest checks their text at depth before
    // handing them over. A bad value is located by its own path, such as cues[2].x.y[1].z, but a
    // bad name by the object that holds it, such as cues[2].x[0].
    const Case cases[] = {
        { "text member", R"({"id": 1, "note": "\ud83d"})", "cues[2].note: the text is not valid UTF-8." },
        { "deep inside", R"({"x": {"y": [1, {"z": "\udfff"}]}})", "cues[2].x.y[1].z: the text is not valid UTF-8." },
        { "member name", R"({"\ud83d": 1})", "cues[2]: a member name is not valid UTF-8." },
        { "nested member name", R"({"x": [{"\ud83dx": 1}]})", "cues[2].x[0]: a member name is not valid UTF-8." },
    };
    for (const auto& c : cases)
    {
        ObjectReader r (parse (c.text), "cues[2]");
        EXPECT_EQ (refusal_of ([&] { (void) r.take_rest(); }), c.message) << c.name;
    }

    // A proper pair written as two escapes is one valid character.
    ObjectReader fine (parse (R"({"note": "\ud83d\ude00"})"), "cues[2]");
    // The halves join as 0x10000 + (0xD83D - 0xD800) * 0x400 + (0xDE00 - 0xDC00) = 0x1F600, which
    // takes these four bytes in UTF-8.
    EXPECT_EQ (fine.take_rest()[0].second.as_text(), "\xf0\x9f\x98\x80");
}

TEST (ObjectReader, BinaryKeepsTheTextItWasReadFrom)
{
    // Zero and values above 127 are included, so a step that stops at a null byte or treats the
    // data as text would show.
    const std::vector<std::uint8_t> bytes { 0, 1, 2, 250, 255 };
    const std::string text = velmora::base64_encode (velmora::encode_binary (bytes));
    auto r = reader_over ("\"" + text + "\"");
    const velmora::BinaryField field = r.binary ("k");
    EXPECT_EQ (field.bytes, bytes);
    // The text is optional, so its presence is asserted before it is dereferenced; it must equal
    // the base64 string that stood in the document.
    ASSERT_TRUE (field.text.has_value());
    EXPECT_EQ (*field.text, text);
}

TEST (FieldValues, KindNamesAndWholeConversion)
{
    // A twenty-digit integer is beyond 64 bits yet keeps the same kind name as other numbers.
    EXPECT_EQ (velmora::kind_name (parse ("12345678901234567890")), "a number");
    EXPECT_EQ (velmora::kind_name (parse ("{}")), "an object");
    // whole_of drops the fraction towards zero, where rounding down would give -3. It does not
    // refuse fractions as ObjectReader::whole does, so a caller that cares must check for them
    // first.
    EXPECT_EQ (velmora::whole_of (Json (-2.9), "x"), -2);
    EXPECT_EQ (velmora::whole_of (Json (std::int64_t { 5 }), "x"), 5);
    EXPECT_EQ (refusal_of ([] { (void) velmora::whole_of (parse ("99999999999999999999"), "bars[1].num"); }),
               "bars[1].num: the number is too large.");
    // This double is exactly 2^63. A check for "greater than the maximum converted to double"
    // would let it through, because that conversion rounds up to the same 2^63.
    EXPECT_EQ (refusal_of ([] { (void) velmora::whole_of (Json (9223372036854775808.0), "x"); }),
               "x: the number is too large.");

    const ObjectReader r (parse ("{}"), "doc");
    // type_error returns the exception instead of throwing it, so what() can be read directly. The
    // key need not exist in the reader: the path is joined from "doc" and "docId", and the default
    // Json() supplies the null reported as found.
    EXPECT_EQ (std::string (velmora::type_error (r, "docId", "text", Json()).what()), "doc.docId: expected text, found null.");
}

} // namespace
