// The families of the core's readers: the map file, the editor opening a map and changing its
// hit sensitivity, the analysis folder and its lanes file, and find similar over a long song.

#include "tests/growth/families.h"

#include "core/decoder/cached_analysis.h"
#include "core/document/beat_map_file.h"
#include "core/editor/editor_model.h"
#include "core/hits/lanes_file.h"
#include "core/similar/similar_features.h"
#include "core/similar/similar_search.h"
#include "core/songview/song_view.h"
#include "tests/core/decoder/analysis_fixture.h"
#include "tests/growth/repeating_song.h"
#include "tests/support/dense_map.h"
#include "tests/support/map_builder.h"
#include "tests/support/npy_file.h"
#include "tests/support/temp_folder.h"

#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

namespace velmora::growth
{
namespace
{

/** A short map the writer takes: 8 bars of 4/4 at 120 bpm, with one hit lane. */
BeatMap small_map (std::size_t bars = 8)
{
    auto map = test::build_map (std::vector<test::BarSpec> (bars), 0.5, 0.5);
    test::make_writable (map);
    map.doc.docId = "0b1c2d3e-4f50-4617-8293-a4b5c6d7e8f9";
    map.source.path = "/music/song.wav";
    map.lanes = std::make_shared<const Lanes> (test::hit_lanes ({ { "kick", { 0.5, 1.0 } } }));
    map.raise_next_ids();
    return map;
}

/** The map with n hit lanes of distinct names, a hit on each. */
BeatMap map_of_lanes (std::size_t n)
{
    auto map = small_map();
    std::vector<std::pair<std::string, std::vector<double>>> lanes;
    for (std::size_t i = 0; i < n; ++i)
        lanes.push_back ({ "lane " + std::to_string (i), { 0.5 + 0.001 * static_cast<double> (i % 1000) } });
    map.lanes = std::make_shared<const Lanes> (test::hit_lanes (lanes));
    return map;
}

BeatMap map_of_markers (std::size_t n)
{
    auto map = small_map();
    for (std::size_t i = 0; i < n; ++i)
        map.cues.push_back (test::cue (static_cast<std::int64_t> (i + 1), 0.5 + 16.0 * static_cast<double> (i) / static_cast<double> (n),
                                       "Cue " + std::to_string (i + 1)));
    map.raise_next_ids();
    return map;
}

BeatMap map_of_sections (std::size_t n)
{
    auto map = small_map();
    for (std::size_t i = 0; i < n; ++i)
        map.sections.push_back (test::section (static_cast<std::int64_t> (i + 1),
                                               0.5 + 16.0 * static_cast<double> (i) / static_cast<double> (n),
                                               "Part " + std::to_string (i + 1)));
    map.raise_next_ids();
    return map;
}

/** A step that reads the file, which is written when the step is made. */
Step read_step (const std::string& text)
{
    auto folder = std::make_shared<test::TempFolder> ("velmora-growth");
    const auto path = folder->path() / "song.velmora";
    std::ofstream (path, std::ios::binary) << text;
    return [folder, path] { (void) read_beat_map_file (path); };
}

Family map_read (std::string count, std::function<std::string (std::size_t)> text, std::size_t first, std::size_t cap)
{
    return { "map file", std::move (count), [text] (std::size_t n) { return read_step (text (n)); }, first, cap };
}

/** The map's text as the writer makes it, without the writer's checks: the families of the
    writer time those, and their input must not. */
std::string text_of (const BeatMap& map)
{
    return map.to_json().dump_pretty() + "\n";
}

/** The small map's text with an unknown member "zz" of the given JSON text, which is kept. */
std::string with_kept (const std::string& member)
{
    auto text = text_of (small_map());
    text.pop_back(); // the final line feed
    return test::with_member (std::move (text), "zz", member);
}

/** Opening a map in the editor and moving its hit sensitivity, as the user does. */
Step editor_step (BeatMap map)
{
    auto shared = std::make_shared<const BeatMap> (std::move (map));
    return [shared] {
        EditorModel model;
        model.set_song (make_song_view (shared, "song.wav", ""));
        model.set_hit_sensitivity (0.25);
        model.set_hit_sensitivity (0.75);
    };
}

/** An analysis folder of the four arrays of frames values each and a lanes file. */
Step analysis_step (std::size_t frames, const std::string& lanes)
{
    auto folder = std::make_shared<decoder_test::AnalysisFolder>();
    std::vector<float> values (frames);
    std::mt19937 random (78);
    std::uniform_real_distribution<float> value (-8.0f, 8.0f);
    for (auto& v : values)
        v = value (random);
    for (const auto& name : decoder_test::array_names)
        folder->put (name, decoder_test::npy_f4 (values));
    folder->put ("lanes.json", lanes);
    auto names = decoder_test::array_names;
    names.push_back ("lanes.json");
    Json members = Json::object();
    members.set ("views", Json (1));
    folder->put_manifest (members, names);
    return [folder] { (void) read_cached_analysis (folder->folder, true); };
}

std::string lanes_file (std::size_t lanes, std::size_t hits)
{
    std::string text = R"({"schema": "velmora.lanes", "version": 1, "lanes": {)";
    for (std::size_t i = 0; i < lanes; ++i)
    {
        text += (i == 0 ? "\"lane " : ", \"lane ") + std::to_string (i) + "\": {\"t\": [";
        for (std::size_t k = 0; k < hits; ++k)
            text += (k == 0 ? "" : ", ") + std::to_string (0.01 * static_cast<double> (k));
        text += "], \"strength\": [";
        for (std::size_t k = 0; k < hits; ++k)
            text += k == 0 ? "0.5" : ", 0.5";
        text += "]}";
    }
    return text + "}}";
}

} // namespace

std::vector<Family> core_families()
{
    std::vector<Family> families;

    // The map file, each family growing one count of an otherwise small map, to the most a
    // user's map holds of it, or to the most the reader takes within the aims where only a
    // crafted file holds more (the reading budget refuses a little beyond).
    families.push_back (map_read ("bars (list items)", [] (std::size_t n) { return text_of (small_map (n)); }, 256, bars_cap));
    families.push_back (map_read ("markers", [] (std::size_t n) { return text_of (map_of_markers (n)); }, 256, markers_cap));
    families.push_back (map_read ("sections", [] (std::size_t n) { return text_of (map_of_sections (n)); }, 256, sections_cap));
    families.push_back (map_read ("hit lanes", [] (std::size_t n) { return text_of (map_of_lanes (n)); }, 256, lanes_cap));
    families.push_back (map_read ("distinct keys (kept)", [] (std::size_t n) { return with_kept (test::keys_text (n)); },
                                  1024, 1 << 20));
    families.push_back (map_read ("kept members (list items)", [] (std::size_t n) { return with_kept (test::zeros_text (n)); },
                                  1024, 1 << 21));
    families.push_back (map_read ("distinct names in objects", [] (std::size_t n) {
        return with_kept (test::repeated_names_text (16, n, 16));
    }, 256, 1 << 16));
    // Depth grows to the reader's nesting limit over a fixed number of nested lists.
    families.push_back (map_read ("nesting depth (x4096 lists)", [] (std::size_t n) {
        return with_kept (test::nested_text (4096, n));
    }, 8, 60));
    families.push_back (map_read ("value length (bytes)", [] (std::size_t n) {
        return with_kept ("\"" + std::string (n, 'x') + "\"");
    }, 1 << 16, std::size_t { 1 } << 25));
    families.push_back (map_read ("kept keys of one marker", [] (std::size_t n) {
        auto map = small_map();
        auto cue = test::cue (1, 0.25, "Cue");
        Json::Object kept;
        for (std::size_t i = 0; i < n; ++i)
            kept.emplace_back ("k" + std::to_string (i), Json (0));
        cue.extras = KeptMembers (std::move (kept));
        map.cues.push_back (std::move (cue));
        map.raise_next_ids();
        return text_of (map);
    }, 1024, 1 << 19));
    families.push_back (map_read ("marker name length (bytes)", [] (std::size_t n) {
        auto map = small_map();
        map.cues.push_back (test::cue (1, 1.0, std::string (n, 'x')));
        map.raise_next_ids();
        return text_of (map);
    }, 1 << 16, std::size_t { 1 } << 25));

    // The writer, which every save and every state after an edit runs with its checks.
    families.push_back ({ "map writer", "hit lanes", [] (std::size_t n) {
        auto map = std::make_shared<BeatMap> (map_of_lanes (n));
        return Step ([map] { (void) beat_map_to_text (*map); });
    }, 256, lanes_cap });
    families.push_back ({ "map writer", "markers", [] (std::size_t n) {
        auto map = std::make_shared<BeatMap> (map_of_markers (n));
        return Step ([map] { (void) beat_map_to_text (*map); });
    }, 256, markers_cap });

    // The editor opening the map and changing the hit sensitivity twice.
    families.push_back ({ "editor", "hit lanes", [] (std::size_t n) { return editor_step (map_of_lanes (n)); }, 64, lanes_cap });
    families.push_back ({ "editor", "markers", [] (std::size_t n) { return editor_step (map_of_markers (n)); }, 256, markers_cap });
    families.push_back ({ "editor", "sections", [] (std::size_t n) { return editor_step (map_of_sections (n)); }, 256, sections_cap });
    families.push_back ({ "editor", "hits in one lane", [] (std::size_t n) {
        auto map = small_map();
        std::vector<double> times;
        for (std::size_t i = 0; i < n; ++i)
            times.push_back (0.5 + 16.0 * static_cast<double> (i) / static_cast<double> (n));
        map.lanes = std::make_shared<const Lanes> (test::hit_lanes ({ { "kick", times } }));
        return editor_step (std::move (map));
    }, 1024, 1 << 21 });

    // The analysis folder: the arrays' lengths, then the lanes file's lanes and hits. The arrays
    // stop at 2 Mi values each, within the beat frames of the longest song a result may hold
    // (12 hours at 50 a second): the reader refuses longer ones from their headers.
    families.push_back ({ "analysis folder", ".npy values (x4 arrays)", [] (std::size_t n) {
        return analysis_step (n, lanes_file (1, 1));
    }, 1 << 14, std::size_t { 1 } << 21 });
    families.push_back ({ "analysis folder", "lanes.json lanes", [] (std::size_t n) {
        return analysis_step (16, lanes_file (n, 1));
    }, 256, lanes_cap });
    families.push_back ({ "analysis folder", "lanes.json hits", [] (std::size_t n) {
        return analysis_step (16, lanes_file (1, n));
    }, 1024, 1 << 20 });

    // Find similar of a 4-second selection over a song whose length grows, up to 12 hours.
    families.push_back ({ "find similar", "song seconds (repeating)", [] (std::size_t n) {
        auto map = std::make_shared<BeatMap> (repeating_song (n));
        auto beats = std::make_shared<std::vector<double>>();
        for (double t = 0.0; t < static_cast<double> (n); t += 0.5)
            beats->push_back (t);
        return Step ([map, beats] {
            const auto features = rhythm_features (*map);
            (void) find_similar (features, *beats, { 16.0, 20.0, BeatAlign::near }, {});
        });
    }, 64, 43200 });
    return families;
}

} // namespace velmora::growth
