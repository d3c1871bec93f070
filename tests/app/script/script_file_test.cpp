// End to end: a synthetic song opened from its beat-map file, then a short script of lines
// read from a file, as the standalone's script runner hands them over.

#include "app/script/ScriptLine.h"

#include "core/saving/map_file.h"
#include "tests/core/checks/map_builder.h"
#include "tests/support/message_pump.h"
#include "tests/support/processor_maker.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

// The script's times are seconds of the song, and a refused line does not stop the lines after it.
// The checks at the end read the edited map, so they cover the joint effect of all eight lines.
TEST (ScriptFile, AnOpenedSongFollowsAScriptFromAFile)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const velmora::test::TempFolder folder;
    const auto mapPath = folder.path() / "song.velmora";
    auto map = checks_test::sound_map (8, 0.5).build();
    map.doc.docId = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";
    map.doc.revisionId = "6fa459ea-ee8a-4ca4-894e-db77e160355e";
    const auto saved = velmora::save_map_file (map, mapPath, "", true);
    ASSERT_TRUE (saved.written) << saved.error;

    const auto scriptPath = folder.path() / "script.txt";
    // The stream is a temporary that closes at the end of this statement, so the whole script is
    // on disk before it is read back.
    std::ofstream (scriptPath) << "snap off\n"
                                  "marker 2 Intro\n"
                                  "marker 6.25\n"
                                  "select 100\n" // the map gives ids from 100
                                  "nudge right large\n"
                                  "tempo triple\n"
                                  "section 4.5 Verse\n"
                                  "undo\n";

    const auto processor = velmora::test::make_standalone();
    processor->openSong (mapPath);
    // Opening goes on after openSong returns, so the messages must be pumped first. A failed open
    // also ends the wait, which is why the history is checked next.
    ASSERT_TRUE (velmora::test::pump_until ([&] { return ! processor->opening(); }));
    ASSERT_NE (processor->editHistory().current(), nullptr) << processor->openError();

    std::ifstream script (scriptPath);
    std::vector<std::string> refused;
    // Replies are kept only for refused lines, so the list compared below also proves that the
    // other seven were accepted.
    for (std::string line; std::getline (script, line);)
        if (std::string reply; ! vm_app::runScriptLine (*processor, line, reply))
            refused.push_back (line + ": " + reply);

    EXPECT_EQ (refused, (std::vector<std::string> { "tempo triple: tempo takes double, halve or halve-other" }));
    const auto& result = *processor->editHistory().current();
    ASSERT_EQ (result.cues.size(), 2u);
    EXPECT_EQ (result.cues[0].name, "Intro");
    // The marker set at 2 s was selected by its id, 100, and nudged right by the large step of 0.1
    // s. The second marker was not selected and stays at 6.25.
    EXPECT_NEAR (result.cues[0].t, 2.1, 1e-9);
    EXPECT_EQ (result.cues[1].t, 6.25);
    EXPECT_TRUE (result.sections.empty()) << "the undo took the section back";
}

} // namespace
