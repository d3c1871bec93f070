/*
 * Checks how a std::error_code becomes the text that goes into a sentence, and which codes are
 * worth another try. The tests walk tables of codes and compare the helper's answer with the row's
 * expected value, printing the row's name on a mismatch. A new case is therefore one more row. The
 * error numbers written out are the Linux ones.
 */
#include "core/platform/error_codes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <ios>
#include <string>

namespace
{

struct TextCase
{
    const char* name;
    std::error_code code;
    std::string expected;
};

// The generic category must be read like the system one: make_error_code gives EBUSY there, and it
// still becomes "it is in use (error 16)".
TEST (ErrorText, IsOurWordsWithTheNumberOrTheNumberAlone)
{
    // The system's own texts are capitalised library words that end up inside our sentences.
    const TextCase cases[] = {
        { "file not found", std::error_code (ENOENT, std::system_category()), "it is not there (error 2)" },
        { "access denied", std::error_code (EACCES, std::system_category()), "permission denied (error 13)" },
        { "a folder", std::error_code (EISDIR, std::system_category()), "it is a folder (error 21)" },
        { "generic category", std::make_error_code (std::errc::device_or_resource_busy), "it is in use (error 16)" },
        { "a code without words of ours", std::error_code (EHOSTDOWN, std::system_category()), "error 112" },
        { "no text for the code", std::error_code (99999, std::system_category()), "error 99999" },
        { "negative code", std::error_code (-5, std::system_category()), "error -5" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::windows_error_text (c.code), c.expected) << c.name;
}

TEST (ErrorText, OtherCategoriesGiveTheirOwnMessage)
{
    // A future error has a category of its own, so its number must not be looked up as an errno
    // value.
    const auto code = std::make_error_code (std::future_errc::no_state);
    EXPECT_EQ (velmora::windows_error_text (code), code.message());
}

struct RetryCase
{
    const char* name;
    std::error_code code;
    bool retryable;
};

TEST (RetryableErrors, AreExactlyAccessBusyAndTextBusy)
{
    // EPERM stays final although it reads much like EACCES, and a default code, which means
    // success, must not start a retry.
    const RetryCase cases[] = {
        { "file not found", std::error_code (ENOENT, std::system_category()), false },
        { "access denied", std::error_code (EACCES, std::system_category()), true },
        { "busy", std::error_code (EBUSY, std::system_category()), true },
        { "text file busy", std::error_code (ETXTBSY, std::system_category()), true },
        { "not permitted", std::error_code (EPERM, std::system_category()), false },
        { "is a folder", std::error_code (EISDIR, std::system_category()), false },
        { "generic busy", std::make_error_code (std::errc::device_or_resource_busy), true },
        { "stream error", std::make_error_code (std::io_errc::stream), false },
        { "no error", std::error_code(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::is_retryable (c.code), c.retryable) << c.name;
}

} // namespace
