/*
 * Checks a feedback message, posts it and turns every outcome into a code and a sentence for the
 * user. sendFeedback supplies the configured server; sendFeedbackTo runs the checks, builds one
 * request and walks the base addresses until one answers. A refusal before any answer is built by
 * refused, and an answer of whatever status goes through fromAnswer. Both take their failure
 * wording from feedbackFailureText, except for a preview problem, which brings its own sentence.
 */
#include "app/feedback/FeedbackSender.h"

#include "core/platform/environment.h"
#include "core/text/utf8.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace vm_app
{

namespace
{

// Counted in bytes, not characters: 5,000 characters of at most four UTF-8 bytes each come to
// 20000.
constexpr std::size_t maxMessageBytes = 20000;

// Extraction skips runs of whitespace, so empty or blank text gives an empty list, which
// sendFeedbackTo reports as "feedback_disabled".
std::vector<std::string> splitAtBlanks (const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream (text);
    for (std::string word; stream >> word;)
        words.push_back (word);
    return words;
}

std::optional<std::string> environment (const char* name)
{
    try
    {
        return velmora::get_env (name);
    }
    catch (const std::exception&)
    {
        return std::nullopt; // a value that is not UTF-8 is no address
    }
}

std::string withoutTrailingSlash (std::string address)
{
    while (! address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}

// The reference is shown to the user, so only 1 to 16 ASCII letters, digits and hyphens pass. The
// ranges are spelled out so that the locale has no say.
bool isRefShape (const std::string& ref)
{
    if (ref.empty() || ref.size() > 16)
        return false;
    for (const char c : ref)
        if (! ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

// Both flags stay false: nothing was sent and no server answered.
FeedbackResult refused (std::string code, std::string text)
{
    return { false, false, std::move (code), std::move (text) };
}

FeedbackResult fromAnswer (const HttpsAnswer& answer)
{
    // Starts as discarded, the same value a failed parse returns with exceptions off, so invalid
    // UTF-8 and broken JSON both end as "not an object" below.
    nlohmann::json body = nlohmann::json::value_t::discarded;
    if (velmora::is_valid_utf8 (answer.body))
        body = nlohmann::json::parse (answer.body, nullptr, false);
    const bool isObject = body.is_object();
    std::string serverCode;
    if (isObject && body.contains ("error") && body["error"].is_object() && body["error"].contains ("code")
        && body["error"]["code"].is_string())
        serverCode = body["error"]["code"].get<std::string>();

    // Only a true boolean counts as taken; a "received" of any other type is not a success.
    if (answer.status == 200 && isObject && body.contains ("received") && body["received"] == true)
    {
        // A missing or odd reference does not undo the success: "A1-7" gives "was sent (A1-7).",
        // anything refused gives "was sent."
        const auto ref = body.contains ("ref") && body["ref"].is_string() ? body["ref"].get<std::string>() : "";
        return { true, true, "received",
                 "Thank you. Your message was sent" + (isRefShape (ref) ? " (" + ref + ")." : std::string ("."))};
    }
    // The server's own code wins; without one, a status of 503 becomes "http_503".
    const auto code = ! serverCode.empty() ? serverCode : "http_" + std::to_string (answer.status);
    return { false, true, code, feedbackFailureText (code) };
}

} // namespace

FeedbackServer feedbackServer()
{
    FeedbackServer server;
    server.baseAddresses = splitAtBlanks (environment ("VELMORA_FEEDBACK_URL").value_or (VELMORA_FEEDBACK_URL));
    server.caFile = environment ("VELMORA_FEEDBACK_CA").value_or ("");
    return server;
}

std::string feedbackFailureText (const std::string& code)
{
    if (code == "feedback_disabled" || code == "too_large")
        return "Feedback can't be sent just now. Please use the contact form on our website.";
    if (code == "rate_limited")
        return "Too many tries. Please wait a few minutes.";
    if (code == "network")
        return "Velmora couldn't reach the server. Check the internet connection and try again.";
    if (code == "bad_text")
        return "Write a message of up to 5,000 characters.";
    return "Your message was not sent: the server answered " + velmora::make_valid_utf8 (code) + ".";
}

FeedbackResult sendFeedbackTo (const FeedbackInput& input,
                               const FeedbackServer& server,
                               const std::atomic<bool>* abort,
                               const FeedbackFacts& facts)
{
    if (input.message.empty() || input.message.size() > maxMessageBytes)
        return refused ("bad_text", feedbackFailureText ("bad_text"));
    // The preview warns, and the send refuses too, so a path never leaves the machine.
    if (auto problem = feedbackPreview (input, facts).problem; ! problem.empty())
        return refused ("path_like", std::move (problem));
    // Comes after the message checks, so a bad message is named as such even when feedback is
    // switched off.
    if (server.baseAddresses.empty())
        return refused ("feedback_disabled", feedbackFailureText ("feedback_disabled"));

    // Built once for all addresses; only the url changes in the loop.
    HttpsRequest request;
    request.headers = { "Content-Type: application/json",
                        "VM-Client: Velmora/" + facts.version + " (linux; " + std::to_string (facts.osBuild) + ")" };
    request.body = feedbackRequestBody (input, facts);
    request.caFile = server.caFile;
    request.timeouts = server.timeouts;
    request.abort = abort;
    for (const auto& base : server.baseAddresses)
    {
        // An aborted post merely comes back unanswered, so without this test the loop would go on
        // to the next address. An abort ends as "network".
        if (abort != nullptr && abort->load())
            break;
        request.url = withoutTrailingSlash (base) + "/v1/feedback";
        if (! isAllowedAddress (request.url))
            continue;
        // An error status is an answer too and ends the loop; the next address is tried only when
        // no whole answer came.
        if (const auto answer = httpsPost (request); answer.answered)
            return fromAnswer (answer);
    }
    return refused ("network", feedbackFailureText ("network"));
}

FeedbackResult sendFeedback (const FeedbackInput& input, const std::atomic<bool>* abort)
{
    return sendFeedbackTo (input, feedbackServer(), abort);
}

} // namespace vm_app
