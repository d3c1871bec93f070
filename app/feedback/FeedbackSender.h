#pragma once

// Sending a feedback message to the maker's feedback server and the answer as one sentence.

#include "app/feedback/FeedbackMessage.h"
#include "app/feedback/HttpsPost.h"

#include <atomic>
#include <string>
#include <vector>

namespace vm_app
{

/** How one send ended. */
struct FeedbackResult
{
    bool sent = false;     ///< the server took the message
    bool answered = false; ///< an answer came back from a server
    std::string code;      ///< "received", "bad_text", "path_like", "network", "feedback_disabled",
                           ///< the server's error code, or "http_" and the status
    std::string text;      ///< the sentence for the user
};

/** Where messages go. */
struct FeedbackServer
{
    std::vector<std::string> baseAddresses; ///< tried in order; none: feedback is switched off
    std::string caFile;                     ///< trust this certificate file instead of the system's
    HttpsTimeouts timeouts;
};

/** The build's base addresses (the CMake setting VELMORA_FEEDBACK_URL), or the blank-separated
    addresses of the environment variable VELMORA_FEEDBACK_URL; the certificate file from
    VELMORA_FEEDBACK_CA. */
[[nodiscard]] FeedbackServer feedbackServer();

/** The sentence for an outcome code that is not a success. */
[[nodiscard]] std::string feedbackFailureText (const std::string& code);

/** Posts the message to "/v1/feedback" of each base address in turn until one answers, and
    blocks until the exchange ends. Refuses, without sending, an empty message or one over
    20000 bytes ("bad_text"), one whose preview has a problem ("path_like", the problem
    sentence), and every address that is not https (http only to this machine). Setting abort
    stops a transfer under way. */
[[nodiscard]] FeedbackResult sendFeedbackTo (const FeedbackInput& input,
                                             const FeedbackServer& server,
                                             const std::atomic<bool>* abort = nullptr,
                                             const FeedbackFacts& facts = feedbackFacts());

/** sendFeedbackTo the feedbackServer(). */
[[nodiscard]] FeedbackResult sendFeedback (const FeedbackInput& input, const std::atomic<bool>* abort = nullptr);

} // namespace vm_app
