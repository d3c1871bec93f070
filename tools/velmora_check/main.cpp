// velmora-check: a developer tool that reads a .velmora file and prints the problems the
// beat map's rule checks find in it, one "CODE: message" line each, in their sorted order.
// Exit status: 0 when the map has no problem, 3 when it has some, 1 when the file cannot be
// read as a beat map, 2 for a wrong command line.

#include "core/checks/map_checks.h"
#include "core/document/beat_map_file.h"
#include "core/files/files.h"
#include "tools/tool_texts.h"

#include <exception>
#include <iostream>
#include <string>

namespace
{
    constexpr int exit_unreadable = 1;
    constexpr int exit_usage = 2;
    constexpr int exit_problems = 3;

    const char* const usage = "usage: velmora-check MAP\n"
                              "Lists the rules the beat map MAP breaks, one \"CODE: message\" line each.\n"
                              "Ends with 0 when it breaks none, 3 when it breaks some, 1 when MAP cannot be read\n"
                              "and 2 for a wrong command line.\n";
} // namespace

int main (int argc, char** argv)
{
    if (const bool asked = velmora_tools::asks_for_usage (argc, argv); asked || argc != 2)
        return velmora_tools::print_usage (usage, asked, exit_usage);

    const std::string path = argv[1];
    try
    {
        const auto problems = velmora::check_beat_map (velmora::read_beat_map_file (path));
        for (const auto& problem : problems)
            std::cout << velmora::problem_text (problem) << "\n";
        return problems.empty() ? 0 : exit_problems;
    }
    catch (const velmora::FileError& e)
    {
        // A file error's sentence names the file itself.
        std::cerr << "velmora-check: " << e.what() << "\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmora-check: " << path << ": " << velmora_tools::failure_words (e) << "\n";
    }
    return exit_unreadable;
}
