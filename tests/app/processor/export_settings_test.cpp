/*
 * Checks how the processor completes its stored export settings for one export. exportSettings()
 * returns a copy with the timecode rate, a start for the file names and a folder filled in, while
 * the stored settings stay as they were. The name comes from the first path the published song
 * has, and so does the folder unless the user's settings already hold one.
 */
#include "tests/app/processor/settings_fixture.h"
#include "tests/app/processor/test_song.h"

namespace
{

using velmora::test::make_standalone;

class ExportSettingsForOneExport : public ::testing::Test
{
protected:
    ExportSettingsForOneExport()
    {
        processor->editorModel().hitSensitivity = 0.25;
        processor->setTimecodeRate (1);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // Declared before the processor, so the variable is already set when the processor is made.
    velmora::test::ScopedEnv env { "VELMORA_SETTINGS", "off" };
    std::unique_ptr<vm_app::Processor> processor = make_standalone();
};

TEST_F (ExportSettingsForOneExport, WithoutASongCarriesNoNameStart)
{
    const auto settings = processor->exportSettings();
    EXPECT_DOUBLE_EQ (settings.hitSensitivity, 0.25);
    EXPECT_EQ (settings.timecode.rate, 1);
    EXPECT_EQ (settings.nameStart, "");
    EXPECT_EQ (settings.folder, std::filesystem::path());
    EXPECT_DOUBLE_EQ (processor->storedExportSettings().hitSensitivity, 0.5); // only the copy is completed
}

TEST_F (ExportSettingsForOneExport, NameAndFolderComeFromTheFirstPathTheSongHas)
{
    struct Case
    {
        const char* name;
        const char* audio;
        const char* wanted;
        const char* map;
        const char* source;
        const char* nameStart;
        const char* folder;
    };
    // Each row blanks the path that decided the row before, so the next one in line takes over.
    // The map file loses both endings: "Mix.wav.velmora" gives "Mix".
    const Case cases[] = {
        { "audio first", "/a/Song One.wav", "/b/x.wav", "/c/y.wav.velmora", "/d/z.wav", "Song One", "/a" },
        { "then the recorded audio", "", "/b/Take 2.flac", "/c/y.wav.velmora", "/d/z.wav", "Take 2", "/b" },
        { "then the map file", "", "", "/c/Mix.wav.velmora", "/d/z.wav", "Mix", "/c" },
        { "then the map's source", "", "", "", "/d/Caf\xc3\xa9.mp3", "Caf\xc3\xa9", "/d" },
    };
    for (const Case& c : cases)
    {
        auto song = std::make_shared<velmora::LoadedSong> (*velmora::test::make_song ({ {}, {} }, 0.0));
        song->audioPath = c.audio;
        song->wantedAudioPath = c.wanted;
        song->mapPath = c.map;
        // The map is copied, changed and put back, because the song holds it by a shared pointer.
        auto map = std::make_shared<velmora::BeatMap> (*song->map);
        map->source.path = c.source;
        song->map = map;
        processor->publishSong (song);

        const auto settings = processor->exportSettings();
        EXPECT_EQ (settings.nameStart, c.nameStart) << c.name;
        EXPECT_EQ (settings.folder, std::filesystem::path (c.folder)) << c.name;
    }
}

using StoredExportFolder = velmora::test::SettingsFile;

TEST_F (StoredExportFolder, IsKeptOverTheSongsFolder)
{
    // Written before the processor is made, so that the folder is there when the processor reads
    // its settings.
    store ({ { "exportFolder", "/out" } });
    const auto processor = make_standalone();
    ASSERT_TRUE (processor != nullptr);
    auto song = std::make_shared<velmora::LoadedSong> (*velmora::test::make_song ({ {}, {} }, 0.0));
    song->audioPath = "/a/Song.wav";
    processor->publishSong (song);
    const auto settings = processor->exportSettings();
    EXPECT_EQ (settings.folder, std::filesystem::path ("/out"));
    // The stored folder replaces only the folder; the name still comes from the song's audio path.
    EXPECT_EQ (settings.nameStart, "Song");
}

} // namespace
