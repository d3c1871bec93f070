/*
 * Loads audio files from a temporary folder that the fixture makes for each test and removes
 * afterwards. One test has the sox program make a real WAV file and checks its decoded layout, and
 * the other two check that a missing or unreadable file raises AudioError with the path in its
 * message.
 */
#include "worker/prep/test_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

class TestAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and
        // folder is set only after it succeeds.
        std::string pattern = (std::filesystem::path (::testing::TempDir()) / "velmora-prep-XXXXXX").string();
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all (folder, ec);
    }

    std::filesystem::path folder;
};

TEST_F (TestAudio, ReadsAFileMadeBySox)
{
    if (std::system ("command -v sox > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    const auto path = folder / "tone.wav";
    const std::string command = "sox -q -n -r 44100 -c 2 -b 16 '" + path.string() + "' synth 0.5 sine 440";
    ASSERT_EQ (std::system (command.c_str()), 0);

    const velmora::PcmAudio audio = vm_worker::load_test_audio (path);
    EXPECT_EQ (audio.channels, 2u);
    EXPECT_EQ (audio.sampleRate, 44100u);
    // Half a second at 44100 Hz is 22050 frames, and two channels make 44100 samples.
    EXPECT_EQ (audio.frames, 22050u);
    EXPECT_EQ (audio.samples.size(), 44100u);
}

TEST_F (TestAudio, AFileThatCannotBeReadIsAnAudioError)
{
    const auto path = folder / "absent.wav";
    try
    {
        (void) vm_worker::load_test_audio (path);
        FAIL() << "a missing file was read";
    }
    catch (const velmora::AudioError& e)
    {
        const std::string text = e.what();
        EXPECT_NE (text.find ("absent.wav"), std::string::npos) << text;
        EXPECT_NE (text.find (" was not found."), std::string::npos) << text;
    }
}

TEST_F (TestAudio, MessagesNameTheFileByItsPath)
{
    const auto path = folder / "notes.txt";
    // The temporary stream closes at the end of this statement, so the text is written before the
    // load.
    std::ofstream (path) << "not audio at all";
    try
    {
        (void) vm_worker::load_test_audio (path);
        FAIL() << "text was read as audio";
    }
    catch (const velmora::AudioError& e)
    {
        EXPECT_EQ (std::string (e.what()).rfind (path.string(), 0), 0u) << e.what();
    }
}

} // namespace
