#include "core/export/midi_tempo_map.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_error.h"
#include "core/export/export_grid.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

namespace velmora
{

namespace
{
    constexpr std::int64_t ticks_per_quarter = 960;
    constexpr std::int64_t ticks_per_whole = 4 * ticks_per_quarter;
    constexpr std::int64_t most_ticks = 268435455;   // 2^28 - 1: the most four VLQ bytes hold
    constexpr std::int64_t most_beat_units = 255;    // a time signature's numerator is one byte
    constexpr double most_tempo_micros = 16777215.0; // three bytes

    constexpr std::uint8_t downbeat_key = 76;
    constexpr std::uint8_t downbeat_velocity = 112;
    constexpr std::uint8_t beat_key = 77;
    constexpr std::uint8_t beat_velocity = 80;

    std::string non_finite_text (double x)
    {
        return std::isnan (x) ? "nan" : (x > 0.0 ? "inf" : "-inf");
    }

    bool is_midi_denominator (std::int64_t den)
    {
        return den >= 1 && den <= 64 && std::has_single_bit (static_cast<std::uint64_t> (den));
    }

    void check_bar (const ExportBar& bar)
    {
        if (! is_midi_denominator (bar.den))
            throw ExportError ("Bar " + std::to_string (bar.number) + " has the denominator " + std::to_string (bar.den)
                               + ", which a MIDI file cannot hold.");
        if (bar.num > most_beat_units)
            throw ExportError ("Bar " + std::to_string (bar.number) + " has " + std::to_string (bar.num)
                               + " beat units; a MIDI file holds at most 255.");
    }

    /** The tempo of n microseconds per quarter note, whole, or the refusal naming the bar. */
    std::int64_t whole_tempo (double n, const ExportBar& bar)
    {
        if (n >= 0.5 && n < most_tempo_micros + 1.0)
        {
            const std::int64_t d = py_round (n);
            if (d >= 1 && d <= static_cast<std::int64_t> (most_tempo_micros))
                return d;
        }
        const std::string seconds = std::isfinite (n) ? py_fixed (round_even (n) / 1e6, 3) : non_finite_text (n);
        throw ExportError ((bar.kind == ExportBarKind::gap ? "The gap that is bar " : "Bar ") + std::to_string (bar.number)
                           + " needs a tempo of " + seconds
                           + " s per quarter note, which a MIDI file cannot hold (the limit is 16.777 s).");
    }

    /** A tick from a position rounded half to even and held to [low, high]. Clamping first
        gives the same tick for bounds that are whole numbers and keeps any position finite. */
    std::int64_t held_tick (double ticks, std::int64_t low, std::int64_t high)
    {
        if (std::isnan (ticks))
            return low;
        return py_round (std::clamp (ticks, static_cast<double> (low), static_cast<double> (high)));
    }

    MidiEvent note (std::int64_t tick, bool on, std::uint8_t key, std::uint8_t velocity)
    {
        return { tick, on ? 1 : 0, { static_cast<std::uint8_t> (on ? 0x99 : 0x89), key, on ? velocity : std::uint8_t { 0 } } };
    }

    /** One note per beat of a map bar, in order inside the bar, each at least one tick long. */
    void add_guide_notes (std::vector<MidiEvent>& guide, const ExportBar& bar, std::int64_t start_tick, std::int64_t unit_ticks)
    {
        const std::int64_t end_tick = start_tick + unit_ticks * bar.num;
        std::vector<std::int64_t> ticks;
        ticks.reserve (bar.beats.size());
        std::int64_t previous = start_tick;
        for (const ExportBeat& beat : bar.beats)
        {
            const double offset = bar.position_at (beat.time) * static_cast<double> (unit_ticks);
            const std::int64_t tick = held_tick (static_cast<double> (start_tick) + offset, previous, std::max (previous, end_tick - 1));
            ticks.push_back (tick);
            previous = tick;
        }
        for (std::size_t i = 0; i < bar.beats.size(); ++i)
        {
            const ExportBeat& beat = bar.beats[i];
            const bool downbeat = beat.at == 0;
            const std::int64_t tick = ticks[i];
            guide.push_back (note (tick, true, downbeat ? downbeat_key : beat_key, downbeat ? downbeat_velocity : beat_velocity));
            std::int64_t half = unit_ticks * beat.length / 2;
            if (half < 2)
                half = 1;
            const std::int64_t next = i + 1 < ticks.size() ? ticks[i + 1] : end_tick;
            guide.push_back (note (std::max (tick + 1, std::min (tick + half, next)), false, downbeat ? downbeat_key : beat_key, 0));
        }
    }
} // namespace

MidiBytes midi_file_bytes (const ExportGrid& grid, const std::vector<MidiMark>& marks)
{
    std::vector<MidiEvent> tempo_track { { 0, 0, midi_text_event (midi_track_name, "Velmora tempo map") } };
    std::vector<MidiEvent> guide_track { { 0, 0, midi_text_event (midi_track_name, "Velmora guide") } };
    std::vector<std::int64_t> bar_ticks;
    bar_ticks.reserve (grid.bars.size());

    std::int64_t t = 0;  // the current bar's start tick
    double written = 0.0; // seconds the file has reached at the current tick, tempo by tempo
    std::optional<ExportMeter> last_meter;
    std::optional<std::int64_t> last_tempo;
    for (const ExportBar& bar : grid.bars)
    {
        check_bar (bar);
        const std::int64_t u = ticks_per_whole / bar.den;
        bar_ticks.push_back (t);
        if (! last_meter || last_meter->num != bar.num || last_meter->den != bar.den)
        {
            tempo_track.push_back ({ t, 1, midi_time_signature_event (bar.num, bar.den) });
            last_meter = ExportMeter { bar.num, bar.den };
        }

        for (std::size_t i = 0; i < bar.tempos.size(); ++i)
        {
            const bool last = i + 1 == bar.tempos.size();
            const std::int64_t a = bar.tempos[i].at;
            const std::int64_t b = last ? bar.num : bar.tempos[i + 1].at;
            const double target = last ? bar.end : bar.time_at (static_cast<double> (b));
            const double quarters = static_cast<double> (b - a) * 4.0 / static_cast<double> (bar.den);
            // From the time still to cover, so the rounding of earlier tempos is made up for.
            const std::int64_t d = whole_tempo ((target - written) / quarters * 1e6, bar);
            if (! last_tempo || *last_tempo != d)
            {
                tempo_track.push_back ({ t + u * a, 2, midi_tempo_event (static_cast<std::uint32_t> (d)) });
                last_tempo = d;
            }
            written += static_cast<double> (d) * quarters / 1e6;
        }

        if (bar.kind == ExportBarKind::gap)
            tempo_track.push_back ({ t, 3, midi_text_event (midi_marker, "gap") });
        add_guide_notes (guide_track, bar, t, u);
        t += u * bar.num;
    }

    if (t > most_ticks)
        throw PlacementError ("The map ends " + py_fixed (grid.end / 3600.0, 1)
                                  + " hours after the start of the timeline, which is more than a MIDI file can hold at this tempo.",
                              "Move the song's item earlier in the project.");
    // The meter after a partial last bar is only a hint to the DAW: one that a time signature
    // cannot hold is left out rather than written as a wrong byte.
    const std::optional<ExportMeter>& after = grid.finalMeter;
    if (after && last_meter && (after->num != last_meter->num || after->den != last_meter->den) && after->num >= 1
        && after->num <= most_beat_units && is_midi_denominator (after->den))
        tempo_track.push_back ({ t, 1, midi_time_signature_event (after->num, after->den) });

    for (const MidiMark& mark : marks)
    {
        if (grid.bars.empty())
            break;
        const std::size_t k = grid.bar_index_at (mark.time);
        const ExportBar& bar = grid.bars[k];
        const double ticks = static_cast<double> (bar_ticks[k])
                             + static_cast<double> (ticks_per_whole / bar.den) * bar.position_at (std::max (0.0, mark.time));
        // A mark far beyond the song would need a tick no VLQ of four bytes holds; it stays at the last one.
        tempo_track.push_back ({ held_tick (ticks, 0, most_ticks), 3, midi_text_event (midi_marker, mark.name) });
    }

    MidiBytes file { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, static_cast<std::uint8_t> (ticks_per_quarter >> 8),
                     static_cast<std::uint8_t> (ticks_per_quarter & 0xFF) };
    const MidiBytes tempo_chunk = midi_track_chunk (std::move (tempo_track), t);
    const MidiBytes guide_chunk = midi_track_chunk (std::move (guide_track), t);
    file.insert (file.end(), tempo_chunk.begin(), tempo_chunk.end());
    file.insert (file.end(), guide_chunk.begin(), guide_chunk.end());
    return file;
}

MidiBytes write_midi_tempo_map (const BeatMap& map, const MidiOptions& options)
{
    const ExportGrid grid = export_grid (map, options.offset, 255);
    std::vector<MidiMark> marks;
    marks.reserve (map.sections.size() + (options.withMarkers ? map.cues.size() : 0));
    for (const Section& section : map.sections)
        marks.push_back ({ grid.offset + section.t, section.name });
    if (options.withMarkers)
        for (const Cue& cue : map.cues)
            marks.push_back ({ grid.offset + cue.t, cue.name });
    return midi_file_bytes (grid, marks);
}

} // namespace velmora
