/*
 * Turns the feedback form into the lines shown to the user and into the JSON that is sent.
 * feedbackPreview() lists the fields and passes the message through findPathLikeWords(), which
 * splits it into words and tests each one; the first hit becomes the problem sentence.
 * feedbackRequestBody() makes no such check, so its caller has to look at the preview's problem
 * first. Both take the same facts, which feedbackFacts() gathers once.
 */
#include "app/feedback/FeedbackMessage.h"

#include "app/build/BuildInfo.h"

#include "core/text/text_helpers.h"
#include "core/text/utf8.h"

#include <nlohmann/json.hpp>

#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace vm_app
{

namespace
{

bool isWordBreak (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isTrailingPunctuation (char c)
{
    return std::string_view (".,;:!?()\"'").find (c) != std::string_view::npos;
}

// Lower-cases the word and strips closing punctuation first, so "Demo.WAV)." is tested as
// "demo.wav".
bool endsLikeSongFile (std::string_view word)
{
    auto text = velmora::ascii_lower (std::string (word));
    while (! text.empty() && isTrailingPunctuation (text.back()))
        text.pop_back();
    static constexpr std::array<std::string_view, 9> endings {
        ".wav", ".mp3", ".flac", ".aif", ".aiff", ".ogg", ".m4a", ".wma", ".velmora"
    };
    for (const auto ending : endings)
        if (text.size() > ending.size() && std::string_view (text).ends_with (ending))
            return true;
    return false;
}

std::int64_t runningLinuxBuild()
{
    utsname names {};
    return ::uname (&names) == 0 ? linuxBuildNumber (names.release) : 0;
}

} // namespace

const FeedbackFacts& feedbackFacts()
{
    // Built on the first call and then kept, so the reference stays valid and uname runs once.
    static const FeedbackFacts facts { buildInfo().version, runningLinuxBuild() };
    return facts;
}

std::int64_t linuxBuildNumber (std::string_view release)
{
    // Reads a number at the given position and moves the position behind it. Returns -1, leaving
    // the position alone, when there are no digits or the value overflows.
    const auto number = [&release] (std::size_t& at) -> std::int64_t {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars (release.data() + at, release.data() + release.size(), value);
        if (error != std::errc {})
            return -1;
        at = static_cast<std::size_t> (end - release.data());
        return value;
    };
    std::size_t at = 0;
    const auto major = number (at);
    // "6.1.0-18-amd64" gives 6, a dot and 1, so 6001; the rest is ignored. "6" has no dot and "6."
    // no minor number, so both give 0.
    if (major < 0 || at >= release.size() || release[at] != '.')
        return 0;
    ++at;
    const auto minor = number (at);
    return minor < 0 ? 0 : major * 1000 + minor;
}

bool looksLikePathOrSongFile (std::string_view word)
{
    if (word.find ('\\') != std::string_view::npos)
        return true;
    // Needed for "C:/demo", whose single slash would pass the count below.
    if (word.size() >= 3 && word[1] == ':' && (word[2] == '/' || word[2] == '\\'))
        return true;
    if (endsLikeSongFile (word))
        return true;
    const auto slashes = std::count (word.begin(), word.end(), '/');
    // "/home/demo" has two slashes and is caught, "and/or" has one and passes. Text with "://" is
    // let through as a web address, though one ending in ".mp3" was already caught above.
    return slashes >= 2 && word.find ("://") == std::string_view::npos;
}

std::vector<std::string> findPathLikeWords (std::string_view text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size())
    {
        while (at < text.size() && isWordBreak (text[at]))
            ++at;
        auto end = at;
        while (end < text.size() && ! isWordBreak (text[end]))
            ++end;
        const auto word = text.substr (at, end - at);
        // The word is empty when only white space was left at the end of the text. A file name
        // with blanks is judged by its parts: "My Song.wav" yields "Song.wav".
        if (! word.empty() && looksLikePathOrSongFile (word))
            words.emplace_back (word);
        at = end;
    }
    return words;
}

FeedbackPreview feedbackPreview (const FeedbackInput& input, const FeedbackFacts& facts)
{
    FeedbackPreview preview;
    preview.lines = {
        { "Kind", input.kind },
        { "Message", input.message },
        { "Reply to", input.replyTo.empty() ? std::string ("(none)") : input.replyTo },
        { "Velmora version", facts.version },
        { "Linux build", std::to_string (facts.osBuild) },
    };
    if (input.addCores)
        preview.lines.emplace_back ("Processor cores", std::to_string (input.processorCount));
    // A non-empty problem is what keeps the box from sending.
    if (const auto words = findPathLikeWords (input.message); ! words.empty())
        preview.problem = "This looks like a file path or a song file name: " + words.front()
                          + ". Please take it out; we never collect audio or file names.";
    return preview;
}

std::string feedbackRequestBody (const FeedbackInput& input, const FeedbackFacts& facts)
{
    // The ordered type keeps the keys in the order they are added here.
    nlohmann::ordered_json diag;
    // dump() throws on invalid UTF-8, so each text is repaired before it goes in.
    diag["app"] = velmora::make_valid_utf8 (facts.version);
    diag["os_build"] = facts.osBuild;
    if (input.addCores)
        diag["cores"] = input.processorCount;

    nlohmann::ordered_json body;
    body["proto"] = 1;
    body["kind"] = velmora::make_valid_utf8 (input.kind);
    body["text"] = velmora::make_valid_utf8 (input.message);
    body["reply_to"] = input.replyTo.empty() ? nlohmann::ordered_json (nullptr)
                                             : nlohmann::ordered_json (velmora::make_valid_utf8 (input.replyTo));
    body["diag"] = std::move (diag);
    return body.dump();
}

} // namespace vm_app
