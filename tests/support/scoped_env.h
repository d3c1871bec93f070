#pragma once

// Test support: an environment variable set (or unset) for a scope, its old value put back.

#include <cstdlib>
#include <optional>
#include <string>

namespace velmora::test
{

/** Sets an environment variable for the test's length and puts the old value back. */
class ScopedEnv
{
public:
    ScopedEnv (const char* name, const char* value) : variable (name)
    {
        if (const char* old = std::getenv (name))
            before = old;
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }
    ~ScopedEnv()
    {
        if (before.has_value())
            ::setenv (variable.c_str(), before->c_str(), 1);
        else
            ::unsetenv (variable.c_str());
    }
    ScopedEnv (const ScopedEnv&) = delete;
    ScopedEnv& operator= (const ScopedEnv&) = delete;

private:
    std::string variable;
    std::optional<std::string> before;
};

} // namespace velmora::test
