/*
 * Checks the JSON reader from the outside: text goes into Json::parse with a depth limit and, in
 * the budget tests, a ReadBudget, and the result is either a Json tree or a thrown error. Faults
 * are checked through an error caught and handed back as a value, so code, message and position
 * can be compared field by field. Accepted text is checked through the tree's kinds, accessors and
 * dump. The budget tests build large texts from small generators and compare what the budget
 * reports with the real heap, with a budget one byte short, and with the same data in another
 * order.
 */
#include "core/json/json.h"
#include "core/json/json_error.h"
#include "core/json/read_budget.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace
{

using velmora::Json;
using velmora::JsonError;
using velmora::ReadBudget;
using velmora::ReadBudgetError;
using Code = JsonError::Code;

// The deepest nesting these tests allow: 65 open containers pass and 66 are refused.
constexpr std::uint64_t limit = 65;

// Gives back the error the reader threw, or nullopt when the text was accepted. Only JsonError is
// caught, so an exception of an unrelated type leaves the function and fails the test that called
// it.
std::optional<JsonError> parse_error (const std::string& text, std::uint64_t lim = limit)
{
    try
    {
        (void) Json::parse (text, lim);
    }
    catch (const JsonError& e)
    {
        // Returned by value, so the caller can still look at it after the exception itself is
        // gone.
        return e;
    }
    return std::nullopt;
}

TEST (JsonReaderSyntax, EachFaultGivesItsMessageLineAndColumn)
{
    struct Case
    {
        const char* name;
        // A std::string and not a char pointer, because one case holds a zero byte in its middle
        // and a C string would end there.
        std::string text;
        const char* message;
        std::uint64_t line;
        std::uint64_t column;
    };
    const Case cases[] = {
        { "empty", "", "Expecting value", 1, 1 },
        { "blanks", "  ", "Expecting value", 1, 3 },
        { "byte order mark", "\xEF\xBB\xBF{}", "Unexpected UTF-8 BOM (decode using utf-8-sig)", 1, 1 },
        { "trailing comma in list", "[1,]", "Expecting value", 1, 4 },
        { "trailing comma in object", R"({"a":1,})", "Expecting property name enclosed in double quotes", 1, 8 },
        { "missing colon", R"({"a" 1})", "Expecting ':' delimiter", 1, 6 },
        { "missing comma", "[1 2]", "Expecting ',' delimiter", 1, 4 },
        { "list cut short", "[1", "Expecting ',' delimiter", 1, 3 },
        { "object cut short", "{", "Expecting property name enclosed in double quotes", 1, 2 },
        { "object key cut short", R"({"a")", "Expecting ':' delimiter", 1, 5 },
        { "object member cut short", R"({"a":1)", "Expecting ',' delimiter", 1, 7 },
        { "unquoted key", "{a:1}", "Expecting property name enclosed in double quotes", 1, 2 },
        { "two values", "1 2", "Extra data", 1, 3 },
        { "leading zero", "01", "Extra data", 1, 2 },
        { "dot without digits", "1.", "Extra data", 1, 2 },
        { "exponent without digits", "1e", "Extra data", 1, 2 },
        { "lone minus", "-", "Expecting value", 1, 1 },
        { "minus before a letter", "-x", "Expecting value", 1, 1 },
        { "minus Inf", "-Inf", "Expecting value", 1, 1 },
        { "cut-short literal", "nul", "Expecting value", 1, 1 },
        { "literal with extra", "truex", "Extra data", 1, 5 },
        { "lower-case nan", "nan", "Expecting value", 1, 1 },
        { "lower-case inf", "-inf", "Expecting value", 1, 1 },
        { "capital literal", "True", "Expecting value", 1, 1 },
        { "columns count code points", "[\n  \"\xC3\xA9\", x]", "Expecting value", 2, 8 },
        { "carriage return does not end a line", "[1,\r\n\r x]", "Expecting value", 2, 3 },
        { "surrogate pair with bad second half", R"("\ud83d\uZZZZ")", "Invalid \\uXXXX escape", 1, 9 },
        { "short u escape", R"("\u12")", "Invalid \\uXXXX escape", 1, 3 },
        { "u escape at the end", R"("\u12)", "Invalid \\uXXXX escape", 1, 3 },
        { "unknown escape", R"("\x")", "Invalid \\escape", 1, 2 },
        { "backslash at the end", "\"\\", "Unterminated string starting at", 1, 1 },
        { "unterminated", "\"abc", "Unterminated string starting at", 1, 1 },
        { "unterminated key", "{\"ab", "Unterminated string starting at", 1, 2 },
        { "tab in a string", "\"a\tb\"", "Invalid control character at", 1, 3 },
        { "nul byte in a string", std::string ("\"a\0\"", 4), "Invalid control character at", 1, 3 },
    };
    for (const auto& c : cases)
    {
        const auto e = parse_error (c.text);
        // ASSERT and not EXPECT: the lines below dereference e, which must hold a value.
        ASSERT_TRUE (e.has_value()) << c.name;
        EXPECT_EQ (e->code, Code::syntax) << c.name;
        EXPECT_EQ (e->message, c.message) << c.name;
        // For a syntax fault what() is the message itself; the other codes give one fixed sentence
        // instead.
        EXPECT_STREQ (e->what(), c.message) << c.name;
        EXPECT_EQ (e->line, c.line) << c.name;
        EXPECT_EQ (e->column, c.column) << c.name;
        EXPECT_EQ (e->detail, "") << c.name;
    }
}

TEST (JsonReaderRefusals, ConstantsRangeAndDigitsCarryTheirDetail)
{
    struct Case
    {
        const char* name;
        std::string text;
        Code code;
        std::string detail;
    };
    // One digit more than the longest whole number the reader takes; 4300 digits are read in the
    // numbers test. The minus is not counted, so both cases below report 4301.
    const std::string digits4301 (4301, '7');
    const Case cases[] = {
        { "NaN", "NaN", Code::constant, "NaN" },
        { "Infinity", "Infinity", Code::constant, "Infinity" },
        { "minus Infinity in a list", "[-Infinity]", Code::constant, "-Infinity" },
        { "fraction beyond range", "1e400", Code::number_range, "1e400" },
        { "negative fraction beyond range", "[-1.5e999]", Code::number_range, "-1.5e999" },
        { "4301 digits", digits4301, Code::digits, "4301" },
        { "4301 digits with a minus", "-" + digits4301, Code::digits, "4301" },
    };
    for (const auto& c : cases)
    {
        const auto e = parse_error (c.text);
        ASSERT_TRUE (e.has_value()) << c.name;
        EXPECT_EQ (e->code, c.code) << c.name;
        EXPECT_EQ (e->detail, c.detail) << c.name;
        // These refusals have no message and no position: line and column stay 0, a value no
        // syntax fault reports because those count from 1.
        EXPECT_EQ (e->message, "") << c.name;
        EXPECT_EQ (e->line, 0u) << c.name;
        EXPECT_EQ (e->column, 0u) << c.name;
        EXPECT_STREQ (e->what(), "The text is not JSON this reader takes.") << c.name;
    }
}

TEST (JsonReaderNumbers, KeepTheKindTheyWereWrittenIn)
{
    struct Case
    {
        const char* text;
        Json::Kind kind;
    };
    // The spelling decides between whole and fraction: a dot or an exponent makes a fraction, so
    // 1E5 is one although its value is integral. Among whole numbers the 64-bit signed range
    // decides, not the digit count: 9223372036854775807 is still whole and one more is big_whole,
    // though both have 19 digits. 1e-400 is too small for a double and is read as zero, whereas
    // 1e400 is refused.
    const Case cases[] = {
        { "0", Json::Kind::whole },
        { "-0", Json::Kind::whole },
        { "2", Json::Kind::whole },
        { "2.0", Json::Kind::fraction },
        { "1E5", Json::Kind::fraction },
        { "1e-400", Json::Kind::fraction },
        { "999999999999999999", Json::Kind::whole },
        { "9223372036854775807", Json::Kind::whole },
        { "-9223372036854775808", Json::Kind::whole },
        { "9223372036854775808", Json::Kind::big_whole },
        { "-9223372036854775809", Json::Kind::big_whole },
        { "9999999999999999999", Json::Kind::big_whole },
        { "123456789012345678901234567890", Json::Kind::big_whole },
    };
    for (const auto& c : cases)
    {
        const auto v = Json::parse (c.text, limit);
        EXPECT_EQ (v.kind(), c.kind) << c.text;
        // Only whole numbers must be written back digit for digit. The exception is -0, which
        // becomes plain 0 because an integer has no negative zero.
        if (c.kind != Json::Kind::fraction)
        {
            EXPECT_EQ (v.dump(), std::string (c.text) == "-0" ? "0" : c.text) << c.text;
        }
    }

    // Both ends of the 64-bit range must come through as_int unchanged; one step beyond either
    // end, the digits are kept as text with their sign.
    EXPECT_EQ (Json::parse ("9223372036854775807", limit).as_int(), INT64_MAX);
    EXPECT_EQ (Json::parse ("-9223372036854775808", limit).as_int(), INT64_MIN);
    EXPECT_EQ (Json::parse ("9223372036854775808", limit).as_big_integer(), "9223372036854775808");
    EXPECT_EQ (Json::parse ("-9223372036854775809", limit).as_big_integer(), "-9223372036854775809");
    EXPECT_EQ (Json::parse ("1E5", limit).as_double(), 100000.0);

    const double zero = Json::parse ("1e-400", limit).as_double();
    EXPECT_EQ (zero, 0.0);
    // 0.0 and -0.0 compare equal, so the sign has to be tested on its own.
    EXPECT_FALSE (std::signbit (zero));
    // A fraction keeps the sign of its zero, unlike the whole number -0 above.
    const double negative_zero = Json::parse ("-0.0", limit).as_double();
    EXPECT_TRUE (std::signbit (negative_zero));

    // The longest whole number accepted; every digit must survive.
    const std::string digits4300 (4300, '9');
    EXPECT_EQ (Json::parse (digits4300, limit).as_big_integer(), digits4300);
}

TEST (JsonReaderStrings, EscapesAndSurrogates)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        { "pair", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80" },
        { "lone high surrogate", R"("\ud83d")", "\xED\xA0\xBD" },
        { "lone surrogate then a letter escape", R"("\ud83d\u0041")", "\xED\xA0\xBD" "A" },
        { "zero escape", R"("\u0000")", std::string (1, '\0') },
        { "upper-case hex", R"("\u00E9")", "\xC3\xA9" },
        { "simple escapes", R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t" },
        { "raw bytes kept", "\"\x7F\xC3\xA9\xFF\"", "\x7F\xC3\xA9\xFF" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Json::parse (c.text, limit).as_text(), c.bytes) << c.name;
}

TEST (JsonReaderObjects, OfDuplicateKeysTheFirstPairCounts)
{
    EXPECT_EQ (Json::parse (R"({"a":1,"a":2})", limit).dump(), R"({"a": 1})");
    // The repeated name changes neither the value nor the place of the first pair. Json::set
    // behaves differently: it replaces the value.
    EXPECT_EQ (Json::parse (R"({"a":1,"b":2,"a":3})", limit).dump(), R"({"a": 1, "b": 2})");
    // A later value is still read in full, so a fault inside it is found.
    EXPECT_TRUE (parse_error (R"({"a":1,"a":[1 2]})").has_value());

    // Past 16 members the reader switches to a hash index; the rule must not change.
    std::string text = "{";
    // Each pair ends in a comma, which leaves the text ready for the two repeated names added
    // after the loop.
    for (int i = 0; i < 40; ++i)
        text += "\"k" + std::to_string (i) + "\": " + std::to_string (i) + ", ";
    // k0 was read before the switch to the index and k39 after it, so the index must know the
    // members that came before it as well as the later ones.
    text += "\"k0\": \"again\", \"k39\": true}";
    const auto o = Json::parse (text, limit);
    // 40 and not 42: both repeated pairs are dropped. This must hold before the elements are used
    // below.
    ASSERT_EQ (o.as_object().size(), 40u);
    EXPECT_EQ (o.as_object().front().first, "k0");
    EXPECT_EQ (o.as_object().front().second.as_int(), 0);
    EXPECT_EQ (o.as_object().back().second.as_int(), 39);
    EXPECT_EQ (o.as_object()[17].second.as_int(), 17);
}

TEST (JsonReaderDepth, LimitIsCheckedAfterTheWholeTextAndTheHardStopAtOnce)
{
    // Wraps inner in n lists: nested (2, "1") is "[[1]]".
    const auto nested = [] (int n, const std::string& inner) { return std::string (n, '[') + inner + std::string (n, ']'); };

    EXPECT_NO_THROW ((void) Json::parse (nested (65, ""), limit));
    // The number inside adds nothing: 65 lists around it make a depth of exactly 65.
    EXPECT_EQ (Json::parse (nested (65, "1"), limit).depth(), 65u);

    auto e = parse_error (nested (66, ""));
    ASSERT_TRUE (e.has_value());
    EXPECT_EQ (e->code, Code::depth);

    // A syntax fault anywhere wins over the depth, even after the too-deep container.
    e = parse_error (nested (66, "1 2"));
    ASSERT_TRUE (e.has_value());
    EXPECT_EQ (e->code, Code::syntax);
    EXPECT_EQ (e->message, "Expecting ',' delimiter");

    // Here the text goes wrong only after all 66 lists are closed, and the syntax fault still
    // comes first.
    e = parse_error (nested (66, "") + " x");
    ASSERT_TRUE (e.has_value());
    EXPECT_EQ (e->code, Code::syntax);
    EXPECT_EQ (e->message, "Extra data");

    // The 2997th open container stops the reader at once, whatever the limit, before
    // the fault that follows it is reached.
    e = parse_error (std::string (2997, '[') + "x", UINT64_MAX);
    ASSERT_TRUE (e.has_value());
    EXPECT_EQ (e->code, Code::depth);

    // One container fewer than the hard stop, and the reader finishes when the caller's limit
    // allows it.
    EXPECT_NO_THROW ((void) Json::parse (nested (2996, ""), UINT64_MAX));

    // Objects count like lists.
    std::string objects;
    // 66 objects, one inside the other, with 1 as the innermost value.
    for (int i = 0; i < 66; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string (66, '}');
    e = parse_error (objects);
    ASSERT_TRUE (e.has_value());
    EXPECT_EQ (e->code, Code::depth);
}

/** The most that reading text charges a budget large enough for anything at any one time. */
std::uint64_t charge_of (const std::string& text)
{
    // 2^40 bytes, far more than the texts here need, so the budget only measures and does not
    // refuse.
    ReadBudget budget (std::uint64_t (1) << 40);
    (void) Json::parse (text, limit, budget);
    // The peak and not what is spent at the end, so charges held only during the read count too.
    return budget.peak();
}

// Joins n copies of piece with commas between open and close: repeated ("0", 3, "[", "]") is
// "[0,0,0]". An empty close leaves the text unfinished, which one budget test relies on.
std::string repeated (const std::string& piece, std::size_t n, const std::string& open, const std::string& close)
{
    std::string text = open;
    for (std::size_t i = 0; i < n; ++i)
        text += (i == 0 ? "" : ",") + piece;
    return text + close;
}

// Writes an object of n members, all 0, whose distinct names are numbers padded on the left with
// the letter n: names (2, 4) is {"nnn0":0,"nnn1":0}. The width must be at least the digits of the
// largest number, since the padding length is an unsigned difference.
std::string names (std::size_t n, std::size_t width, std::size_t from = 0)
{
    std::string text = "{";
    for (std::size_t k = 0; k < n; ++k)
    {
        auto digits = std::to_string (from + k);
        text += (k == 0 ? "\"" : ",\"") + std::string (width - digits.size(), 'n') + digits + "\":0";
    }
    return text + "}";
}

TEST (JsonReaderBudget, ATreeIsChargedAtLeastWhatItHoldsOfTheHeapAndNotFarMore)
{
    // The heap the finished tree holds, measured by the allocator itself, against the charge.
    struct Case
    {
        const char* name;
        std::string text;
        double most; ///< the charge over what the tree holds may be up to this
    };
    const Case cases[] = {
        { "a list of 100 k zeros", repeated ("0", 100'000, "[", "]"), 1.05 },
        { "a list of 100 k empty lists", repeated ("[]", 100'000, "[", "]"), 1.05 },
        { "nested lists", repeated ("[[[[0]]]]", 20'000, "[", "]"), 1.05 },
        { "texts of 40 bytes", repeated ("\"" + std::string (40, 'a') + "\"", 50'000, "[", "]"), 1.05 },
        { "long whole numbers", repeated ("1" + std::string (99, '0'), 10'000, "[", "]"), 1.05 },
        // Names distinct only within each object: no object is large enough for an index.
        { "objects of 15 names of 16 bytes", repeated (names (15, 16), 5'000, "[", "]"), 1.05 },
        // A large object's index of its names lives while it is read and is charged all the same.
        { "objects of 1,024 names of 16 bytes", repeated (names (1024, 16), 40, "[", "]"), 2.2 },
        { "one object of 100 k names", names (100'000, 16), 2.2 },
    };
    // Large blocks are mapped apart from the heap's arena, and counted apart.
    const auto in_use = [] { const auto info = mallinfo2(); return info.uordblks + info.hblkhd; };
    {
        // A block of 1 MiB must show up in the allocator's figures; if it does not, they say
        // nothing about the tree and the test is skipped. The inner scope frees the probe before
        // the cases are measured.
        const auto before = in_use();
        const auto probe = std::make_unique<char[]> (1 << 20);
        if (in_use() == before)
            GTEST_SKIP() << "the allocator in place (a sanitizer's, say) does not report to mallinfo2";
    }
    for (const auto& c : cases)
    {
        ReadBudget budget (std::uint64_t (1) << 40);
        // Taken right before the read, and compared while the tree is still alive, so the
        // difference is the heap the tree holds.
        const auto before = in_use();
        const Json tree = Json::parse (c.text, limit, budget);
        const auto held = static_cast<double> (in_use() - before);
        const auto charged = static_cast<double> (budget.spent());
        // For a tree holding 1,000,000 bytes the charge must be at least 990,000 and, with a
        // factor of 1.05, at most 1,050,000.
        EXPECT_GE (charged, held * 0.99) << c.name;
        EXPECT_LE (charged, held * c.most) << c.name;
    }
}

TEST (JsonReaderBudget, TheChargePastTheBudgetIsRefusedWhereItStandsNamingItsTopLevelMember)
{
    const std::string text = R"({"a": [1, 2, "three"], "zz": {"b": [[0, 0, 0], []]}})";
    const auto charge = charge_of (text);
    // A budget equal to the charge is enough; only going past it is refused.
    ReadBudget exact (charge);
    EXPECT_NO_THROW ((void) Json::parse (text, limit, exact));
    EXPECT_EQ (exact.peak(), charge);

    ReadBudget short_one (charge - 1);
    try
    {
        (void) Json::parse (text, limit, short_one);
        ADD_FAILURE() << "read within a budget one byte short";
    }
    catch (const ReadBudgetError& e)
    {
        // The fault lies somewhere inside nested lists under "b", but place gives the member of
        // the outermost object.
        EXPECT_EQ (e.place, "zz");
        EXPECT_TRUE (e.in_tree);
        EXPECT_EQ (e.budget_bytes, charge - 1);
    }

    // Refused as the budget is passed: a fault after that point is never reached.
    const auto zeros = repeated ("0", 1000, "[", "");
    // The list is closed only to measure its charge. The text read below leaves it open and goes
    // on with x, a syntax fault, so getting a ReadBudgetError shows the budget was checked while
    // reading.
    ReadBudget small (charge_of (zeros + "]") / 2);
    EXPECT_THROW ((void) Json::parse (zeros + " x", limit, small), ReadBudgetError);

    // Two texts spend one budget between them.
    ReadBudget both (charge_of ("[0,0]") * 3 / 2);
    (void) Json::parse ("[0,0]", limit, both);
    // The first tree is already destroyed, yet its charge stays with the budget, and the remainder
    // does not cover the same text again.
    EXPECT_THROW ((void) Json::parse ("[0,0]", limit, both), ReadBudgetError);
}

TEST (JsonReaderBudget, NamesCostWhatValuesDoAndDroppedDuplicatesCostNothingKept)
{
    // What stays charged once the read is over, as opposed to the peak that charge_of returns.
    const auto held = [] (const std::string& text) {
        ReadBudget budget (std::uint64_t (1) << 40);
        (void) Json::parse (text, limit, budget);
        return budget.spent();
    };
    // The same names in every object are kept once an object, as many times as there are
    // objects; the index each object is read with is held only while it is read.
    const auto one = held (repeated (names (1024, 16), 1, "[", "]"));
    const auto many = held (repeated (names (1024, 16), 100, "[", "]"));
    // 90 and not 100 leaves some room; sharing equal names between objects would fall far below
    // it.
    EXPECT_GT (many, 90 * one);
    // Whatever is charged only for a while must stay below what a single such object keeps, so it
    // cannot add up over the 100 objects.
    EXPECT_LT (charge_of (repeated (names (1024, 16), 100, "[", "]")), many + one);
    // Long names cost their heap on top of their slot, for as long as the tree is held.
    EXPECT_GT (held (names (1000, 40)), held (names (1000, 8)) + 1000 * 40);

    // A later pair of a name the object holds already is read and dropped: neither its name nor
    // its value costs anything, kept or for a while, in a small object and in a large one that
    // finds its names through an index.
    const auto big_value = repeated (repeated ("\"" + std::string (40, 'a') + "\"", 50, "[", "]"), 2'000, "[", "]");
    // 3 members stay below the switch to the index, 1024 go well past it.
    for (const std::size_t count : { std::size_t (3), std::size_t (1024) })
    {
        auto plain = names (count, 16);
        auto doubled = plain;
        // Takes off the closing brace so that more members can follow.
        doubled.pop_back();
        // 15 letters and a 1 spell exactly the second name that names (count, 16) wrote. It is
        // repeated with a list and with an object as its value, each carrying 4,000,000 characters
        // of text, so any charge for them would show.
        doubled += ",\"" + std::string (15, 'n') + "1\":" + big_value + ",\"" + std::string (15, 'n') + "1\":{\"x\":"
                   + big_value + "}}";
        // Equal trees first: the charges compared below mean something only if the repeated pairs
        // were really dropped.
        ASSERT_EQ (Json::parse (doubled, limit), Json::parse (plain, limit)) << count;
        EXPECT_EQ (charge_of (doubled), charge_of (plain)) << count;
        EXPECT_EQ (held (doubled), held (plain)) << count;
    }
}

TEST (JsonReaderBudget, TheChargeDoesNotDependOnTheOrderOfMembers)
{
    // A large list first or last, beside the same others: its growth is held for a while once,
    // whatever is kept at the moment it grows.
    const auto large = repeated ("0", 300'000, "[", "]");
    const auto others = repeated (repeated ("0", 1000, "[", "]"), 200, "[", "]");
    // The peak must be the same whether the large list grows before anything else is kept or on
    // top of all the others.
    const auto first = charge_of ("{\"a\":" + large + ",\"b\":" + others + "}");
    const auto last = charge_of ("{\"b\":" + others + ",\"a\":" + large + "}");
    EXPECT_EQ (first, last);
    // Two texts read against one budget, in either order.
    const auto both = [] (const std::string& one, const std::string& two) {
        // Both reads charge this one budget, and the charge of the first tree remains when the
        // second is read.
        ReadBudget budget (std::uint64_t (1) << 40);
        (void) Json::parse (one, limit, budget);
        (void) Json::parse (two, limit, budget);
        return budget.peak();
    };
    EXPECT_EQ (both (large, others), both (others, large));
}

TEST (JsonReaderStructure, EmptyContainersAndOrder)
{
    EXPECT_EQ (Json::parse ("[]", limit), Json::list());
    EXPECT_EQ (Json::parse ("{}", limit), Json::object());
    // All four JSON blanks are accepted around every kind of token. The dump has its own spacing
    // but keeps b before a, the order of the text.
    EXPECT_EQ (Json::parse (" \t\r\n{ \"b\" : [ ] , \"a\" : { } }\n", limit).dump(), R"({"b": [], "a": {}})");
    EXPECT_EQ (Json::parse (R"([1, 2.5, "a", true, false, null])", limit).dump(), R"([1, 2.5, "a", true, false, null])");
}

} // namespace
