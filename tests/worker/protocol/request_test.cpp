/*
 * Sends request lines through the JSON parser and the member checks, then compares the resulting
 * Request, or the sentence of the RequestError, with the expected one. The lines grow from one
 * valid set of members, which the helpers extend, override or shorten. Tests of field values use
 * the parsed request itself, while the tables turn acceptance and refusal alike into a text, so
 * that one comparison covers both.
 */
#include "worker/protocol/protocol_errors.h"
#include "worker/protocol/request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using vm_worker::Request;
using vm_worker::RequestError;

// Later duplicate keys replace earlier ones, so a row can override a base member by appending it.
const std::string base_members = R"("protocol":1,"cmd":"analyze","requestId":"r-1","in":"/music/song.wav","cacheRoot":"/cache","model":"full")";

// The extra text goes in unchecked after a comma, so it must hold at least one complete member; an
// empty text would leave a trailing comma and break the JSON. Overriding works by position: with
// "protocol":2 appended, the line holds protocol twice and the later 2 counts.
std::string with (const std::string& extra)
{
    return "{" + base_members + "," + extra + "}";
}

/** The base request without one member, plus optional extra members. */
std::string without (const std::string& key, const std::string& extra = "")
{
    std::string members = base_members;
    const std::string needle = "\"" + key + "\":";
    // The key must be one of the base members. For any other key the search gives npos, and the
    // erase below throws std::out_of_range.
    const auto start = members.find (needle);
    // A member ends where a comma is followed by a quote, so a base value must not contain that
    // pair itself. For "protocol" the needle covers positions 0 to 10, the value 1 stands at 11
    // and the pair is found at 12; stepping past the comma makes it 13, and erasing 13 characters
    // leaves the text starting at "cmd".
    auto end = members.find (",\"", start + needle.size());
    if (end == std::string::npos)
        end = members.size();
    else
        ++end;
    members.erase (start, end - start);
    // Taking out the last member, "model", erases up to the end of the text and leaves the comma
    // that stood before it, which would make the JSON invalid.
    if (! members.empty() && members.back() == ',')
        members.pop_back();
    if (! extra.empty())
        members += (members.empty() ? "" : ",") + extra;
    return "{" + members + "}";
}

// Runs both stages in the order they depend on: the text becomes a JSON tree, then the tree
// becomes a Request. A RequestError from either one passes through to the caller.
Request checked (const std::string& line)
{
    return vm_worker::request_from_json (vm_worker::parse_request_json (line));
}

/** The sentence of the RequestError the line gives, or "accepted". */
std::string outcome (const std::string& line)
{
    try
    {
        (void) checked (line);
        return "accepted";
    }
    catch (const RequestError& error)
    {
        // Only a RequestError counts as a refusal. An exception of another type leaves this
        // function and fails the test instead of being mistaken for a message.
        return error.what();
    }
}

struct RefusedLine
{
    std::string name;
    std::string line;
    // The whole sentence, compared exactly, so a change of wording in the checks needs the same
    // change here.
    std::string message;
};

const std::string not_json = "The request is not one line of JSON.";
const std::string not_object = "The request must be a JSON object.";
const std::string sha64 (64, 'a');

TEST (RequestCheck, EachRefusedLineGetsTheFirstFailingMessage)
{
    // The rows go from lines that are not JSON, through values that are not objects, to single bad
    // members. Numbers are judged by how they are written as well as by value: 1e2 is 100 and
    // within the range for threads, yet it is refused, as is 1.0 for protocol. An optional member
    // given as null is refused, not treated as left out. The last rows hold two bad members each;
    // in several the member reported stands second in the line, which shows that the order of the
    // checks decides and not the order of the text.
    const std::vector<RefusedLine> rows {
        { "empty line", "", not_json },
        { "white space only", " \t\r", not_json },
        { "a comment", with (R"("threads":1)") + "/* x */", not_json },
        { "two values", "{} {}", not_json },
        { "cut short", "{\"protocol\":1", not_json },
        { "invalid UTF-8 in a text", with ("\"requestId\":\"a\xff\""), not_json },
        { "a number too large for a double", with (R"("threads":1e400)"), not_json },
        { "a list", "[1,2]", not_object },
        { "a text", "\"analyze\"", not_object },
        { "null", "null", not_object },

        { "protocol missing", without ("protocol"), "\"protocol\" must be 1." },
        { "protocol 2", with (R"("protocol":2)"), "\"protocol\" must be 1." },
        { "protocol 1.0", with (R"("protocol":1.0)"), "\"protocol\" must be 1." },
        { "protocol as text", with (R"("protocol":"1")"), "\"protocol\" must be 1." },
        { "protocol true", with (R"("protocol":true)"), "\"protocol\" must be 1." },
        { "cmd missing", without ("cmd"), "\"cmd\" must be \"analyze\"." },
        { "cmd in other letter case", with (R"("cmd":"Analyze")"), "\"cmd\" must be \"analyze\"." },
        { "requestId empty", with (R"("requestId":"")"), "\"requestId\" must be a text that is not empty." },
        { "requestId a number", with (R"("requestId":7)"), "\"requestId\" must be a text that is not empty." },
        { "in missing", without ("in"), "\"in\" must be a text that is not empty." },
        { "in the number 5", with (R"("in":5)"), "\"in\" must be a text that is not empty." },
        { "in a bare file name", with (R"("in":"song.wav")"), "\"in\" must be an absolute path." },
        { "in a relative path", with (R"("in":"music/song.wav")"), "\"in\" must be an absolute path." },
        { "in a drive path", with (R"("in":"C:\\music\\song.wav")"), "\"in\" must be an absolute path." },
        { "in with a NUL character", with (R"("in":"/music/a\u0000b.wav")"), "\"in\" must be an absolute path." },
        { "model missing", without ("model"), "\"model\" must be a text that is not empty." },
        { "model empty", with (R"("model":"")"), "\"model\" must be a text that is not empty." },
        { "model unknown", with (R"("model":"Full")"), "\"model\" must be \"full\", \"small\" or \"dsp\"." },
        { "threads -1", with (R"("threads":-1)"), "\"threads\" must be a whole number from 0 to 1024." },
        { "threads 1025", with (R"("threads":1025)"), "\"threads\" must be a whole number from 0 to 1024." },
        { "threads 1.5", with (R"("threads":1.5)"), "\"threads\" must be a whole number from 0 to 1024." },
        { "threads with an exponent", with (R"("threads":1e2)"), "\"threads\" must be a whole number from 0 to 1024." },
        { "threads as text", with (R"("threads":"4")"), "\"threads\" must be a whole number from 0 to 1024." },
        { "threads beyond 64 bits", with (R"("threads":18446744073709551616)"), "\"threads\" must be a whole number from 0 to 1024." },
        { "lanes as text", with (R"("lanes":"yes")"), "\"lanes\" must be true or false." },
        { "lanes as 1", with (R"("lanes":1)"), "\"lanes\" must be true or false." },
        { "modelDir empty", with (R"("modelDir":"")"), "\"modelDir\" must be a text that is not empty." },
        { "modelDir null", with (R"("modelDir":null)"), "\"modelDir\" must be a text that is not empty." },
        { "modelDir relative", with (R"("modelDir":"models")"), "\"modelDir\" must be an absolute path." },
        { "vocals as 0", with (R"("vocals":0)"), "\"vocals\" must be true or false." },
        { "views 2", with (R"("views":2)"), "\"views\" must be 1 or 3." },
        { "views 3.0", with (R"("views":3.0)"), "\"views\" must be 1 or 3." },
        { "views 0", with (R"("views":0)"), "\"views\" must be 1 or 3." },
        { "views 4", with (R"("views":4)"), "\"views\" must be 1 or 3." },
        { "views as text", with (R"("views":"3")"), "\"views\" must be 1 or 3." },
        { "fileSha empty", with (R"("fileSha":"")"), "\"fileSha\" must be a text that is not empty." },
        { "fileSha 63 digits", with ("\"fileSha\":\"" + std::string (63, 'a') + "\""), "\"fileSha\" must be a SHA-256 in 64 lowercase hex digits." },
        { "fileSha 65 digits", with ("\"fileSha\":\"" + std::string (65, 'a') + "\""), "\"fileSha\" must be a SHA-256 in 64 lowercase hex digits." },
        { "fileSha one upper-case digit", with ("\"fileSha\":\"A" + std::string (63, 'a') + "\""), "\"fileSha\" must be a SHA-256 in 64 lowercase hex digits." },
        { "fileSha one letter beyond f", with ("\"fileSha\":\"g" + std::string (63, 'a') + "\""), "\"fileSha\" must be a SHA-256 in 64 lowercase hex digits." },
        { "outDir empty", with (R"("outDir":"")"), "\"outDir\" must be a text that is not empty." },
        { "outDir relative", without ("cacheRoot", R"("outDir":"out")"), "\"outDir\" must be an absolute path." },
        { "outDir and cacheRoot both missing", without ("cacheRoot"), "\"cacheRoot\" must be a text that is not empty." },
        { "cacheRoot relative", with (R"("cacheRoot":"cache")"), "\"cacheRoot\" must be an absolute path." },

        { "protocol before cmd", with (R"("protocol":2,"cmd":"run")"), "\"protocol\" must be 1." },
        { "in before model", with (R"("in":"song.wav","model":"tiny")"), "\"in\" must be an absolute path." },
        { "threads before views", with (R"("views":2,"threads":-1)"), "\"threads\" must be a whole number from 0 to 1024." },
        { "modelDir before vocals", with (R"("vocals":1,"modelDir":"m")"), "\"modelDir\" must be an absolute path." },
        { "fileSha before cacheRoot", with (R"("cacheRoot":5,"fileSha":"x")"), "\"fileSha\" must be a SHA-256 in 64 lowercase hex digits." },
    };

    // The row's name is printed on a mismatch, since the loop would otherwise not tell which line
    // failed.
    for (const auto& row : rows)
        EXPECT_EQ (outcome (row.line), row.message) << row.name;
}

TEST (RequestCheck, DefaultsFillTheMembersLeftOut)
{
    // The unknown member holds a nested object and must be ignored, not refused. The other
    // expected values come from the base members or, for members absent from the line, from the
    // defaults.
    const Request request = checked (with (R"("unknown":{"any":[1,2]})"));
    EXPECT_EQ (request.requestId, "r-1");
    EXPECT_EQ (request.in, std::filesystem::path ("/music/song.wav"));
    EXPECT_EQ (request.cacheRoot, std::filesystem::path ("/cache"));
    EXPECT_EQ (request.model, "full");
    EXPECT_EQ (request.threads, 0);
    EXPECT_TRUE (request.lanes);
    EXPECT_FALSE (request.outDir.has_value());
    EXPECT_FALSE (request.modelDir.has_value());
    EXPECT_FALSE (request.fileSha.has_value());
    EXPECT_FALSE (request.vocals);
    EXPECT_EQ (request.views, 3);
}

TEST (RequestCheck, EveryMemberIsTakenOver)
{
    // Every optional value here differs from its default, so a member that was not copied would be
    // noticed; "small" also has to win over the base's "full". The raw text stops inside the
    // fileSha value, which is why the closing quote is added after the digits.
    const Request request = checked (with (R"("model":"small","threads":1024,"lanes":false,"modelDir":"/models","vocals":true,"views":1,"fileSha":")"
                                           + sha64 + "\""));
    EXPECT_EQ (request.model, "small");
    EXPECT_EQ (request.threads, 1024);
    EXPECT_FALSE (request.lanes);
    EXPECT_EQ (request.modelDir, std::filesystem::path ("/models"));
    EXPECT_TRUE (request.vocals);
    EXPECT_EQ (request.views, 1);
    EXPECT_EQ (request.fileSha, sha64);
}

TEST (RequestCheck, OutDirReplacesTheCacheRootWhichIsThenNotRead)
{
    // With outDir given, a missing cacheRoot is no error and its path stays empty.
    const Request without_root = checked (without ("cacheRoot", R"("outDir":"/out")"));
    EXPECT_EQ (without_root.outDir, std::filesystem::path ("/out"));
    EXPECT_TRUE (without_root.cacheRoot.empty());

    // The number 5 would be refused as a cacheRoot if it were looked at, so acceptance shows that
    // outDir makes the check skip it.
    const Request with_bad_root = checked (with (R"("cacheRoot":5,"outDir":"/out")"));
    EXPECT_TRUE (with_bad_root.cacheRoot.empty());
}

TEST (RequestCheck, AcceptedEdgeValues)
{
    struct Row { const char* name; std::string line; };
    // These lines sit just inside the limits. The carriage return matters because the line reader
    // leaves it in place when a line ends in CR LF, so the parser has to take it as white space.
    // In the duplicate row the bad 2 is replaced before views is checked, so it causes no refusal.
    const std::vector<Row> rows {
        { "threads 0", with (R"("threads":0)") },
        { "threads 1024", with (R"("threads":1024)") },
        { "model dsp passes the check", with (R"("model":"dsp")") },
        { "a carriage return before the line feed", with (R"("views":1)") + "\r" },
        { "white space around the object", "  " + with (R"("views":3)") + " \t" },
        { "a later duplicate replaces a bad earlier value", with (R"("views":2,"views":3)") },
        { "a non-ASCII path", with ("\"in\":\"/music/caf\xc3\xa9.wav\"") },
    };
    for (const auto& row : rows)
        EXPECT_EQ (outcome (row.line), "accepted") << row.name;
}

/** A member "deep" holding `levels` lists, one inside the other. */
std::string nested_lists (std::size_t levels, const std::string& prefix = "")
{
    // The prefix is placed directly before the member, so it must bring its own trailing comma.
    // Two levels give "deep":[[]].
    return with (prefix + "\"deep\":" + std::string (levels, '[') + std::string (levels, ']'));
}

TEST (RequestCheck, DeepNestingIsRefusedBeforeTheTreeIsBuilt)
{
    // Once a line of this size killed the helper with a stack overflow while the tree was copied.
    EXPECT_EQ (outcome ("{\"a\":" + std::string (100000, '[') + std::string (100000, ']') + ",\"b\":0}"), not_json)
        << "the line that overflowed the stack";
    // The request object itself is one level: 64 lists inside it make 65, the most the core's readers take.
    EXPECT_EQ (outcome (nested_lists (64)), "accepted");
    // One list more makes 66 levels with the request object, just over the limit.
    EXPECT_EQ (outcome (nested_lists (65)), not_json);
    // Protocol 2 alone would give the protocol message; getting the JSON message instead shows
    // that the depth is judged first.
    EXPECT_EQ (outcome (nested_lists (65, R"("protocol":2,)")), not_json) << "before any member check";
}

TEST (RequestCheck, ADuplicateKeyKeepsTheLaterValue)
{
    // Both values are valid and 3 is also the default, so only a result of 1 proves that the later
    // value was kept.
    EXPECT_EQ (checked (with (R"("views":3,"views":1)")).views, 1);
}

TEST (RequestCheck, ShaTextForm)
{
    // The accepted text uses all sixteen lowercase digits. The upper-case text and the one
    // starting with dots and slashes also have 64 characters (6 + 58 for the latter), so they are
    // refused for their characters and not for their length.
    EXPECT_TRUE (vm_worker::is_sha256_hex ("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE (vm_worker::is_sha256_hex ("0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE (vm_worker::is_sha256_hex (""));
    EXPECT_FALSE (vm_worker::is_sha256_hex ("../../" + std::string (58, 'a')));
}

} // namespace
