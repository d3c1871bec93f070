#pragma once

// Test support: a written MIDI file as Debian's midicsv lists it and as mido times it, two
// readers independent of the program's own. The test program defines VELMORA_MIDI_TIMES_SCRIPT.

#include "tests/support/command_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test
{

/** Why midicsv cannot be run, or "" when it can. */
inline std::string midicsv_missing()
{
    return program_present ("midicsv") ? std::string() : "midicsv is not installed (scripts/setup installs it).";
}

/** Why mido cannot be asked, or "" when it can. */
inline std::string mido_missing()
{
    if (std::system ("/usr/bin/python3 -c 'import mido' > /dev/null 2>&1") != 0)
        return "mido is not installed for /usr/bin/python3 (Debian package python3-mido, installed by scripts/setup).";
    return {};
}

/** The lines midicsv prints for the file. Fails the running test (and gives none) when
    midicsv fails. */
inline std::vector<std::string> midicsv_lines (const std::filesystem::path& midi)
{
    const CommandOutput run = run_command ("midicsv " + shell_quoted (midi));
    EXPECT_EQ (run.status, 0) << "midicsv could not read " << midi << ": " << run.output;
    std::vector<std::string> lines;
    std::istringstream in (run.output);
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return run.status == 0 ? lines : std::vector<std::string> {};
}

/** The seconds at each tick as mido reckons them from the file's tempo track; the tick list
    is written beside the file. Fails the running test (and gives none) when the script fails. */
inline std::vector<double> mido_times (const std::filesystem::path& midi, const std::vector<std::int64_t>& ticks)
{
    const auto tick_file = midi.parent_path() / (midi.filename().string() + ".ticks");
    {
        std::ofstream out (tick_file);
        for (const std::int64_t tick : ticks)
            out << tick << "\n";
    }
    const CommandOutput run = run_command ("/usr/bin/python3 " + shell_quoted (VELMORA_MIDI_TIMES_SCRIPT) + " " + shell_quoted (midi)
                                           + " " + shell_quoted (tick_file));
    EXPECT_EQ (run.status, 0) << "mido could not read " << midi;
    std::vector<double> times;
    std::istringstream in (run.output);
    for (double seconds = 0.0; in >> seconds;)
        times.push_back (seconds);
    EXPECT_EQ (times.size(), ticks.size()) << "one time per tick";
    return run.status == 0 ? times : std::vector<double> {};
}

} // namespace velmora::test
