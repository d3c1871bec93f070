#pragma once

// A plug-in processor inside the stand-in REAPER, reached as REAPER reaches it: JUCE's VST3
// wrapper hands the host's context to the processor's client extensions. The processor sits on
// its own track of the current project, and its song's audio is a file of its own.

#include "app/processor/Processor.h"
#include "core/hash/sha256.h"
#include "tests/app/processor/test_song.h"
#include "tests/support/message_pump.h"
#include "tests/support/processor_maker.h"
#include "tests/support/stand_in_reaper_host.h"
#include "tests/support/temp_folder.h"

#include <fstream>

namespace vm_app::test
{

struct Counter : Processor::Listener
{
    void processorChanged() override { ++calls; }
    int calls = 0;
};

struct ReaperScene
{
    juce::ScopedJuceInitialiser_GUI juce;
    velmora::test::TempFolder folder { "velmora-reaper" };
    velmora::test::StandInReaper reaper;
    velmora::test::StandInReaperHost host { reaper };
    velmora::test::StandInReaper::Track& track = reaper.addTrack (reaper.current(), { "VST3: Velmora (Velmora)" });
    std::unique_ptr<Processor> processor = velmora::test::make_plugin();
    std::filesystem::path songFile = folder.path() / "song.wav";
    static constexpr double songSeconds = 9.0;

    ReaperScene()
    {
        reaper.parentTrack = &track;
        reaper.parentProject = &reaper.current();
        processor->getVST3ClientExtensions()->setIHostApplication (&host);
        writeFile (songFile, 4000, 'a');
    }

    static void writeFile (const std::filesystem::path& path, std::size_t size, char fill)
    {
        std::filesystem::create_directories (path.parent_path());
        std::ofstream (path, std::ios::binary) << std::string (size, fill);
    }

    /** Installs a song of eight 4/4 bars from 0.5 s whose audio is songFile; saved at savedAt s. */
    void installSong (double savedAt = 0.0)
    {
        auto map = *velmora::test::make_song (std::vector<velmora::test::BarSpec> (8), 0.5)->map;
        map.source.path = songFile.string();
        map.source.fileSha256 = velmora::sha256_file (songFile);
        map.source.durationSec = songSeconds;
        map.source.projectOffsetSec = savedAt;
        map.doc.docId = "doc-1";
        auto song = velmora::test::song_of (std::move (map));
        song->audioPath = songFile;
        song->hasAudio = true;
        processor->songLoaded (song, false);
    }

    /** An item on the processor's track playing the file. */
    velmora::test::StandInReaper::Item& addItem (const std::filesystem::path& file, double position, double length = songSeconds)
    {
        auto& source = reaper.addSource (reaper.current(), "WAVE", file.string(), length);
        return reaper.addItem (reaper.current(), track, position, length, &source);
    }

    [[nodiscard]] std::string lastLog() const
    {
        const auto& log = processor->reaperLog();
        return log.empty() ? std::string() : log.back();
    }
};

} // namespace vm_app::test
