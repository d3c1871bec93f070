#include "app/feedback/FeedbackSender.h"

#include "core/platform/child_process.h"

#include "tests/support/scoped_env.h"
#include "tests/support/stand_in_feedback_server.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

namespace
{

namespace fs = std::filesystem;
using velmora::test::StandInServer;

/** A port on 127.0.0.1 that nobody listens on. */
int closedPort()
{
    // The port in the address stays 0, so bind lets the system pick a free one. Closing the socket
    // before returning is what leaves the port without a listener.
    const int socket = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ::bind (socket, reinterpret_cast<sockaddr*> (&address), sizeof address);
    // Goes in as the size of the buffer and comes back as the size written, so it must be set
    // before the call.
    socklen_t size = sizeof address;
    ::getsockname (socket, reinterpret_cast<sockaddr*> (&address), &size);
    ::close (socket);
    // The kernel reports the port in network byte order.
    return ntohs (address.sin_port);
}

/** A server at the addresses with limits generous enough for a busy machine, whose stand-in
    server may be slow to take a connection or to make a TLS handshake; stallMs stays short only
    where a test waits for a stall. */
vm_app::FeedbackServer serverAt (std::vector<std::string> addresses, int stallMs = 30000)
{
    // caFile keeps its default here; a test that needs to trust its own certificate sets it on the
    // returned object.
    vm_app::FeedbackServer server;
    server.baseAddresses = std::move (addresses);
    server.timeouts = { 30000, stallMs };
    return server;
}

// The default text passes every check made before sending, so a test that calls message() without
// arguments fails only for the reason it is about.
vm_app::FeedbackInput message (std::string text = "The bar numbers jump after bar 32")
{
    vm_app::FeedbackInput input;
    input.message = std::move (text);
    input.processorCount = 4;
    return input;
}

// Passed to each sendFeedbackTo call, which makes the client header and the body predictable on
// any machine.
const vm_app::FeedbackFacts facts { "1.3.1", 6001 };

class FeedbackSending : public ::testing::Test
{
    // A proxy of whoever runs the tests must not stand between the client and 127.0.0.1.
    velmora::test::ScopedEnv noProxy { "no_proxy", "127.0.0.1,localhost" };
    // Both spellings are set because programs differ in which one they read.
    velmora::test::ScopedEnv noProxyUpper { "NO_PROXY", "127.0.0.1,localhost" };
};

TEST_F (FeedbackSending, EachAnswerGivesItsCodeAndSentence)
{
    // "answered" means a complete HTTP response came back, even a refusal; "sent" needs the server
    // to confirm receipt as well. So a 200 whose body does not confirm it is answered but not
    // sent.
    struct Case { const char* scenario; bool sent; bool answered; const char* code; const char* text; };
    // The code comes from the answer's body when it has a usable one, otherwise it is "http_" and
    // the status, as with http_503 for a body that is not JSON. A redirect is not followed but
    // reported as http_302. An answer that is too long, cut short or stalled counts as no answer
    // at all and ends as "network". An unusable reference still means success; only the bracketed
    // part of the sentence is dropped.
    const Case cases[] = {
        { "ref", true, true, "received", "Thank you. Your message was sent (A1-B2)." },
        { "long_ref", true, true, "received", "Thank you. Your message was sent." },
        { "blank_ref", true, true, "received", "Thank you. Your message was sent." },
        { "rate_limited", false, true, "rate_limited", "Too many tries. Please wait a few minutes." },
        { "too_large", false, true, "too_large",
          "Feedback can't be sent just now. Please use the contact form on our website." },
        { "disabled", false, true, "feedback_disabled",
          "Feedback can't be sent just now. Please use the contact form on our website." },
        { "not_json_503", false, true, "http_503", "Your message was not sent: the server answered http_503." },
        { "received_false", false, true, "http_200", "Your message was not sent: the server answered http_200." },
        { "received_text", false, true, "http_200", "Your message was not sent: the server answered http_200." },
        { "redirect", false, true, "http_302", "Your message was not sent: the server answered http_302." },
        { "over_cap", false, false, "network",
          "Velmora couldn't reach the server. Check the internet connection and try again." },
        { "cut_short", false, false, "network",
          "Velmora couldn't reach the server. Check the internet connection and try again." },
        { "stall", false, false, "network",
          "Velmora couldn't reach the server. Check the internet connection and try again." },
    };
    for (const auto& c : cases)
    {
        // The scenario is fixed when the server starts, so each case gets a server of its own.
        StandInServer server (c.scenario);
        // Only the stall case has to sit through the stall limit, so it gets 300 ms; the others
        // keep 30 s so that a slow machine does not fail them.
        const bool stalls = std::string_view (c.scenario) == "stall";
        const auto result = vm_app::sendFeedbackTo (message(), serverAt ({ server.address() }, stalls ? 300 : 30000),
                                                    nullptr, facts);
        EXPECT_EQ (result.sent, c.sent) << c.scenario;
        EXPECT_EQ (result.answered, c.answered) << c.scenario;
        EXPECT_EQ (result.code, c.code) << c.scenario;
        EXPECT_EQ (result.text, c.text) << c.scenario;
    }
}

TEST_F (FeedbackSending, PostsTheBodyWithItsHeadersToTheFeedbackPath)
{
    StandInServer server ("ref");
    // The letters outside ASCII show that the text reaches the server unchanged as UTF-8.
    auto input = message ("Grüße, the grid is fine");
    input.replyTo = "me@example.com";
    input.addCores = true;
    // The address ends in a slash on purpose: the path must still come out as /v1/feedback,
    // without a doubled slash.
    ASSERT_EQ (vm_app::sendFeedbackTo (input, serverAt ({ server.address() + "/" }), nullptr, facts).code, "received");
    const auto request = server.request();
    EXPECT_EQ (request["path"], "/v1/feedback");
    EXPECT_EQ (request["headers"]["Content-Type"], "application/json");
    // Built from the facts: the version after the slash, the Linux build number in the brackets.
    EXPECT_EQ (request["headers"]["VM-Client"], "Velmora/1.3.1 (linux; 6001)");
    EXPECT_EQ (request["headers"]["User-Agent"], "Velmora");
    // Compared with the function's own output, because the exact JSON is already pinned by the
    // FeedbackRequestBody test.
    EXPECT_EQ (request["body"], vm_app::feedbackRequestBody (input, facts));
}

TEST_F (FeedbackSending, RefusesBeforeSendingWhatMustNotGo)
{
    StandInServer server ("ref");
    struct Case { const char* name; vm_app::FeedbackInput input; vm_app::FeedbackServer to; const char* code; };
    // The size limit counts bytes: 20,001 are refused here, and the last send of this test shows
    // that 20,000 pass. Bad text, a path and a missing address each have a code of their own,
    // while an address that may not be used gives "network", the same code as a failed connection.
    const Case cases[] = {
        { "empty message", message (""), serverAt ({ server.address() }), "bad_text" },
        { "20001 bytes", message (std::string (20001, 'a')), serverAt ({ server.address() }), "bad_text" },
        { "a path in the message", message ("see /home/me/song.wav"), serverAt ({ server.address() }), "path_like" },
        { "no address", message(), serverAt ({}), "feedback_disabled" },
        { "plain http to another host", message(), serverAt ({ "http://example.com" }), "network" },
        { "not an address", message(), serverAt ({ "feedback server" }), "network" },
    };
    for (const auto& c : cases)
    {
        const auto result = vm_app::sendFeedbackTo (c.input, c.to, nullptr, facts);
        EXPECT_EQ (result.code, c.code) << c.name;
        EXPECT_FALSE (result.sent) << c.name;
        // Even the "network" refusals must not claim an answer, as no request was made.
        EXPECT_FALSE (result.answered) << c.name;
    }
    EXPECT_EQ (vm_app::sendFeedbackTo (message ("see /home/me/song.wav"), serverAt ({ server.address() }), nullptr, facts)
                   .text,
               "This looks like a file path or a song file name: /home/me/song.wav. Please take it out; we never "
               "collect audio or file names.");
    // Both the message and the address list are empty here. Getting the sentence about the message
    // shows that the text is checked before the server.
    EXPECT_EQ (vm_app::sendFeedbackTo (message (""), serverAt ({}), nullptr, facts).text,
               "Write a message of up to 5,000 characters.");
    EXPECT_EQ (vm_app::sendFeedbackTo (message(), serverAt ({}), nullptr, facts).text,
               "Feedback can't be sent just now. Please use the contact form on our website.");

    // Nothing of the above reached the server: the first request it records is this one.
    ASSERT_EQ (vm_app::sendFeedbackTo (message (std::string (20000, 'a')), serverAt ({ server.address() }), nullptr, facts)
                   .code,
               "received");
    EXPECT_EQ (server.request()["body"], vm_app::feedbackRequestBody (message (std::string (20000, 'a')), facts));
}

TEST (HttpsPost, TakesHttpsAnywhereAndPlainHttpOnlyToThisMachine)
{
    struct Case { const char* url; bool allowed; };
    const Case cases[] = {
        { "https://feedback.example.com/v1/feedback", true },
        { "http://127.0.0.1:8080/v1/feedback", true },
        { "http://127.4.5.6/x", true },
        { "http://localhost:9/x", true },
        { "http://[::1]:9/x", true },
        { "http://example.com/v1/feedback", false },
        { "http://128.0.0.1/x", false },
        { "ftp://127.0.0.1/x", false },
        { "file:///etc/passwd", false },
        { "feedback server", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::isAllowedAddress (c.url), c.allowed) << c.url;
}

TEST_F (FeedbackSending, TheAnswerCarriesItsStatusBodyAndRetryAfter)
{
    StandInServer server ("rate_limited");
    vm_app::HttpsRequest request;
    request.url = server.address() + "/v1/feedback";
    request.body = "{}";
    // Calls the transport directly, below sendFeedbackTo, to see the raw status, body and retry
    // delay before they are turned into a code and a sentence.
    const auto answer = vm_app::httpsPost (request);
    ASSERT_TRUE (answer.answered) << answer.failure;
    EXPECT_EQ (answer.status, 429);
    EXPECT_EQ (answer.body, R"({"error": {"code": "rate_limited"}})");
    EXPECT_EQ (answer.retryAfterSeconds, 120);
}

TEST_F (FeedbackSending, TriesTheAddressesInTurn)
{
    const auto refused = "http://127.0.0.1:" + std::to_string (closedPort());
    // With the closed port alone the send fails, which proves that the success below comes from
    // moving on to the second address.
    EXPECT_EQ (vm_app::sendFeedbackTo (message(), serverAt ({ refused }), nullptr, facts).code, "network");
    StandInServer server ("ref");
    EXPECT_EQ (vm_app::sendFeedbackTo (message(), serverAt ({ refused, server.address() }), nullptr, facts).code,
               "received");
}

TEST_F (FeedbackSending, TakesItsAddressesFromTheEnvironment)
{
    StandInServer server ("rate_limited");
    const velmora::test::ScopedEnv url ("VELMORA_FEEDBACK_URL", ("http://127.0.0.1:1 " + server.address()).c_str());
    EXPECT_EQ (vm_app::feedbackServer().baseAddresses,
               (std::vector<std::string> { "http://127.0.0.1:1", server.address() }));
    EXPECT_EQ (vm_app::sendFeedback (message()).code, "rate_limited");
}

TEST_F (FeedbackSending, AbortingStopsATransferUnderWay)
{
    StandInServer server ("stall");
    auto to = serverAt ({ server.address() });
    to.timeouts = {}; // the full 15 s phases: only the abort ends it early
    // Written by the helper thread while the sending thread reads it, hence atomic. It must
    // outlive both, so the thread is joined before the function ends.
    std::atomic<bool> abort { false };
    const auto started = std::chrono::steady_clock::now();
    std::thread aborter ([&abort] {
        // Gives the transfer time to start, so that the abort meets a request already waiting for
        // its answer.
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        abort = true;
    });
    const auto result = vm_app::sendFeedbackTo (message(), to, &abort, facts);
    aborter.join();
    EXPECT_FALSE (result.sent);
    // An abort has no code of its own; the caller sees the same one as for a lost connection.
    EXPECT_EQ (result.code, "network");
    // Eight seconds lies far above the 0.2 s abort and well below the 15 s limit, so neither a
    // busy machine nor a timeout can be mistaken for the abort.
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (8)) << "ended by the abort";
}

/** A self-signed certificate for 127.0.0.1, made by openssl. */
struct Certificate
{
    // Must stay above cert and key: members are initialised in declaration order, and both paths
    // are built from this folder.
    velmora::test::TempFolder folder { "velmora-feedback-tls" };
    fs::path cert = folder.path() / "cert.pem";
    fs::path key = folder.path() / "key.pem";

    Certificate()
    {
        std::string error;
        // The address stands in subjectAltName as an IP entry because that is where TLS clients
        // look when they connect to a bare IP. The -nodes option leaves the key without a
        // passphrase, so nothing has to ask for one.
        auto openssl = velmora::ChildProcess::start (
            "/usr/bin/openssl",
            { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key.string(), "-out",
              cert.string() },
            "", error);
        // The null check comes first, as there is no process to wait for if openssl did not start.
        // A constructor can't use the ASSERT macros, so it throws, and GoogleTest reports the
        // exception as a failure of the test.
        if (openssl == nullptr || openssl->wait (30000) != 0u)
            throw std::runtime_error ("openssl could not make a certificate: " + error);
    }
};

TEST_F (FeedbackSending, HttpsChecksTheCertificate)
{
    // One certificate serves all three blocks, so the only difference between them is whether and
    // how the client is told to trust it: through caFile, not at all, or through the environment.
    const Certificate certificate;
    {
        StandInServer server ("ref", certificate.cert, certificate.key);
        auto to = serverAt ({ server.address ("https") });
        to.caFile = certificate.cert.string();
        EXPECT_EQ (vm_app::sendFeedbackTo (message(), to, nullptr, facts).code, "received") << "trusted";
    }
    {
        StandInServer server ("ref", certificate.cert, certificate.key);
        // The handshake fails before any request is made, so the untrusted certificate shows up as
        // "network" and not as an HTTP code.
        EXPECT_EQ (vm_app::sendFeedbackTo (message(), serverAt ({ server.address ("https") }), nullptr, facts).code,
                   "network")
            << "not trusted";
    }
    {
        StandInServer server ("ref", certificate.cert, certificate.key);
        const velmora::test::ScopedEnv url ("VELMORA_FEEDBACK_URL", server.address ("https").c_str());
        const velmora::test::ScopedEnv ca ("VELMORA_FEEDBACK_CA", certificate.cert.string().c_str());
        EXPECT_EQ (vm_app::sendFeedback (message()).code, "received") << "trusted through VELMORA_FEEDBACK_CA";
    }
}

} // namespace
