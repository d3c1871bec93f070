/*
 * Builds a MIDI track's bytes from the inside out: numbers become variable-length quantities,
 * payloads become meta events, and finished events become a track chunk. The tempo, text and time
 * signature functions prepare a payload and leave the framing to midi_meta_event. Value ranges are
 * preconditions held by assert, so callers settle them beforehand.
 */
#include "core/export/midi_events.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace velmora
{

namespace
{
    void append (MidiBytes& out, const MidiBytes& more)
    {
        out.insert (out.end(), more.begin(), more.end());
    }

    void append_u32 (MidiBytes& out, std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back (static_cast<std::uint8_t> (value >> shift));
    }
} // namespace

MidiBytes midi_vlq (std::uint64_t value)
{
    // Groups are collected lowest first and then reversed, so the one without the top bit ends up
    // last: 960 gives 0x40, then 0x87, and returns 87 40.
    MidiBytes groups { static_cast<std::uint8_t> (value & 0x7F) };
    while ((value >>= 7) != 0)
        groups.push_back (static_cast<std::uint8_t> (0x80 | (value & 0x7F)));
    std::reverse (groups.begin(), groups.end());
    return groups;
}

MidiBytes midi_meta_event (std::uint8_t type, const MidiBytes& data)
{
    MidiBytes out { 0xFF, type };
    append (out, midi_vlq (data.size()));
    append (out, data);
    return out;
}

MidiBytes midi_tempo_event (std::uint32_t microseconds_per_quarter)
{
    assert (microseconds_per_quarter >= 1 && microseconds_per_quarter <= 0xFFFFFF);
    return midi_meta_event (0x51, { static_cast<std::uint8_t> (microseconds_per_quarter >> 16),
                                    static_cast<std::uint8_t> (microseconds_per_quarter >> 8),
                                    static_cast<std::uint8_t> (microseconds_per_quarter) });
}

MidiBytes midi_text_event (std::uint8_t type, std::string_view text)
{
    return midi_meta_event (type, MidiBytes (text.begin(), text.end()));
}

MidiBytes midi_time_signature_event (std::int64_t numerator, std::int64_t denominator)
{
    // The callers refuse other denominators; a numerator of 0 only comes with a bar of no
    // length, which its tempo then refuses.
    assert (numerator >= 0 && numerator <= 255);
    assert (denominator >= 1 && denominator <= 64 && std::has_single_bit (static_cast<std::uint64_t> (denominator)));
    // A power of two has one set bit, so its trailing zeros are its log2: 8 gives 3.
    const auto log2 = std::countr_zero (static_cast<std::uint64_t> (denominator));
    return midi_meta_event (0x58, { static_cast<std::uint8_t> (numerator), static_cast<std::uint8_t> (log2),
                                    static_cast<std::uint8_t> (96 / denominator), 8 });
}

MidiBytes midi_track_chunk (std::vector<MidiEvent> events, std::int64_t end_tick)
{
    // At equal ticks a note off (0) goes ahead of a note on (1), so a repeated key is not cut off
    // as it starts.
    std::stable_sort (events.begin(), events.end(),
                      [] (const MidiEvent& a, const MidiEvent& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    MidiBytes body;
    std::int64_t previous = 0;
    for (const MidiEvent& event : events)
    {
        assert (event.tick >= previous);
        append (body, midi_vlq (static_cast<std::uint64_t> (event.tick - previous)));
        append (body, event.bytes);
        previous = event.tick;
    }
    // The later tick keeps the unsigned delta from wrapping: a last event at 3840 and an end_tick
    // of 3800 give 0.
    append (body, midi_vlq (static_cast<std::uint64_t> (std::max (end_tick, previous) - previous)));
    append (body, { 0xFF, 0x2F, 0x00 });

    MidiBytes chunk { 'M', 'T', 'r', 'k' };
    append_u32 (chunk, static_cast<std::uint32_t> (body.size()));
    append (chunk, body);
    return chunk;
}

} // namespace velmora
