#pragma once

// The export tests' check that files written by an export of exportSong() are read by other
// tools: the tempo map by midicsv, the timecode by libltc's decoder (VELMORA_LTC_READER, which
// only this folder's test program defines).

#include "tests/support/command_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velmora::test
{

/** Reads the tempo map (".mid") and the timecode (a name holding "timecode") that an export
    wrote into folder: midicsv must find a tempo in the one, 30 fps timecode must reach
    00:00:01:00 in the other. Fatal when either file is missing; wrap it in
    ASSERT_NO_FATAL_FAILURE to stop the test there. */
inline void expectOtherReadersAccept (const std::filesystem::path& folder)
{
    std::filesystem::path midi, timecode;
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
    {
        names += entry.path().filename().string() + "\n";
        if (entry.path().extension() == ".mid")
            midi = entry.path();
        if (entry.path().filename().string().find ("timecode") != std::string::npos)
            timecode = entry.path();
    }
    ASSERT_FALSE (midi.empty()) << names;
    const auto csv = run_command ("midicsv " + shell_quoted (midi));
    EXPECT_NE (csv.output.find ("Tempo"), std::string::npos) << csv.output;
    ASSERT_FALSE (timecode.empty()) << names;
    const auto frames = run_command (std::string (VELMORA_LTC_READER) + " " + shell_quoted (timecode) + " 30");
    EXPECT_NE (frames.output.find ("00:00:01:00"), std::string::npos) << frames.output.substr (0, 200);
}

} // namespace velmora::test
