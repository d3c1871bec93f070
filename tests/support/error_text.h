#pragma once

// Test support: the sentence of the exception an action throws.

#include <string>

namespace velmora::test
{

/** The what() of the `Error` that `action` throws, or "" when it throws none. Any other
    exception escapes and fails the test. */
template <typename Error, typename Action>
std::string error_text_of (Action&& action)
{
    try
    {
        action();
    }
    catch (const Error& e)
    {
        return e.what();
    }
    return "";
}

} // namespace velmora::test
