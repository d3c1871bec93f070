/*
 * Tests the whole way from an analysis folder to a finished map. Each folder is filled with a
 * synthetic click track, read back with read_cached_analysis and passed to decode_full, whose map
 * is checked against the known clicks, the manifest and a golden file. Further tests alter one
 * manifest member at a time to learn which are required and when they are read. The last one
 * decodes a finished map again with redecode_tempo_ranges, without any folder.
 */
#include "click_analysis.h"

#include "core/checks/map_checks.h"
#include "core/decoder/decode_error.h"
#include "core/decoder/decode_full.h"
#include "core/document/beat_map_file.h"
#include "core/files/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace
{

using decoder_test::AnalysisFolder;
using decoder_test::ClickTrack;

// The map every run of this suite decodes is kept beside the tests; it was written once by
// the decoder itself and read through by hand.
const std::filesystem::path golden_file = std::filesystem::path (VELMORA_FRESH_FIXTURES) / "click_track.velmora";

// Ids and the time of change are fixed because they end up in the map's text; values made afresh
// for each run would never match the golden file.
velmora::DecodeIdentity fixed_identity()
{
    velmora::DecodeIdentity identity;
    identity.docId = "5b0c4c5e-2f5e-4a57-9e36-0f0f6f2b8a11";
    identity.revisionId = "7d1e0a93-8c42-4b6f-a3c5-2e9d4b7f6c20";
    identity.modified = "2026-01-02T03:04:05Z";
    identity.appVersion = "9.9.9";
    identity.engineName = "libvelmora";
    identity.engineVersion = "0.0.1";
    return identity;
}

velmora::AudioSource click_source()
{
    // The hash is the one click_manifest gives as fileSha, so source and analysis name the same
    // file.
    return { "/music/click track.wav", std::string (64, 'f') };
}

// The track is always the default one, so callers build their members from a default ClickTrack
// too; otherwise the manifest's frame counts wouldn't fit the arrays.
velmora::CachedAnalysis click_analysis (const AnalysisFolder& folder, const velmora::Json& members, bool lanes = true)
{
    decoder_test::put_click_analysis (folder, ClickTrack {}, members, lanes);
    return velmora::read_cached_analysis (folder.folder, false);
}

// The default set has both the regrid step and the relevel pass switched on. Tests that need
// neither pass "stage-ab-4". The empty braces after hits stand for no cancel check.
velmora::DecodeResult decode (const velmora::CachedAnalysis& analysis, const std::string& set = "stage-ab-6",
                              bool hits = true, const std::vector<velmora::Constraint>& constraints = {})
{
    return velmora::decode_full (analysis, click_source(), velmora::DecoderParams::builtin (set), fixed_identity(), hits, {},
                                 constraints);
}

// Empty text means a valid map, and a failed comparison prints each broken rule on its own line.
std::string problems_of (const velmora::BeatMap& map)
{
    std::string text;
    for (const auto& p : velmora::check_beat_map (map))
        text += velmora::problem_text (p) + "\n";
    return text;
}

TEST (DecodeFull, AClickTrackBecomesAValidMapAtItsTempo)
{
    const AnalysisFolder folder;
    const auto analysis = click_analysis (folder, decoder_test::click_manifest (ClickTrack {}));
    const auto result = decode (analysis);
    const auto& map = result.map;

    EXPECT_EQ (problems_of (map), "");
    const auto clicks = decoder_test::click_times (ClickTrack {});
    // The track has 63 clicks, from 0.5 to 31.5 s. This has to be an ASSERT, because the loop
    // below indexes the beats by click.
    ASSERT_EQ (map.beats->size(), clicks.size());
    for (std::size_t i = 0; i < clicks.size(); ++i)
    {
        // Beat frames are 20 ms apart, so rounding to the nearest one is off by 10 ms at most; the
        // limit leaves 1 ms on top.
        EXPECT_NEAR ((*map.beats)[i].t, clicks[i], 0.011) << "beat " << i;
        EXPECT_EQ ((*map.beats)[i].id, static_cast<std::int64_t> (i) + 1) << "beat " << i;
    }
    ASSERT_FALSE (map.bars->empty());
    // A partial bar at either end of the song may show another number, so only full bars have to
    // be in four.
    for (const auto& bar : *map.bars)
        EXPECT_TRUE (bar.partial != "none" || bar.num == 4) << "bar " << bar.id << " of " << bar.num;
    ASSERT_FALSE (map.tempo->segments.empty());
    for (const auto& segment : map.tempo->segments)
        EXPECT_NEAR (segment.bpm, 120.0, 1.0) << "segment at " << segment.t0;
    EXPECT_EQ (map.tempo->mode, "follow");
    EXPECT_EQ (map.tempo->modeSrc, "auto");

    // Provenance: the identity as given, the source and engine from the caller and the manifest.
    EXPECT_EQ (map.doc.docId, fixed_identity().docId);
    EXPECT_EQ (map.doc.appVersion, "9.9.9");
    EXPECT_EQ (map.source.path, "/music/click track.wav");
    // The manifest's pcmSha, 64 times 'a'; the path above comes from click_source, so this block
    // covers both origins.
    EXPECT_EQ (map.source.pcmSha256, std::string (64, 'a'));
    EXPECT_EQ (map.source.durationSec, 32.0);
    EXPECT_EQ (map.source.sampleRate, 44100);
    EXPECT_EQ (map.source.channels, 2);
    EXPECT_EQ (map.source.decoder, "libsndfile-1.2.0");
    EXPECT_TRUE (map.source.timingVerified);
    EXPECT_EQ (map.engine->name, "libvelmora");
    EXPECT_EQ (map.engine->modelId, "0123abcd");
    EXPECT_EQ (map.engine->frontendVer, "cfe3");
    EXPECT_EQ (map.engine->featuresVer, "cft5");
    EXPECT_EQ (map.engine->paramsId, "stage-ab-6");
    // A pointer into the map's own params, null if the key is missing, hence the ASSERT before it
    // is read.
    const auto* refined = map.engine->params.find ("refined");
    ASSERT_NE (refined, nullptr);
    EXPECT_EQ (*refined, velmora::Json (true));
    EXPECT_EQ (map.evidence->dominantMeter, 4);

    // The set enables the regrid step and the relevel pass; a steady click gives them nothing to do.
    ASSERT_TRUE (result.regrid.has_value());
    // The step has run and left its record, but accepted nothing; a missing record would mean that
    // it didn't run.
    EXPECT_EQ (result.regrid->accepted_count(), 0);
    ASSERT_TRUE (result.relevel.has_value());
    ASSERT_TRUE (result.relevel->period.has_value());
    // The period is in seconds a beat: 0.5 s matches the 120 beats a minute checked above.
    EXPECT_NEAR (*result.relevel->period, 0.5, 0.02);
    EXPECT_TRUE (result.relevel->steps.empty());
    EXPECT_TRUE (result.warnings.empty());

    // The id is set only when hits were picked, so its presence shows that lanes.json was read and
    // used.
    ASSERT_TRUE (map.lanes->paramsId.has_value());
    EXPECT_EQ (*map.lanes->paramsId, "lanes-3");
    ASSERT_NE (map.lanes->find ("kick"), nullptr);
    EXPECT_FALSE (map.lanes->find ("kick")->t.empty());
}

TEST (DecodeFull, TheMapIsTheSameOnEveryRunAndMatchesItsGoldenFile)
{
    const AnalysisFolder folder;
    const auto analysis = click_analysis (folder, decoder_test::click_manifest (ClickTrack {}));
    const std::string text = velmora::beat_map_to_text (decode (analysis).map);
    // Both runs share one analysis, so this also fails if a decode were to change what it was
    // given.
    EXPECT_EQ (velmora::beat_map_to_text (decode (analysis).map), text);

    ASSERT_TRUE (std::filesystem::exists (golden_file)) << golden_file;
    const auto golden = velmora::read_file (golden_file);
    // Compared inside EXPECT_TRUE so that a failure names the file instead of printing two whole
    // maps. The full text counts here, evidence included.
    EXPECT_TRUE (std::string (golden.begin(), golden.end()) == text) << "the decoded map differs from " << golden_file;
}

// An identity left empty is filled in by decode_full. The two ids must differ and have the 36
// characters of a UUID, 32 digits and 4 hyphens. The time is in UTC to the second, and both
// versions get a default, but the engine's name has none and stays empty.
TEST (DecodeFull, DefaultIdentityIsFreshAndDistinct)
{
    const AnalysisFolder folder;
    const auto analysis = click_analysis (folder, decoder_test::click_manifest (ClickTrack {}), false);
    const auto map = velmora::decode_full (analysis, click_source(), velmora::DecoderParams::builtin ("stage-ab-4"),
                                           velmora::DecodeIdentity {}, true, {}, {})
                         .map;
    EXPECT_NE (map.doc.docId, map.doc.revisionId);
    EXPECT_EQ (map.doc.docId.size(), 36U);
    EXPECT_TRUE (std::regex_match (map.doc.modified, std::regex (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << map.doc.modified;
    EXPECT_EQ (map.doc.appVersion, "0.0.1");
    EXPECT_EQ (map.engine->version, "0.0.1");
    EXPECT_EQ (map.engine->name, "");
}

// Switches off one condition at a time: first the lanes are there but hits aren't wanted, then
// hits are wanted but the folder has no lanes. The map has a lanes object in both cases, only
// without a paramsId.
TEST (DecodeFull, HitsArePickedOnlyWhenWantedAndThere)
{
    const AnalysisFolder with_lanes;
    const auto analysis = click_analysis (with_lanes, decoder_test::click_manifest (ClickTrack {}));
    EXPECT_FALSE (decode (analysis, "stage-ab-4", false).map.lanes->paramsId.has_value()) << "hits not wanted";

    const AnalysisFolder without_lanes;
    const auto bare = click_analysis (without_lanes, decoder_test::click_manifest (ClickTrack {}), false);
    EXPECT_FALSE (decode (bare, "stage-ab-4", true).map.lanes->paramsId.has_value()) << "no lanes in the folder";
}

TEST (DecodeFull, AStageASetIsRefusedBeforeTheEvidenceIsBuilt)
{
    // Empty onset envelopes would fail the evidence; the set's kind is judged first.
    velmora::CachedAnalysis empty;
    empty.manifest = velmora::Json::object();
    for (const char* set : { "stage-a-1", "stage-a-2" })
    {
        try
        {
            (void) velmora::decode_full (empty, click_source(), velmora::DecoderParams::builtin (set), fixed_identity(), true,
                                         {}, {});
            // Reached only if nothing was thrown. Without it, a set that is wrongly accepted would
            // pass the test in silence.
            ADD_FAILURE() << set << " was accepted";
        }
        catch (const velmora::ParamsError& e)
        {
            EXPECT_EQ (std::string (e.what()), "The parameter set '" + std::string (set)
                                                   + "' holds Stage A only; the full decode needs a set of kind 'full'.");
        }
    }
    // The same analysis under a full set fails with another type of error, so the refusals above
    // depend on the set alone.
    EXPECT_THROW ((void) decode (empty, "stage-ab-4"), velmora::DecodeError) << "a full set reaches the evidence";
}

// Raises "E_CONSTRAINTS" in the beat stage, so a test can tell whether the decode ran.
velmora::Constraint unusable_range()
{
    velmora::Constraint c;
    c.id = 1;
    c.seq = 1;
    c.kind = "TempoRange";
    c.origin = "user";
    c.status = "ok";
    // The span is given, but pMin, pMax and meters stay unset, unlike in the range that the
    // carry-over test uses.
    c.t0 = 4.0;
    c.t1 = 8.0;
    return c;
}

// Each case is decoded twice. The first run shows which message the bad member gives. The second
// adds a constraint that fails in the beat stage, and the error that wins tells whether the member
// is read before that stage or after it.
TEST (DecodeFull, ManifestFieldsAreJudgedAroundTheDecode)
{
    struct Case
    {
        const char* name;
        const char* key;
        std::optional<velmora::Json> value; ///< none: the member is left out
        const char* message;                ///< of the DecodeError; empty: the decode's own failure comes first
    };
    // The cases cover a missing member, a wrong type, a null and a fraction where a whole number
    // is needed; missing and mistyped members share one message. The null is tried on "decoder"
    // because pcmSha may be null, as PcmShaNullLeavesTheMapWithout shows.
    const Case cases[] = {
        { "pcmSha missing", "pcmSha", std::nullopt, "The manifest of the analysis has no text 'pcmSha'." },
        { "pcmSha a number", "pcmSha", velmora::Json (1), "The manifest of the analysis has no text 'pcmSha'." },
        { "decoder null", "decoder", velmora::Json(), "The manifest of the analysis has no text 'decoder'." },
        { "channels a fraction", "channels", velmora::Json (2.5), "The manifest of the analysis has no whole number 'channels'." },
        { "featuresVer missing", "featuresVer", std::nullopt, "The manifest of the analysis has no text 'featuresVer'." },
        { "durationSec text", "durationSec", velmora::Json ("32"), "The manifest of the analysis has no number 'durationSec'." },
    };
    for (const auto& c : cases)
    {
        velmora::Json members = velmora::Json::object();
        // Kept in a variable because the loop walks a part of it; called on a temporary, as_object
        // would leave the loop with a reference to a destroyed object.
        const auto complete = decoder_test::click_manifest (ClickTrack {});
        for (const auto& [key, value] : complete.as_object())
            if (key != c.key)
                members.set (key, value);
            else if (c.value.has_value())
                members.set (key, *c.value);
        const AnalysisFolder folder;
        // Reading the folder succeeds even with the bad member, so the error has to come from the
        // decode and not from here.
        const auto analysis = click_analysis (folder, members, false);
        try
        {
            (void) decode (analysis, "stage-ab-4");
            ADD_FAILURE() << c.name << ": decoded";
        }
        catch (const velmora::DecodeError& e)
        {
            EXPECT_EQ (e.code, "E_IO") << c.name;
            EXPECT_EQ (std::string (e.what()), c.message) << c.name;
        }

        // Only durationSec is read before the decode; every other field after it.
        const bool before = std::string (c.key) == "durationSec";
        // Two faults at once: a missing pcmSha gives "E_CONSTRAINTS", since the decode fails
        // before that member is read, while a bad durationSec still gives "E_IO".
        try
        {
            (void) decode (analysis, "stage-ab-4", false, { unusable_range() });
            ADD_FAILURE() << c.name << ": decoded under an unusable range";
        }
        catch (const velmora::DecodeError& e)
        {
            EXPECT_EQ (e.code, before ? "E_IO" : "E_CONSTRAINTS") << c.name;
        }
    }
}

// Null is a valid way to say that there is no hash, unlike a missing pcmSha, which is an error.
// The map then has no value there and still keeps every rule.
TEST (DecodeFull, PcmShaNullLeavesTheMapWithout)
{
    auto members = decoder_test::click_manifest (ClickTrack {});
    members.set ("pcmSha", velmora::Json());
    const AnalysisFolder folder;
    const auto map = decode (click_analysis (folder, members, false), "stage-ab-4").map;
    EXPECT_FALSE (map.source.pcmSha256.has_value());
    EXPECT_EQ (problems_of (map), "");
}

// Only true and a missing member count as verified. Text and null give false without an error,
// unlike the wrong types in ManifestFieldsAreJudgedAroundTheDecode.
TEST (DecodeFull, TimingVerifiedIsTakenFromTheManifest)
{
    struct Case
    {
        const char* name;
        std::optional<velmora::Json> value;
        bool verified;
    };
    const Case cases[] = {
        { "true", velmora::Json (true), true },
        { "false", velmora::Json (false), false },
        { "absent", std::nullopt, true },
        { "text", velmora::Json ("yes"), false },
        { "null", velmora::Json(), false },
    };
    for (const auto& c : cases)
    {
        velmora::Json members = velmora::Json::object();
        const auto complete = decoder_test::click_manifest (ClickTrack {});
        for (const auto& [key, value] : complete.as_object())
            if (key != "timingVerified")
                members.set (key, value);
        // The member was left out of the copy above, so without a value here it is truly absent
        // rather than null.
        if (c.value.has_value())
            members.set ("timingVerified", *c.value);
        const AnalysisFolder folder;
        EXPECT_EQ (decode (click_analysis (folder, members, false), "stage-ab-4").map.source.timingVerified, c.verified)
            << c.name;
    }
}

TEST (DecodeFull, ACarryOverChoosesMetersAgainUnlessARangeListsThem)
{
    const AnalysisFolder folder;
    const auto fresh = decode (click_analysis (folder, decoder_test::click_manifest (ClickTrack {}), false)).map;

    // Works from the map alone: the evidence stored in it takes the place of the analysis folder.
    // With no range given, the meters are chosen anew and have to come out as before.
    const auto again = velmora::redecode_tempo_ranges (fresh, {});
    EXPECT_EQ (problems_of (again.map), "");
    EXPECT_EQ (again.map.beats->size(), fresh.beats->size());
    EXPECT_EQ (again.map.evidence->dominantMeter, 4);
    EXPECT_EQ (again.map.evidence->meterSet, fresh.evidence->meterSet);
    EXPECT_TRUE (again.relevel.has_value());

    // A user range listing 3 keeps the map's meters for the song and holds its own span to 3.
    velmora::Constraint range;
    range.id = 1;
    range.seq = 1;
    range.kind = "TempoRange";
    range.origin = "user";
    range.status = "ok";
    // The span holds the clicks from 8.5 to 14.5 s, and both of these start a bar in the fresh
    // map. The 12 beats between them fill three bars of four or, as asked here, four bars of
    // three.
    range.t0 = 8.4;
    range.t1 = 14.6;
    // Keeps the beat at its true 0.5 s, so that only the meter changes.
    range.pMin = 0.45;
    range.pMax = 0.55;
    range.meters = std::vector<std::int64_t> { 3 };
    const auto ranged = velmora::redecode_tempo_ranges (fresh, { range });
    EXPECT_EQ (problems_of (ranged.map), "");
    EXPECT_EQ (ranged.map.evidence->dominantMeter, 4);
    EXPECT_EQ (ranged.map.evidence->meterSet, fresh.evidence->meterSet);
    // Only the user's range is left, which means that the engine added none of its own.
    ASSERT_EQ (ranged.map.constraints.size(), 1U);
    // One bar of three beats anywhere is enough; where it lies isn't checked.
    bool three = false;
    for (const auto& bar : *ranged.map.bars)
        three = three || bar.beatCount == 3;
    EXPECT_TRUE (three);
    EXPECT_EQ (fresh.constraints.size(), 0U) << "the given map is not changed";

    auto stage_a = fresh;
    // Copying the map copies only the pointer to its engine, so the engine needs a copy of its own
    // before it is changed, or fresh would change too.
    auto engine = std::make_shared<velmora::Engine> (*fresh.engine);
    engine->params.set ("decoder", velmora::Json ("stage-a"));
    stage_a.engine = engine;
    // A map whose params name "stage-a" as its decoder can't be decoded again this way and is
    // refused as a bad argument.
    EXPECT_THROW ((void) velmora::redecode_tempo_ranges (stage_a, {}), std::invalid_argument);
}

} // namespace
