#pragma once

// What a feedback message carries: the dialog's input, the preview of every field that goes
// with it, the check for words that look like a file path or a song file, and the request body.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vm_app
{

/** What the feedback dialog hands to the preview and the sender. */
struct FeedbackInput
{
    std::string kind = "bug"; ///< "bug", "idea", "question" or "other"
    std::string message;      ///< UTF-8, as typed
    std::string replyTo;      ///< UTF-8, trimmed of white space at both ends; empty when none
    bool addCores = false;    ///< the "Add the number of processor cores" tick
    int processorCount = 0;   ///< the logical processors the system reports, sent only with addCores
};

/** Exactly what a message will carry, and what stands in the way of sending it. */
struct FeedbackPreview
{
    std::vector<std::pair<std::string, std::string>> lines; ///< (label, value) in order
    std::string problem;                                    ///< empty when the message may be sent
};

/** The program facts a message carries, fixed while the program runs. */
struct FeedbackFacts
{
    std::string version;      ///< the build's version
    std::int64_t osBuild = 0; ///< the Linux build number, kernel major × 1000 + minor
};

/** This program's facts: the build's version and the running kernel's build number. */
[[nodiscard]] const FeedbackFacts& feedbackFacts();

/** Kernel major × 1000 + minor of a release text such as "6.1.0-18-amd64"; 0 when it has none. */
[[nodiscard]] std::int64_t linuxBuildNumber (std::string_view release);

/** Whether one word looks like a file path or a song file's name. */
[[nodiscard]] bool looksLikePathOrSongFile (std::string_view word);

/** The words of the text (split at blank, tab, line feed and carriage return) that look like a
    file path or a song file name, unchanged and in text order. */
[[nodiscard]] std::vector<std::string> findPathLikeWords (std::string_view text);

/** The lines that go with the message and, when its text holds a path-like word, the problem
    sentence naming the first one. Only the message is checked, not the reply address. */
[[nodiscard]] FeedbackPreview feedbackPreview (const FeedbackInput& input,
                                               const FeedbackFacts& facts = feedbackFacts());

/** The request's compact JSON: "proto", "kind", "text", "reply_to" (null when empty) and "diag"
    with "app", "os_build" and, with addCores, "cores". Invalid UTF-8 becomes U+FFFD. */
[[nodiscard]] std::string feedbackRequestBody (const FeedbackInput& input, const FeedbackFacts& facts);

} // namespace vm_app
