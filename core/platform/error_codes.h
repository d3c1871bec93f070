#pragma once

#include <string>
#include <system_error>

namespace velmora
{

/** A sentence for messages about an operating-system error: words of our own for the code
    ("it is a folder") followed by " (error N)", or "error N" alone for a code without them. A
    code of any category other than the system's or the generic one gives that category's own
    message. Never throws for lack of text. */
[[nodiscard]] std::string windows_error_text (const std::error_code& code);

/** Whether an operation that failed with `code` may succeed when tried again shortly:
    for system and generic codes exactly EACCES, EBUSY and ETXTBSY; for other categories,
    codes equal to permission denied or device-or-resource busy. */
[[nodiscard]] bool is_retryable (const std::error_code& code) noexcept;

} // namespace velmora
