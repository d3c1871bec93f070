/*
 * Checks the parts of the feedback feature that need no server: the search for path-like words in
 * a message, the preview a user reads before sending, the JSON request body and the number made
 * from a kernel release. The word test is the base of the others, since the preview reports the
 * first word that findPathLikeWords would list. Most tests walk a table of cases and print the
 * case on failure, so a new rule usually means one more row.
 */
#include "app/feedback/FeedbackMessage.h"

#include <gtest/gtest.h>

namespace
{

// Fixed facts are passed in, so the expected texts do not depend on the machine that runs the
// tests.
const vm_app::FeedbackFacts facts { "1.3.1", 6001 };

TEST (FeedbackWords, TellPathsAndSongFilesFromOtherWords)
{
    struct Case { const char* word; bool pathLike; };
    const Case cases[] = {
        { "C:\\Music\\song.wav", true },
        { "folder\\file", true },
        { "D:/x", true },
        { "C:\\", true },
        { "C:", false },
        { "track.WAV,", true },
        { "take.Flac).", true },
        { "\"mix.velmora\"", true },
        { "a.aiff", true },
        { "a.aif", true },
        { "b.m4a!", true },
        { ".wav", false },
        { "wave", false },
        { "mp3", false },
        { "/home/me", true },
        { "a/b/c", true },
        { "and/or", false },
        { "https://example.com/a/b/c", false },
        { "ftp://host/x/y/z", false },
        { "hello", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::looksLikePathOrSongFile (c.word), c.pathLike) << c.word;
}

TEST (FeedbackWords, AreFoundInTextOrderUnchanged)
{
    // Spaces, tabs and line ends all separate words. The comma stays on "track.WAV,": punctuation
    // is ignored for the decision but not cut from the word that is returned.
    const auto words = vm_app::findPathLikeWords ("It broke on\tC:\\x\\song.wav and\r\nthen  track.WAV, too /a/b\n");
    EXPECT_EQ (words, (std::vector<std::string> { "C:\\x\\song.wav", "track.WAV,", "/a/b" }));
    EXPECT_TRUE (vm_app::findPathLikeWords ("  \t\n").empty());
}

TEST (FeedbackPreview, ListsWhatIsSentInOrder)
{
    vm_app::FeedbackInput input;
    input.kind = "idea";
    input.message = "More colours";
    // The count is set while addCores is still off, so the five expected lines also show that it
    // stays out of the preview until the user agrees.
    input.processorCount = 12;
    const auto plain = vm_app::feedbackPreview (input, facts);
    const std::vector<std::pair<std::string, std::string>> expected {
        { "Kind", "idea" },          { "Message", "More colours" }, { "Reply to", "(none)" },
        { "Velmora version", "1.3.1" }, { "Linux build", "6001" },
    };
    EXPECT_EQ (plain.lines, expected);
    EXPECT_TRUE (plain.problem.empty());

    input.addCores = true;
    input.replyTo = "me@example.com";
    const auto withCores = vm_app::feedbackPreview (input, facts);
    // Stops the test here if a line is missing, because the next checks index up to element 5.
    ASSERT_EQ (withCores.lines.size(), 6u);
    EXPECT_EQ (withCores.lines[2].second, "me@example.com");
    EXPECT_EQ (withCores.lines[5], (std::pair<std::string, std::string> { "Processor cores", "12" }));
}

TEST (FeedbackPreview, NamesTheFirstPathLikeWordOfTheMessageOnly)
{
    vm_app::FeedbackInput input;
    input.message = "Crash with C:\\Music\\song.wav and /x/y/z";
    // A path in the reply address must not raise the problem. The message holds two paths, and
    // only the first is named.
    input.replyTo = "C:\\not\\checked";
    EXPECT_EQ (vm_app::feedbackPreview (input, facts).problem,
               "This looks like a file path or a song file name: C:\\Music\\song.wav. Please take it out; we never "
               "collect audio or file names.");
    input.message = "fine";
    EXPECT_TRUE (vm_app::feedbackPreview (input, facts).problem.empty()) << "the reply address is not checked";
}

TEST (FeedbackRequestBody, IsCompactJsonWithKeysInOrder)
{
    // The inputs are filled by position: kind, message, reply address, whether to add cores, core
    // count. Reordering the fields of FeedbackInput would change what these rows mean.
    struct Case { const char* name; vm_app::FeedbackInput input; const char* body; };
    // An empty reply address becomes null rather than an empty string, and "cores" is left out
    // altogether when not asked for. The byte 0xff can't occur in UTF-8, so it turns into U+FFFD
    // (ef bf bd), while the two bytes of the accented letter pass through.
    const Case cases[] = {
        { "no reply, no cores", { "bug", "It stops", "", false, 8 },
          R"({"proto":1,"kind":"bug","text":"It stops","reply_to":null,"diag":{"app":"1.3.1","os_build":6001}})" },
        { "reply and cores", { "other", "Line one\nline \"two\"", "me@example.com", true, 8 },
          R"({"proto":1,"kind":"other","text":"Line one\nline \"two\"","reply_to":"me@example.com",)"
          R"("diag":{"app":"1.3.1","os_build":6001,"cores":8}})" },
        { "UTF-8 kept, broken bytes replaced", { "idea", "Caf\xc3\xa9 \xff!", "", false, 1 },
          "{\"proto\":1,\"kind\":\"idea\",\"text\":\"Caf\xc3\xa9 \xef\xbf\xbd!\",\"reply_to\":null,"
          "\"diag\":{\"app\":\"1.3.1\",\"os_build\":6001}}" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::feedbackRequestBody (c.input, facts), c.body) << c.name;
}

TEST (FeedbackFacts, TheLinuxBuildIsKernelMajorTimesAThousandPlusMinor)
{
    struct Case { const char* release; std::int64_t build; };
    const Case cases[] = {
        { "6.1.0-18-amd64", 6001 }, { "5.15.90.1-microsoft", 5015 }, { "10.2", 10002 },
        { "6", 0 },                 { "", 0 },                     { "x.1", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::linuxBuildNumber (c.release), c.build) << c.release;
    // This reads the running machine, so it asks only for a release that could be parsed.
    EXPECT_GT (vm_app::feedbackFacts().osBuild, 0);
    EXPECT_EQ (vm_app::feedbackFacts().version, "1.3.1");
}

} // namespace
