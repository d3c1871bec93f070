// The apply record as a REAPER project file may hold it, which is anything at all: the input's
// lines become the project's extended state ("key=value"), tempo markers ("tempo TIME BPM NUM
// DEN") and markers ("marker REGION START END GUID") in the stand-in REAPER. Lines may also make
// the apply fail: "refuse FUNCTION AFTER" has REAPER refuse that function after so many calls,
// "cap LENGTH" has a value longer than that read as too long to use, "zero SECONDS" places the
// song. An apply then either fails with a sentence, having changed nothing when it says it took
// its changes back, or succeeds and leaves a record that is its own: the song first among at
// most 64 distinct songs, the tempo map recognised as this song's, and a second apply that asks
// nothing and takes away exactly what the first added. With a refusal or a cap, only the first
// apply is looked at: the second could meet them again.

#include "core/beatmap/beat_map.h"
#include "core/reaper/apply_map.h"
#include "core/reaper/apply_record.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/map_builder.h"
#include "tests/support/stand_in_reaper.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using velmora_fuzz::require;

namespace
{

const std::string song_hash = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

const velmora::BeatMap& song_map()
{
    static const velmora::BeatMap map = [] {
        std::vector<velmora::test::BarSpec> bars (6);
        bars.push_back ({ 3, 3, 4 });
        auto made = velmora::test::build_map (bars, 1.0, 0.5);
        made.source.fileSha256 = song_hash;
        made.source.path = "/music/song.wav";
        made.sections = { velmora::test::section (1, 1.0, "Verse", "#E69F00"), velmora::test::section (2, 7.0, "Chorus") };
        made.cues = { velmora::test::cue (1, 3.25, "Drop") };
        return made;
    }();
    return map;
}

std::vector<std::string_view> words_of (std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size())
    {
        const auto end = std::min (line.find (' ', at), line.size());
        if (end > at)
            words.push_back (line.substr (at, end - at));
        at = end + 1;
    }
    return words;
}

double number_in (std::string_view word, double low, double high)
{
    double value = low;
    (void) std::from_chars (word.data(), word.data() + word.size(), value);
    return std::isfinite (value) ? std::clamp (value, low, high) : low;
}

/** What the input asks of the apply beside the project. */
struct Trial
{
    double songZero = 2.0;
    bool hindered = false; ///< a refusal or a cap
};

/** REAPER's functions an apply calls that may refuse without the record going unwritten, which
    REAPER's answers never tell. */
constexpr std::string_view refusable[] = { "DeleteProjectMarkerByIndex", "DeleteTempoTimeSigMarker", "SetTempoTimeSigMarker",
                                           "AddProjectMarker2", "Undo_DoUndo2", "Main_OnCommandEx" };

/** The project as the input describes it. The stand-in's own model is not under test, so its
    tempo markers and markers stay within what REAPER itself would give. */
Trial build_project (velmora::test::StandInReaper& reaper, std::string_view text)
{
    Trial trial;
    auto& state = reaper.current().state;
    std::size_t at = 0;
    while (at <= text.size())
    {
        const auto end = std::min (text.find ('\n', at), text.size());
        const auto line = text.substr (at, end - at);
        at = end + 1;
        const auto words = words_of (line);
        if (line.starts_with ("tempo ") && words.size() >= 5)
        {
            static constexpr int denominators[] = { 1, 2, 4, 8, 16, 32 };
            velmora::reaper::TempoMarker marker;
            marker.time = number_in (words[1], 0.0, 600.0);
            marker.bpm = number_in (words[2], 1.0, 960.0);
            marker.numerator = static_cast<int> (number_in (words[3], 1.0, 64.0));
            marker.denominator = denominators[static_cast<int> (number_in (words[4], 0.0, 5.0))];
            state.tempo.push_back (marker);
        }
        else if (line.starts_with ("marker ") && words.size() >= 5)
        {
            velmora::reaper::ProjectMarker marker;
            marker.region = words[1] == "1";
            marker.start = number_in (words[2], 0.0, 600.0);
            marker.end = marker.region ? std::max (marker.start, number_in (words[3], 0.0, 600.0)) : marker.start;
            marker.number = static_cast<int> (state.markers.size()) + 1000;
            // Never one the stand-in makes for the apply's own markers ("{5EED...}"), and no
            // longer than REAPER's 38 characters, for which callers size their buffers.
            marker.guid = "{F" + std::string (words[4].substr (0, 35)) + "}";
            state.markers.push_back (marker);
        }
        else if (line.starts_with ("refuse ") && words.size() >= 3)
        {
            for (const auto name : refusable)
                if (words[1] == name)
                {
                    reaper.refuse (std::string (name), static_cast<int> (number_in (words[2], 0.0, 1000.0)));
                    trial.hindered = true;
                }
        }
        else if (line.starts_with ("cap ") && words.size() >= 2)
        {
            reaper.extStateCap = static_cast<std::size_t> (number_in (words[1], 1.0, 1e6));
            trial.hindered = true;
        }
        else if (line.starts_with ("zero ") && words.size() >= 2)
        {
            trial.songZero = number_in (words[1], -600.0, 600.0);
        }
        else if (const auto equals = line.find ('='); equals != std::string_view::npos)
        {
            state.extState["Velmora"][std::string (line.substr (0, equals))] = std::string (line.substr (equals + 1));
        }
    }
    std::stable_sort (state.tempo.begin(), state.tempo.end(), [] (const auto& a, const auto& b) { return a.time < b.time; });
    state.tempo.erase (std::unique (state.tempo.begin(), state.tempo.end(), [] (const auto& a, const auto& b) { return a.time == b.time; }),
                       state.tempo.end());
    std::stable_sort (state.markers.begin(), state.markers.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
    return trial;
}

bool is_sentence (const std::string& text)
{
    return ! text.empty() && (text.back() == '.' || text.back() == '?');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    velmora::test::StandInReaper reaper;
    const auto trial = build_project (reaper, velmora_fuzz::text_of (data, size));
    auto& project = reaper.project();
    const auto& map = song_map();
    const auto key = velmora::reaper::song_key (map);
    const auto before = reaper.current().state;

    velmora::Placement placement;
    placement.songZero = trial.songZero;
    velmora::reaper::ApplyRequest request;
    request.consent.replaceTempoMap = true;
    request.mapPath = "/music/song.velmora";

    const auto first = velmora::reaper::apply_map (project, map, placement, request);
    require (first.applied != first.failed, "an apply that neither applied nor failed");
    require (! first.needsConsent, "an apply with consent asked for it again");
    if (first.failed)
    {
        require (is_sentence (first.message), "a failed apply without a sentence");
        velmora_fuzz::requireOwnWords (first.message, velmora_fuzz::text_of (data, size));
        const bool partly = first.message.find ("partly changed") != std::string::npos;
        const auto& after = reaper.current().state;
        require (partly
                     || (after.extState == before.extState && after.markers.size() == before.markers.size()
                         && after.tempo.size() == before.tempo.size()),
                 "a failed apply that did not say so left the project changed");
        return 0;
    }
    if (trial.hindered)
        return 0;

    const auto songs = velmora::reaper::stored_songs (project);
    require (! songs.empty() && songs.front() == key, "the applied song is not first in the record");
    require (songs.size() <= 64, "the record keeps more than 64 songs");
    require (std::set<std::string> (songs.begin(), songs.end()).size() == songs.size(), "a song twice in the record");
    require (velmora::reaper::tempo_map_owner (project, key).kind == velmora::reaper::TempoMapOwner::Kind::this_song,
             "the tempo map just written is not recognised as the song's own");

    const auto markers_after_first = reaper.current().state.markers.size();
    request.consent.replaceTempoMap = false;
    const auto second = velmora::reaper::apply_map (project, map, placement, request);
    if (! second.applied)
        std::fprintf (stderr, "second apply: %s\n", second.message.c_str());
    require (second.applied && ! second.needsConsent, "a second apply of the same song did not go through at once");
    require (second.removedCount == first.regionCount + first.markerCount,
             "the second apply did not take away exactly what the first added");
    require (reaper.current().state.markers.size() == markers_after_first, "the second apply left a different number of markers");
    return 0;
}
