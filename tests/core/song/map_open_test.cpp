// Opening a beat map: which audio file is accepted and what the song says when none is.

#include "core/hash/sha256.h"
#include "core/saving/map_file.h"
#include "core/song/open_error.h"
#include "core/song/song_job.h"
#include "core/similar/similar_features.h"
#include "song_fixture.h"
#include "../checks/map_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace
{

using namespace song_test;
namespace fs = std::filesystem;

// The tests write a two-second song into a temporary folder, hand a beat map to SongJob and look
// at what comes back: whether audio was taken, from which path, and with which notice. SetUp makes
// a fresh WAV for each test, so a test may overwrite or spoil it freely. Most opens go through
// open_held, which passes that folder as the place to search, so a map whose source path is gone
// can still find its song there by name. The hashes a map carries then decide whether the file
// found is accepted, and the stage log shows how far the job went.
const std::string wrong_sha (64, '0');

// Two fingerprints of one song: file covers the bytes on disk, pcm the decoded samples. Files of
// different formats can share pcm while file differs.
struct Hashes
{
    std::string file;
    std::string pcm;
};

Hashes hashes_of (const fs::path& path)
{
    // The loader takes the PCM string before the file string, the reverse of the order in Hashes.
    // Both are std::string, so swapping them would still compile and quietly exchange the two
    // hashes.
    Hashes h;
    (void) velmora::load_playback_audio (path, &h.pcm, &h.file);
    return h;
}

class MapOpen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wav = folder.path() / "song.wav";
        write_test_wav (wav);
    }

    // A test that needs another folder, a map path or its own progress callback calls the job
    // directly instead.
    velmora::LoadedSong open_held (velmora::BeatMap map, const fs::path& hint = {}, velmora::OpenOptions options = test_options())
    {
        return job.open_held_map (std::move (map), folder.path(), options, log.callback(), std::nullopt, hint);
    }

    // Declared first and so destroyed last, after the job that read files in it.
    velmora::test::TempFolder folder;
    fs::path wav;
    velmora::SongJob job;
    StageLog log;
};

TEST_F (MapOpen, PlaybackAudioHashesTheBytesAndTheDecodedSamples)
{
    if (! have_sox())
        GTEST_SKIP() << "sox is not installed";
    const auto flac = folder.path() / "song.flac";
    convert_to_flac (wav, flac);
    const auto fromWav = hashes_of (wav);
    const auto fromFlac = hashes_of (flac);
    // The loader hashes the bytes as it decodes, and the result has to equal a separate hash of
    // the whole file, or a stored hash would never match.
    EXPECT_EQ (fromWav.file, velmora::sha256_file (wav).value());
    EXPECT_NE (fromWav.file, fromFlac.file);
    EXPECT_EQ (fromWav.pcm, fromFlac.pcm);
    const auto audio = velmora::load_playback_audio (flac);
    EXPECT_EQ (audio->channels, 2u);
    EXPECT_EQ (audio->sampleRate, 22050u);
    EXPECT_EQ (audio->frames, 44100u);
    // The count runs over all channels: 44100 frames of 2 channels are 88200 values.
    EXPECT_EQ (audio->samples.size(), 88200u);
}

TEST_F (MapOpen, AcceptsByFileHashThenByPcmHash)
{
    if (! have_sox())
        GTEST_SKIP() << "sox is not installed";
    const auto flac = folder.path() / "song.flac";
    convert_to_flac (wav, flac);
    const auto wavHashes = hashes_of (wav);
    const auto flacHashes = hashes_of (flac);
    // The source names a file that is gone; its name in the folder is the FLAC.
    const std::string gone = "/nowhere/song.flac";

    // The folder holds song.wav too, but the source's name is song.flac, so the FLAC is the one to
    // be found, and its own file hash is enough to accept it.
    const auto byFile = open_held (valid_map (gone, flacHashes.file));
    EXPECT_TRUE (byFile.hasAudio);
    EXPECT_EQ (byFile.audioPath, flac);
    EXPECT_EQ (byFile.notice, "");

    // Same samples, other bytes: only the PCM hash can tell it is the song.
    const auto byPcm = open_held (valid_map (gone, wavHashes.file, wavHashes.pcm));
    EXPECT_TRUE (byPcm.hasAudio);
    EXPECT_EQ (byPcm.audioPath, flac);
    EXPECT_EQ (byPcm.notice, "");
    // These two stop the test on null, because the waveform is dereferenced just below.
    ASSERT_NE (byPcm.audio, nullptr);
    ASSERT_NE (byPcm.waveform, nullptr);
    EXPECT_EQ (byPcm.waveform->frames, 44100u);
    EXPECT_NE (byPcm.features, nullptr);
    EXPECT_EQ (byPcm.view->beats.size(), 8u);
    EXPECT_EQ (byPcm.savedRevision, "") << "a held map was not read from a file";
}

TEST_F (MapOpen, WithoutHashesTakesTheFirstFileThatDecodesWithANotice)
{
    const auto song = open_held (valid_map ("song.wav"));
    EXPECT_TRUE (song.hasAudio);
    EXPECT_EQ (song.audioPath, wav);
    EXPECT_EQ (song.notice,
               "The beat map does not say which audio it was made from, so the markers may not line up with this file.");
    // The whole list is compared, so a stage that is added, dropped or moved fails here.
    EXPECT_EQ (log.stages, (std::vector<std::string> { "Reading the audio", "Drawing the waveform", "Measuring the song's energy" }));
}

TEST_F (MapOpen, ARateNoSoundIsMeasuredAtOpensWithoutFeatures)
{
    // Accepted without hashes, so whatever rate the file declares reaches the features.
    for (const auto& c : unmeasured_rates())
    {
        // Each pass overwrites the fixture's song.wav. That is possible only because the map
        // carries no hash the new bytes could contradict.
        write_wav_declaring (wav, c.rate);
        const auto song = open_held (valid_map ("song.wav"));
        EXPECT_TRUE (song.hasAudio) << c.rate;
        ASSERT_NE (song.audio, nullptr) << c.rate;
        EXPECT_EQ (song.audio->sampleRate, c.rate);
        ASSERT_NE (song.waveform, nullptr) << c.rate;
        EXPECT_EQ (song.waveform->frames, 2000u) << c.rate;
        // Null features are a valid result of an open: the structure that would be detected is
        // null with them, while audio, waveform and view stay usable.
        EXPECT_EQ (song.features, nullptr) << c.rate;
        EXPECT_EQ (song.detectedStructure, nullptr) << c.rate;
        EXPECT_NE (song.view, nullptr) << c.rate;
    }
}

/** An hour of onset envelopes at the analysis's rate beside a map that says it lasts an hour. */
velmora::BeatMap declaring_an_hour (velmora::BeatMap map)
{
    map.source.durationSec = 3600.0;
    // The map holds its evidence through a pointer to const, so a copy is changed here and put in
    // place of the old one below.
    auto evidence = *map.evidence;
    evidence.onset.hop = 64;
    evidence.onset.sampleRate = 22050;
    // Integer division drops the half value: 79380000 / 64 is 1240312.5, which gives 1240312.
    evidence.onset.n = 3600 * 22050 / 64;
    for (auto* envelope : { &evidence.onset.full, &evidence.onset.low })
    {
        envelope->scale = 1.0;
        // One byte per value, and both envelopes get exactly n of them, so the evidence agrees
        // with its own count before the open cuts it.
        envelope->data.bytes.assign (static_cast<std::size_t> (evidence.onset.n), 40);
    }
    map.evidence = std::make_shared<const velmora::Evidence> (std::move (evidence));
    return map;
}

// The audio's 44100 frames divided by 64 are 689.06, and the last, partly filled step counts,
// hence 690. Both cases start from 1240312 values and must come down to that number.
TEST_F (MapOpen, AMapLongerThanItsAudioKeepsNoEvidencePastTheAudio)
{
    // The test song lasts 2 s: its onsets fill 690 values of 64 samples at 22050 Hz.
    const std::int64_t audio_values = 690;
    // The control map, whose two seconds match the audio. The lambda is called on the spot so that
    // the finished map can be const.
    const auto fits = [] {
        auto map = checks_test::sound_map (1, 0.0).build();
        map.source.path = "song.wav";
        map.source.durationSec = 2.0;
        return map;
    }();
    struct Case
    {
        const char* name;
        velmora::BeatMap map;
        // The duration expected after the open. It is cut to 2 s when the beats end within the
        // audio, but stays at 3600 s when beats lie past the end, since they would otherwise fall
        // outside the song.
        double duration;
        std::string sentence;
    };
    const Case cases[] = {
        { "beats within the audio", declaring_an_hour (fits), 2.0,
          "The beat map says its song lasts 60:00.0, but the audio lasts 0:02.0: the map is shown as long as the audio, "
          "without its analysis past the audio's end." },
        { "beats past the audio's end", declaring_an_hour (valid_map ("song.wav")), 3600.0,
          "The beat map says its song lasts 60:00.0, but the audio lasts 0:02.0: its beats, markers and hits and its Energy "
          "and Vocals rows run on past the audio's end, where there is no waveform and no sound, and find similar looks only "
          "within the audio." },
    };
    for (const auto& c : cases)
    {
        const auto song = open_held (c.map);
        ASSERT_TRUE (song.hasAudio) << c.name;
        EXPECT_EQ (song.map->source.durationSec, c.duration) << c.name;
        EXPECT_EQ (song.view->durationSec, c.duration) << c.name;
        // The evidence is cut in both cases, even where the duration is kept.
        const auto& onset = song.map->evidence->onset;
        EXPECT_EQ (onset.n, audio_values) << c.name;
        EXPECT_EQ (onset.full.data.bytes.size(), 690u) << c.name;
        EXPECT_EQ (onset.low.data.bytes.size(), 690u) << c.name;
        EXPECT_EQ (velmora::rhythm_features (*song.map).frames, 173u) << c.name << ": find similar compares the audio's frames";
        // Searched for rather than compared whole, because a map without hashes also gets the
        // sentence about not naming its audio.
        EXPECT_NE (song.notice.find (c.sentence), std::string::npos) << c.name << ": " << song.notice;
    }

    const auto plain = open_held (fits);
    EXPECT_EQ (plain.map->source.durationSec, 2.0) << "a map no longer than its audio is left alone";
    EXPECT_EQ (plain.notice.find ("The beat map says"), std::string::npos) << plain.notice;
}

TEST_F (MapOpen, NamesTheFirstOfTwoMismatchingFiles)
{
    // The source's name, x.wav, is in no folder here. Both candidates share the stem of the map
    // file, song.velmora, and differ only in the case of their extension.
    write_test_wav (folder.path() / "song.WAV");
    const auto mapPath = folder.path() / "song.velmora";
    const auto song = job.open_map (valid_map ("/nowhere/x.wav", wrong_sha), mapPath, std::nullopt, folder.path(),
                                    test_options(), log.callback(), {});
    EXPECT_FALSE (song.hasAudio);
    EXPECT_EQ (song.notice, "song.wav is not the audio this beat map was made from, so it is not used."
                            " The map is shown without waveform and without sound.");
    // Both files are decoded and refused, though the notice names only the first.
    EXPECT_EQ (std::count (log.stages.begin(), log.stages.end(), "Reading the audio"), 2);
    // Nothing is written at mapPath in this test, so the revision comes from the map passed in. A
    // held map, opened without a path, leaves it empty.
    EXPECT_EQ (song.savedRevision, "6fa459ea-ee8a-4ca4-894e-db77e160355e");
    EXPECT_EQ (song.mapPath, mapPath);
}

TEST_F (MapOpen, WithoutAudioKeepsTheHintAndSaysWhatWasNotFound)
{
    const fs::path hint = "/nowhere/wanted.wav";
    // The notice must shorten this to gone.wav, so a backslash counts as a separator even on a
    // platform whose own paths do not use it.
    const auto song = open_held (valid_map ("C:\\Music\\gone.wav", wrong_sha), hint);
    EXPECT_FALSE (song.hasAudio);
    EXPECT_EQ (song.audio, nullptr);
    EXPECT_EQ (song.waveform, nullptr);
    EXPECT_EQ (song.features, nullptr);
    EXPECT_EQ (song.wantedAudioPath, hint);
    EXPECT_EQ (song.notice, "The audio of this beat map (gone.wav) was not found."
                            " The map is shown without waveform and without sound: use Find audio.");
    ASSERT_NE (song.view, nullptr);
    // The folder's song.wav has another name and is not tried, so no decode is ever announced.
    EXPECT_TRUE (log.stages.empty());
}

TEST_F (MapOpen, AudioThatIsThereButFailsToReadIsToldAsWhatItIs)
{
    // Sending the user after a file that is there, with Find audio, would not help them.
    struct Case
    {
        const char* name;
        std::function<void (const fs::path&)> spoil;
        std::string notice;
    };
    // Half the file leaves 22044 whole frames: 44 header bytes and 44100 frames of 4 bytes make
    // 176444, half is 88222, and the 88178 bytes after the header hold 22044.5 frames.
    const std::vector<Case> cases {
        { "cut short", [] (const fs::path& path) { fs::resize_file (path, fs::file_size (path) / 2); },
          "song.wav is damaged or incomplete: 22044 of the 44100 samples it declares could be read. Export or download it again." },
        { "not audio", [] (const fs::path& path) { std::ofstream (path, std::ios::binary) << "these are notes, not sound"; },
          "song.wav cannot be read as audio: it is not a WAV, AIFF, FLAC or MP3 file." },
    };
    for (const auto& c : cases)
    {
        // Written anew on each pass, since the case before has spoiled it.
        write_test_wav (wav);
        c.spoil (wav);
        const auto song = open_held (valid_map ("song.wav"));
        EXPECT_FALSE (song.hasAudio) << c.name;
        EXPECT_EQ (song.notice, c.notice + " The map is shown without waveform and without sound.") << c.name;
        EXPECT_EQ (song.notice.find ("not found"), std::string::npos) << c.name;
    }
}

TEST_F (MapOpen, KeepAudioOffKeepsTheWaveformAndDropsTheSamples)
{
    auto options = test_options();
    options.keepAudio = false;
    const auto song = open_held (valid_map ("song.wav"), {}, options);
    // hasAudio says that a file was accepted, not that its samples are still in memory.
    EXPECT_TRUE (song.hasAudio);
    EXPECT_NE (song.waveform, nullptr);
    EXPECT_EQ (song.audio, nullptr);
}

TEST_F (MapOpen, ARelativeSourceNeverPicksAFileOfTheWorkingFolder)
{
    velmora::test::TempFolder mapFolder;
    const auto before = fs::current_path();
    // The working folder belongs to the whole process, so it is put back right after the open,
    // before any check.
    fs::current_path (folder.path()); // song.wav lies here
    // Source and hint are both relative and the map's folder is empty. Only resolving them against
    // the working folder could find the song, and that must not happen.
    const auto song = job.open_held_map (valid_map ("song.wav"), mapFolder.path(), test_options(), {}, std::nullopt,
                                         "song.wav");
    fs::current_path (before);
    EXPECT_FALSE (song.hasAudio);
    EXPECT_EQ (song.wantedAudioPath, "song.wav");
}

TEST_F (MapOpen, ReportsAnotherVersionBesideTheAudio)
{
    auto other = valid_map ("song.wav");
    // The two maps differ in their revision, which is how the later checks tell which one was
    // reported.
    other.doc.revisionId = "0c0ffee0-0000-4000-8000-000000000000";
    ASSERT_TRUE (velmora::save_map_file (other, velmora::map_path_beside (wav), "", false).written);

    auto options = test_options();
    const auto plain = open_held (valid_map ("song.wav"), {}, options);
    EXPECT_FALSE (plain.otherVersion.has_value()) << "only looked for when asked";

    options.checkOtherVersion = true;
    const auto song = open_held (valid_map ("song.wav"), {}, options);
    ASSERT_TRUE (song.otherVersion.has_value());
    EXPECT_EQ (song.otherVersion->revisionId, other.doc.revisionId);
    // The map's name is the full audio name with .velmora added, so song.wav and song.flac do not
    // share one.
    EXPECT_EQ (song.otherVersionPath, folder.path() / "song.wav.velmora");
}

} // namespace
