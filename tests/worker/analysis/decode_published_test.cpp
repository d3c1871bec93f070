// The decoder reads what the helper publishes: a folder that vm_worker::analyze writes
// decodes into a beat map that breaks none of the map's rules.

#include "analysis_test_support.h"
#include "test_song.h"

#include "core/checks/map_checks.h"
#include "core/decoder/analysis_params.h"
#include "core/decoder/cached_analysis.h"
#include "core/decoder/decode_full.h"
#include "core/version/version.h"

#include <gtest/gtest.h>

namespace
{

using namespace analysis_test;

TEST (PublishedAnalysis, DecodesIntoAMapThatPassesEveryRule)
{
    REQUIRE_ONNX_RUNTIME();
    const TempFolder temp;
    const auto song = temp.path() / "click song.wav";
    write_song (song, { 8.0, 44100, 2, 120.0 });
    ProgressRecorder progress;
    const vm_worker::Report report = vm_worker::analyze (cache_request (song, temp.path() / "cache"), progress.callback());
    // Everything below reads the published folder, so the test stops here if there is none.
    ASSERT_TRUE (report.published);

    const auto analysis = velmora::read_cached_analysis (report.cacheDir, true);
    velmora::AudioSource audio;
    audio.path = song.string();
    // The hash comes from the report, so the map is tied to the same file that was analysed.
    audio.fileSha256 = report.fileSha;
    velmora::DecodeIdentity identity;
    identity.engineName = std::string (velmora::engine_name);
    // The parameters are derived from the manifest just read back, so the decode follows what the
    // analysis recorded about itself.
    const auto result = velmora::decode_full (analysis, audio, velmora::params_for_analysis (analysis.manifest), identity,
                                              true, {}, {});

    // Checked apart from the rules, so that a map without beats or bars cannot count as a success.
    EXPECT_FALSE (result.map.beats->empty());
    EXPECT_FALSE (result.map.bars->empty());
    // Every broken rule is reported with its code and message, so one run shows them all.
    for (const auto& problem : velmora::check_beat_map (result.map))
        ADD_FAILURE() << problem.code << ": " << problem.message;
}

} // namespace
