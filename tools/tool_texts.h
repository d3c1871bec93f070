#pragma once

// What every tool says the same way: its usage, which "--help" or "-h" as the one argument
// asks for and anything else it cannot take gets as the error it is, and a failure the layers
// below give in a library's words.

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace velmora_tools
{

/** Whether the one argument asks for the usage. */
inline bool asks_for_usage (int argc, const char* const* argv)
{
    return argc == 2 && (std::string_view (argv[1]) == "--help" || std::string_view (argv[1]) == "-h");
}

/** The usage on standard output and 0 when it was asked for, else on standard error and
    wrong_command_line. */
inline int print_usage (std::string_view usage, bool asked, int wrong_command_line)
{
    std::fwrite (usage.data(), 1, usage.size(), asked ? stdout : stderr);
    return asked ? 0 : wrong_command_line;
}

/** The failure's sentence: a lack of memory in words, anything else as the layers below wrote it. */
inline std::string failure_words (const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*> (&e) != nullptr)
        return "There is not enough memory to do this.";
    return e.what();
}

} // namespace velmora_tools
