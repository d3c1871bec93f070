#pragma once

// What the full-screen show view tells a performer about one time of the song: bar and beat,
// signature, tempo, section, the markers coming and just passed with their countdowns, and the
// beat slots its light pulses through. Made afresh for every repaint from immutable snapshots.

#include "core/editor/countdown.h"
#include "core/editor/editor_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

struct Bar;
struct SongView;
struct ViewBar;

/** Where a time lies. */
enum class ReadoutPlace : std::uint32_t
{
    NoBeats = 0,         ///< the song view has no beats or no bars
    BeforeFirstBeat = 1,
    InBar = 2,
    BetweenBars = 3,     ///< after its bar's end while more bars follow: a gap in the grid
    AfterLastBar = 4,
};

/** One slot of a bar's beat pattern. */
struct BeatSlot
{
    std::int32_t beat = -1; ///< the beat's index within the bar; -1 for a slot without one
    bool strong = false;

    friend bool operator== (const BeatSlot&, const BeatSlot&) = default;
};

/** A marker and how many more follow it at the same time (within 1e-6 s). */
struct MarkerGroup
{
    std::uint64_t index = 0; ///< in the marker list
    std::uint64_t extra = 0;
};

struct ShowReadout
{
    double t = 0.0; ///< song seconds
    ReadoutPlace place = ReadoutPlace::NoBeats;
    std::optional<std::uint64_t> beat; ///< the song view's beat at or before t
    std::optional<std::uint64_t> bar;  ///< the bar holding that beat
    std::int64_t barNumber = 0;
    std::int32_t beatNumber = 0;
    bool downbeat = false;
    std::int64_t num = 0;
    std::int64_t den = 0;
    std::string meterText;
    std::vector<BeatSlot> pattern;
    std::optional<double> bpm;
    double sinceBeat = 0.0;  ///< seconds, at least 0
    double beatLength = 0.0; ///< seconds, at least 0
    std::optional<std::uint64_t> section;
    std::optional<MarkerGroup> next;      ///< the next marker, or the one still announced
    std::optional<MarkerGroup> following; ///< the one after it
    std::optional<MarkerGroup> last;      ///< the one before it
    Countdown toNext;
    Countdown toFollowing;
    double progress = 0.0; ///< t over the song's length, 0 to 1
};

/** "7/8": the bar's num and den. */
[[nodiscard]] std::string meter_text (const Bar& bar);

/** The slots of the view's bar k, at most 24: from the map's bar (beat lengths, a pickup's
    beats at the end, its grouping's starts strong) when it fits the view's bar, else plain. */
[[nodiscard]] std::vector<BeatSlot> beat_pattern (const SongView& view, std::uint64_t k);

/** One strong slot per beat of the bar, at most 24. */
[[nodiscard]] std::vector<BeatSlot> plain_beat_pattern (const ViewBar& bar);

/** The readout at song time t. markers are the editor's marker list in time order, sections
    its sections in order; rate is the playback speed (not above 0 counts as 1), which divides
    the countdowns' seconds. */
[[nodiscard]] ShowReadout show_readout (const SongView& view, const std::vector<EditorMarker>& markers,
                                        const std::vector<EditorSection>& sections, double t, double rate);

} // namespace velmora
