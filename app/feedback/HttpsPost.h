#pragma once

// One HTTPS POST over libcurl, for the feedback message: TLS 1.2 or later with the certificate
// and the host name always checked, no redirects, bounded phases and a capped answer.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vm_app
{

/** The bounds of one exchange. */
struct HttpsTimeouts
{
    int connectMs = 5000; ///< name resolution, connecting and the TLS handshake together
    /** How long sending or receiving may go without a byte moving. Checked about once a
        second while nothing moves, so a stall ends up to a second after this. */
    int stallMs = 15000;
};

/** What to send and where. */
struct HttpsRequest
{
    std::string url;                  ///< "https://...", or "http://" to a loopback host only
    std::vector<std::string> headers; ///< whole header lines, "Name: value"
    std::string body;
    std::string caFile;               ///< trust this certificate file instead of the system's; empty: the system's
    HttpsTimeouts timeouts;
    std::size_t maxAnswerBytes = 1048576;
    const std::atomic<bool>* abort = nullptr; ///< when set and true, the exchange stops within about a second
};

/** What came back. */
struct HttpsAnswer
{
    bool answered = false;                       ///< a whole answer within the bounds came back
    long status = 0;                             ///< its HTTP status
    std::string body;                            ///< its body
    std::optional<std::int64_t> retryAfterSeconds; ///< a Retry-After of a positive whole number of seconds
    std::string failure;                         ///< why there is no answer (libcurl's text), for logs and tests
};

/** Whether the address may be used: https to any host, http only to a loopback host
    (127.0.0.0/8, ::1, "localhost"). */
[[nodiscard]] bool isAllowedAddress (const std::string& url);

/** Posts the body and waits for the answer. Never throws for network trouble: a refused
    address, a time-out, a failed handshake, an answer over the cap or cut short all give
    answered = false. */
[[nodiscard]] HttpsAnswer httpsPost (const HttpsRequest& request);

} // namespace vm_app
