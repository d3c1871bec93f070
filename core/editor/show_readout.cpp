/*
 * Builds a readout in independent steps: place in the beat grid, tempo, section, then markers. The
 * beat found at the time decides the bar, and the bar's index leads to the map's bar for the
 * signature and the beat slots. Markers are handled as groups sharing one time, and a group just
 * reached stays the next one for a while before it becomes the last one. Nothing is kept between
 * calls, so each result depends on the arguments alone.
 */
#include "core/editor/show_readout.h"

#include "core/songview/song_view.h"

#include <algorithm>

namespace velmora
{

namespace
{
    constexpr double same_time = 1e-6;
    constexpr std::size_t most_slots = 24;
    constexpr double least_announced = 0.25; // seconds a passed marker still reads "now"

    // The markers directly after j at its time.
    std::uint64_t extra_of (const std::vector<EditorMarker>& markers, std::uint64_t j)
    {
        // Distance is measured from marker j, not from neighbour to neighbour, so a chain of close
        // markers can't stretch a group beyond 1e-6 s.
        std::uint64_t extra = 0;
        while (j + extra + 1 < markers.size() && markers[j + extra + 1].t - markers[j].t <= same_time)
            ++extra;
        return extra;
    }

    // The first marker of the run at one time that ends at index end.
    std::uint64_t group_start (const std::vector<EditorMarker>& markers, std::uint64_t end)
    {
        // The index end must be valid; both callers first check that at least one marker lies
        // before the position they look back from.
        std::uint64_t i = end;
        while (i > 0 && markers[end].t - markers[i - 1].t <= same_time)
            --i;
        return i;
    }

    void place_beat (ShowReadout& readout, const SongView& view, double t)
    {
        if (view.beats.empty() || view.bars.empty())
        {
            readout.place = ReadoutPlace::NoBeats;
            return;
        }
        const auto b = view.beat_at_or_before (t);
        if (! b)
        {
            readout.place = ReadoutPlace::BeforeFirstBeat;
            return;
        }
        // The bar follows from the beat, so in a gap the readout still names the bar that has
        // ended; place tells that case from being inside it.
        const std::uint64_t k = view.bar_of_beat (*b);
        const ViewBeat& beat = view.beats[*b];
        const ViewBar& bar = view.bars[k];
        readout.beat = *b;
        readout.bar = k;
        readout.barNumber = bar.number;
        readout.beatNumber = static_cast<std::int32_t> (beat.number);
        readout.downbeat = beat.downbeat;
        readout.sinceBeat = std::max (t - beat.t, 0.0);
        readout.beatLength = std::max (view.beat_end (*b) - beat.t, 0.0);
        if (t < bar.end)
            readout.place = ReadoutPlace::InBar;
        else
            readout.place = k + 1 < view.bars.size() ? ReadoutPlace::BetweenBars : ReadoutPlace::AfterLastBar;
        // The view's bar index is used for the map's bars too. Without a map bar, num and den stay
        // 0 and the meter text stays empty.
        if (view.map && k < view.map->bars->size())
        {
            const Bar& map_bar = (*view.map->bars)[k];
            readout.num = map_bar.num;
            readout.den = map_bar.den;
            readout.meterText = meter_text (map_bar);
        }
        readout.pattern = beat_pattern (view, k);
    }

    void place_markers (ShowReadout& readout, const SongView& view, const std::vector<EditorMarker>& markers, double t, double rate)
    {
        // Only seconds are scaled: 10 song seconds at rate 2 become 5, while the bars and beats of
        // the countdown stay as they are.
        const double r = rate > 0.0 ? 1.0 / rate : 1.0;
        const auto countdown = [&] (std::uint64_t j) {
            Countdown c = bars_and_beats_between (view, t, markers[j].t);
            c.seconds *= r;
            return c;
        };
        const std::uint64_t count = markers.size();
        // Index of the first marker later than t + 1e-6; the markers before it count as reached.
        const auto n = static_cast<std::uint64_t> (
            std::upper_bound (markers.begin(), markers.end(), t + same_time, [] (double x, const EditorMarker& m) { return x < m.t; })
            - markers.begin());

        // The last group is searched for just before this index. It moves back to the announced
        // group's start below, so that one group isn't both next and last.
        std::uint64_t reference = n;
        bool announced = false;
        if (n > 0)
        {
            const std::uint64_t i = group_start (markers, n - 1);
            const double h = markers[i].t;
            double until = h + least_announced;
            // A reached marker reads "now" until the end of the beat near it, but for no less than
            // 0.25 s. On a beat from 10.0 to 10.5 it holds until 10.5; on one ending at 10.2,
            // until 10.25.
            if (const auto near = view.beat_near (h))
                until = std::max (until, view.beat_end (near->beat));
            if (t < until)
            {
                announced = true;
                readout.next = MarkerGroup { i, extra_of (markers, i) };
                readout.toNext = countdown (i);
                readout.toNext.now = true;
                if (n < count)
                {
                    readout.following = MarkerGroup { n, extra_of (markers, n) };
                    readout.toFollowing = countdown (n);
                }
                reference = i;
            }
        }
        if (! announced && n < count)
        {
            readout.next = MarkerGroup { n, extra_of (markers, n) };
            readout.toNext = countdown (n);
            // Steps over the whole next group: with n = 3 and one extra marker, the following
            // group starts at 5.
            const std::uint64_t j = n + readout.next->extra + 1;
            if (j < count)
            {
                readout.following = MarkerGroup { j, extra_of (markers, j) };
                readout.toFollowing = countdown (j);
            }
        }
        if (reference > 0)
        {
            // The group ends at reference - 1, so with reference 5 and a start at 3 there is one
            // extra marker.
            const std::uint64_t j = group_start (markers, reference - 1);
            readout.last = MarkerGroup { j, reference - j - 1 };
        }
    }
} // namespace

std::string meter_text (const Bar& bar)
{
    return std::to_string (bar.num) + "/" + std::to_string (bar.den);
}

std::vector<BeatSlot> plain_beat_pattern (const ViewBar& bar)
{
    std::vector<BeatSlot> slots;
    for (std::uint64_t i = 0; i < bar.beatCount && i < most_slots; ++i)
        slots.push_back ({ static_cast<std::int32_t> (i), true });
    return slots;
}

std::vector<BeatSlot> beat_pattern (const SongView& view, std::uint64_t k)
{
    if (k >= view.bars.size())
        return {};
    const ViewBar& bar = view.bars[k];
    if (! view.map || k >= view.map->bars->size())
        return plain_beat_pattern (bar);
    const Bar& map_bar = (*view.map->bars)[k];
    // Slots carry beat indices of the view's bar, so a map bar with another number of beats can't
    // be used.
    if (bar.beatCount != map_bar.beatLengths.size() || map_bar.num <= 0)
        return plain_beat_pattern (bar);

    const auto& lengths = map_bar.beatLengths;
    std::vector<BeatSlot> slots;
    if (std::all_of (lengths.begin(), lengths.end(), [] (std::int64_t l) { return l == 1; }))
    {
        // With beats one unit long, the bar gets a slot for each unit of its meter, and more if it
        // holds more beats than that.
        const auto s = static_cast<std::uint64_t> (std::max (map_bar.num, static_cast<std::int64_t> (bar.beatCount)));
        if (s > most_slots)
            return plain_beat_pattern (bar);
        // A one-beat pickup in 4/4 has offset 3 and gives the beats -1, -1, -1, 0. Other short
        // bars keep their beats in front and leave the empty slots at the end.
        const std::uint64_t offset = bar.pickup ? s - bar.beatCount : 0;
        for (std::uint64_t i = 0; i < s; ++i)
        {
            const bool has_beat = i >= offset && i < offset + bar.beatCount;
            slots.push_back ({ has_beat ? static_cast<std::int32_t> (i - offset) : -1, ! map_bar.grouping });
        }
        if (map_bar.grouping)
        {
            // A grouping of 2, 2, 3 makes slots 0, 2 and 4 strong. Sizes below 1 count as 1, since
            // a negative one would turn into a huge unsigned step.
            std::uint64_t start = 0;
            for (const std::int64_t size : *map_bar.grouping)
            {
                if (start >= s)
                    break;
                slots[start].strong = true;
                start += static_cast<std::uint64_t> (std::max (size, std::int64_t { 1 }));
            }
        }
        return slots;
    }
    // Longer beats take several slots, strong at their start: lengths 2, 2, 3 give the beats 0, 0,
    // 1, 1, 2, 2, 2.
    for (std::size_t i = 0; i < lengths.size(); ++i)
    {
        const auto size = static_cast<std::uint64_t> (std::max (lengths[i], std::int64_t { 1 }));
        if (slots.size() + size > most_slots)
            return plain_beat_pattern (bar);
        for (std::uint64_t j = 0; j < size; ++j)
            slots.push_back ({ static_cast<std::int32_t> (i), j == 0 });
    }
    return slots;
}

ShowReadout show_readout (const SongView& view, const std::vector<EditorMarker>& markers, const std::vector<EditorSection>& sections,
                          double t, double rate)
{
    ShowReadout readout;
    readout.t = t;
    if (view.durationSec > 0.0)
        readout.progress = std::clamp (t / view.durationSec, 0.0, 1.0);
    place_beat (readout, view, t);

    for (const ViewTempo& tempo : view.tempo)
        if (tempo.t0 - same_time <= t && t < tempo.t1)
        {
            readout.bpm = tempo.bpm;
            break;
        }
    // There is no break, so where sections overlap the last match in the list wins.
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].start <= t + same_time && t < sections[i].end)
            readout.section = i;
    place_markers (readout, view, markers, t, rate);
    return readout;
}

} // namespace velmora
