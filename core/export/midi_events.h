#pragma once

// The pieces of a Standard MIDI File that the tempo map is made of: variable-length
// quantities, meta events, note events and track chunks. Numbers are big-endian.

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora
{

using MidiBytes = std::vector<std::uint8_t>;

/** One event of a track, without its delta time. Events sort by tick, then order, then the
    order they were made in. */
struct MidiEvent
{
    std::int64_t tick = 0;
    std::int32_t order = 0; ///< 0 track name, note off; 1 time signature, note on; 2 tempo; 3 marker
    MidiBytes bytes;
};

/** Meta event types used here. */
inline constexpr std::uint8_t midi_track_name = 0x03;
inline constexpr std::uint8_t midi_marker = 0x06;

/** The value as a variable-length quantity: 7 bits a byte, most significant group first, the
    top bit set on all bytes but the last (0 is one byte 0x00, 0x0FFFFFFF is FF FF FF 7F). */
[[nodiscard]] MidiBytes midi_vlq (std::uint64_t value);

/** 0xFF, the type, the data's length as a variable-length quantity, the data. */
[[nodiscard]] MidiBytes midi_meta_event (std::uint8_t type, const MidiBytes& data);

/** A tempo of 1 to 16777215 microseconds per quarter note: FF 51 03 and three bytes. */
[[nodiscard]] MidiBytes midi_tempo_event (std::uint32_t microseconds_per_quarter);

/** A text meta event (track name, marker) holding the text's bytes as they are. */
[[nodiscard]] MidiBytes midi_text_event (std::uint8_t type, std::string_view text);

/** FF 58 04, the numerator (1 to 255), log2 of the denominator (a power of two, 1 to 64),
    96 / denominator MIDI clocks per click, 8 thirty-seconds per quarter note. */
[[nodiscard]] MidiBytes midi_time_signature_event (std::int64_t numerator, std::int64_t denominator);

/** "MTrk", the length, then the events sorted (stably) by tick and order, each after its delta
    time, and last the end of track at the later of end_tick and the last event's tick. Ticks
    must not be negative. */
[[nodiscard]] MidiBytes midi_track_chunk (std::vector<MidiEvent> events, std::int64_t end_tick);

} // namespace velmora
