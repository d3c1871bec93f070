#include "core/platform/error_codes.h"

#include <cerrno>
#include <cstring>

namespace velmora
{
namespace
{

bool is_errno_category (const std::error_code& code) noexcept
{
    return code.category() == std::system_category() || code.category() == std::generic_category();
}

} // namespace

std::string windows_error_text (const std::error_code& code)
{
    if (! is_errno_category (code))
        return code.message();

    // strerrordesc_np, unlike strerror, gives nothing for a code without a text of its own
    // instead of inventing "Unknown error N", and it never depends on the locale.
    std::string message;
    if (const char* text = ::strerrordesc_np (code.value()))
        message = text;
    while (! message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' '))
        message.pop_back();

    const std::string number = "error " + std::to_string (code.value());
    if (message.empty())
        return number;
    return message + " (" + number + ")";
}

bool is_retryable (const std::error_code& code) noexcept
{
    if (is_errno_category (code))
    {
        const int value = code.value();
        return value == EACCES || value == EBUSY || value == ETXTBSY;
    }
    return code == std::errc::permission_denied || code == std::errc::device_or_resource_busy;
}

} // namespace velmora
