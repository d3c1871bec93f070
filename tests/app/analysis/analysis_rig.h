#pragma once

// Test support for the analysis client and the processor's opens: a folder with short test
// songs, a canned analysis folder of a click track, and the scripted stand-in for vm-worker
// whose script a test may change between opens.

#include "fake_helper.h"
#include "song_fixture.h"
#include "tests/core/decoder/click_analysis.h"
#include "tests/support/message_pump.h"
#include "tests/support/processor_maker.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include "app/analysis/AnalysisClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace analysis_test
{

/** Everything a listener heard, in order. */
struct Heard : vm_app::AnalysisClient::Listener
{
    void analysisProgress (const std::string& stage, int percent) override { progress.emplace_back (stage, percent); }
    void analysisFinished (std::shared_ptr<const velmora::LoadedSong> song) override { songs.push_back (std::move (song)); }
    void analysisFailed (const std::string& text) override { failures.push_back (text); }

    [[nodiscard]] std::size_t outcomes() const noexcept { return songs.size() + failures.size(); }

    std::vector<std::pair<std::string, int>> progress;
    std::vector<std::shared_ptr<const velmora::LoadedSong>> songs;
    std::vector<std::string> failures;
};

/** A thread starter that runs the job body at once on the calling thread, so that its outcome
    is queued when start returns. */
[[nodiscard]] vm_app::AnalysisClient::ThreadStarter run_at_once();

/** A thread starter that fails as a system without threads to spare does. */
[[nodiscard]] vm_app::AnalysisClient::ThreadStarter no_threads();

class AnalysisRig : public ::testing::Test
{
protected:
    AnalysisRig();

    /** Writes a test song of that name into the folder. */
    [[nodiscard]] std::filesystem::path song (const std::string& name) const;
    /** Gives the stand-in helper this script; the options name it. */
    void script (const std::vector<std::string>& lines);
    /** The helper's done line for the canned analysis. */
    [[nodiscard]] std::string done() const;

    juce::ScopedJuceInitialiser_GUI juce;
    velmora::test::TempFolder folder;
    decoder_test::AnalysisFolder analysis;
    velmora::OpenOptions options;
    std::unique_ptr<song_test::FakeHelper> helper;
};

/** A rig whose processors start the stand-in helper and keep their cache in the folder. */
class ProcessorRig : public AnalysisRig
{
protected:
    ProcessorRig();

    /** Pumps until the processor's open is over. */
    static bool settle (vm_app::Processor& processor);

    velmora::test::ScopedEnv helperEnv;
    velmora::test::ScopedEnv cacheEnv;
};

} // namespace analysis_test
