#pragma once

#include "core/params/params_error.h"

#include <string>

namespace params_test
{

/** The message of the ParamsError that `action` throws, or "" when it throws none. Any other
    exception escapes and fails the test. */
template <typename Action>
std::string params_error_of (Action&& action)
{
    try
    {
        action();
    }
    catch (const velmora::ParamsError& e)
    {
        return e.what();
    }
    return "";
}

} // namespace params_test
