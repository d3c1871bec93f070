/*
 * Performs one blocking POST with libcurl and reports either a whole answer or the reason there is
 * none. httpsPost vets the address, sets up a handle and runs it; meanwhile libcurl calls takeBody
 * with the answer's bytes and checkProgress with the byte counts. The two callbacks share a
 * Transfer on httpsPost's stack, and its flags later pick the failure text. The unique_ptr
 * deleters release the libcurl objects on each return path.
 */
#include "app/feedback/HttpsPost.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

namespace vm_app
{

namespace
{

struct EasyDeleter
{
    void operator() (CURL* easy) const noexcept { curl_easy_cleanup (easy); }
};

struct ListDeleter
{
    void operator() (curl_slist* list) const noexcept { curl_slist_free_all (list); }
};

struct UrlDeleter
{
    void operator() (CURLU* url) const noexcept { curl_url_cleanup (url); }
};

using Clock = std::chrono::steady_clock;

// State of one running transfer. It holds a pointer to the caller's request, so both must live
// until curl_easy_perform returns.
struct Transfer
{
    const HttpsRequest* request = nullptr;
    std::string body;
    bool overCap = false;
    bool stalled = false;
    // No sum of byte counts is -1, so the first progress call counts as movement and starts the
    // stall clock.
    curl_off_t movedBytes = -1;
    Clock::time_point lastMove = Clock::now();
};

// Called once per piece of the answer. An answer of exactly maxAnswerBytes still passes; one byte
// more stops the transfer.
size_t takeBody (char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*> (user);
    const auto bytes = size * count;
    // Stopping here, before the whole answer is held, is what keeps a huge answer out of memory.
    if (transfer.body.size() + bytes > transfer.request->maxAnswerBytes)
    {
        transfer.overCap = true;
        // Taking fewer bytes than offered makes libcurl end the transfer with a write error.
        return 0;
    }
    transfer.body.append (data, bytes);
    return bytes;
}

// Called by libcurl many times a second while bytes move and about once a second while none do.
// The stall time-out is measured here from the last byte that moved: libcurl's own low-speed
// check averages the speed over several seconds and fired about six seconds late.
int checkProgress (void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
{
    auto& transfer = *static_cast<Transfer*> (user);
    const auto* abort = transfer.request->abort;
    // A return value other than 0 makes libcurl abort the transfer.
    if (abort != nullptr && abort->load())
        return 1;
    const auto now = Clock::now();
    // Both directions are added up, so a long upload counts as movement although nothing has been
    // received yet.
    if (received + sent != transfer.movedBytes)
    {
        transfer.movedBytes = received + sent;
        transfer.lastMove = now;
        return 0;
    }
    // Waiting for the server to begin its answer counts as standing still too. With stallMs at
    // 15000 and the last byte at 10 s, a call at 24 s goes on and one at 26 s stops.
    if (now - transfer.lastMove > std::chrono::milliseconds (transfer.request->timeouts.stallMs))
    {
        transfer.stalled = true;
        return 1;
    }
    return 0;
}

// Runs from isAllowedAddress, which httpsPost calls before it makes a handle, so libcurl is set up
// by then. call_once covers several threads arriving together.
void initialiseOnce()
{
    static std::once_flag once;
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

// The header may also hold a date. Only a text that is a number to its last character is taken:
// "120" gives 120, while "0", "120s", a date or an overflowing number give nothing.
std::optional<std::int64_t> retryAfter (CURL* easy)
{
    curl_header* header = nullptr;
    if (curl_easy_header (easy, "Retry-After", 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header == nullptr)
        return std::nullopt;
    const std::string_view text (header->value);
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), seconds);
    if (error != std::errc {} || end != text.data() + text.size() || seconds <= 0)
        return std::nullopt;
    return seconds;
}

// libcurl hands out an allocated string, which is copied and then freed with curl_free. A part
// that is absent comes back empty.
std::string urlPart (CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get (url, part, &text, 0) != CURLUE_OK || text == nullptr)
        return {};
    std::string out (text);
    curl_free (text);
    return out;
}

bool isLoopbackHost (const std::string& host)
{
    return host == "localhost" || host == "[::1]" || host.starts_with ("127.");
}

} // namespace

// libcurl itself parses the address, so the scheme and host judged here are read by the library
// that will connect. An address without a scheme does not parse and is refused.
bool isAllowedAddress (const std::string& url)
{
    initialiseOnce();
    const std::unique_ptr<CURLU, UrlDeleter> parsed (curl_url());
    if (parsed == nullptr || curl_url_set (parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    const auto scheme = urlPart (parsed.get(), CURLUPART_SCHEME);
    return scheme == "https" || (scheme == "http" && isLoopbackHost (urlPart (parsed.get(), CURLUPART_HOST)));
}

HttpsAnswer httpsPost (const HttpsRequest& request)
{
    HttpsAnswer answer;
    if (! isAllowedAddress (request.url))
    {
        answer.failure = "The address is neither https nor http to this machine.";
        return answer;
    }
    const std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
    if (easy == nullptr)
    {
        answer.failure = "libcurl could not start a transfer.";
        return answer;
    }
    curl_slist* rawHeaders = nullptr;
    for (const auto& line : request.headers)
        rawHeaders = curl_slist_append (rawHeaders, line.c_str());
    // An empty Expect keeps libcurl from waiting for a "100 Continue" before sending the body.
    rawHeaders = curl_slist_append (rawHeaders, "Expect:");
    // Owned only after the last append, because the first append creates the list head. libcurl
    // does not copy the list, so it must outlive the transfer.
    const std::unique_ptr<curl_slist, ListDeleter> headers (rawHeaders);

    Transfer transfer;
    transfer.request = &request;
    auto* handle = easy.get();
    curl_easy_setopt (handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "https,http");
    // A redirect could lead to an address that isAllowedAddress never saw; a 3xx comes back as an
    // ordinary status instead.
    curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for time-outs, which do not mix with threads.
    curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (handle, CURLOPT_USERAGENT, "Velmora");
    curl_easy_setopt (handle, CURLOPT_SSLVERSION, static_cast<long> (CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt (handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt (handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (! request.caFile.empty())
        curl_easy_setopt (handle, CURLOPT_CAINFO, request.caFile.c_str());
    curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (request.timeouts.connectMs));
    curl_easy_setopt (handle, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying the body. The explicit size below lets the body
    // contain zero bytes.
    curl_easy_setopt (handle, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt (handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t> (request.body.size()));
    curl_easy_setopt (handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, takeBody);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, checkProgress);
    curl_easy_setopt (handle, CURLOPT_XFERINFODATA, &transfer);
    // Progress calls are off by default; without this line neither abort nor the stall time-out
    // would work.
    curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);

    const auto result = curl_easy_perform (handle);
    if (result != CURLE_OK)
    {
        // The flags come first because libcurl's own text would only speak of a write error or an
        // aborted callback. An abort by the caller does get libcurl's text.
        answer.failure = transfer.overCap   ? "The answer is larger than the limit."
                         : transfer.stalled ? "Nothing moved for longer than the time-out."
                                            : curl_easy_strerror (result);
        return answer;
    }
    answer.answered = true;
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move (transfer.body);
    // Must be read while the handle lives, since the header belongs to it.
    answer.retryAfterSeconds = retryAfter (handle);
    return answer;
}

} // namespace vm_app
