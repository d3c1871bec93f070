#pragma once

// Test support: the densest map a user's long song gives, against which the bounds on a map's
// size are set (bench_state_bombs prints what it needs of them), and the hostile documents that
// read as valid maps but carry members no map needs.

#include "core/beatmap/beat_map.h"
#include "core/codec/base64.h"
#include "core/codec/gzip.h"
#include "core/json/json.h"
#include "core/json/read_budget.h"
#include "tests/core/codec/gzip_test_support.h"
#include "tests/support/map_builder.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::test
{

/** A dense song of song_seconds (whole minutes): 200 beats a minute in 4/4, sixteenth hi-hats,
    kick, snare and bass on every beat, a marker every two bars with a note on every third, a
    section every minute, and evidence as the analysis leaves it; the map passes every rule. */
inline BeatMap dense_map (double song_seconds)
{
    const double beat_seconds = 0.3;
    const auto bar_count = static_cast<std::size_t> (song_seconds / (4 * beat_seconds));
    // From the first beat at 0.5 s to one beat past the last.
    auto map = build_map (std::vector<BarSpec> (bar_count), 0.5, beat_seconds, 0.5 + song_seconds);
    make_writable (map);
    auto tempo = *map.tempo;
    TempoSegment segment;
    segment.t0 = map.beats->front().t;
    segment.t1 = map.source.durationSec;
    segment.q = beat_seconds;
    segment.bpm = 60.0 / beat_seconds;
    tempo.segments.push_back (segment);
    map.tempo = std::make_shared<const Tempo> (std::move (tempo));

    std::vector<double> beats;
    std::vector<double> sixteenths;
    for (const auto& beat : *map.beats)
    {
        beats.push_back (beat.t);
        for (int k = 0; k < 4; ++k)
            sixteenths.push_back (beat.t + k * beat_seconds / 4);
    }
    map.lanes = std::make_shared<const Lanes> (
        hit_lanes ({ { "kick", beats }, { "snare", beats }, { "hihat", sixteenths }, { "bass", beats } }, 0.61803));

    for (std::size_t bar = 0; bar < bar_count; bar += 2)
    {
        const auto id = static_cast<std::int64_t> (map.cues.size() + 1);
        auto c = cue (id, (*map.beats)[4 * bar].t, "Verse " + std::to_string (id), "#3fa7d6");
        c.pos = GridPosition { static_cast<std::int64_t> (bar + 1), 1, 0.0, {} };
        if (id % 3 == 0)
            c.set_note ("check the fill before the chorus here");
        map.cues.push_back (std::move (c));
    }
    // 200 beats, 50 bars, a minute.
    for (std::size_t minute = 0; 200 * minute < map.beats->size(); ++minute)
    {
        auto s = section (static_cast<std::int64_t> (minute + 1), (*map.beats)[200 * minute].t, minute % 2 == 0 ? "Verse" : "Chorus");
        s.barId = static_cast<std::int64_t> (50 * minute + 1);
        s.onGrid = true;
        map.sections.push_back (std::move (s));
    }

    // Evidence as the analysis leaves it: a frame at both ends of the song, 50 frames a second
    // and an onset value every 64 samples at 22050 Hz.
    Evidence evidence;
    evidence.fps = 50.0;
    evidence.nFrames = static_cast<std::int64_t> (song_seconds * evidence.fps) + 1;
    evidence.logitRange = { -8.0, 8.0 };
    evidence.beat.bytes.assign (static_cast<std::size_t> (evidence.nFrames), 17);
    evidence.downbeat.bytes.assign (static_cast<std::size_t> (evidence.nFrames), 3);
    evidence.onset.hop = 64;
    evidence.onset.sampleRate = 22050;
    evidence.onset.n = static_cast<std::int64_t> (song_seconds * 22050.0) / 64 + 1;
    evidence.onset.full.scale = 0.5;
    evidence.onset.full.data.bytes.assign (static_cast<std::size_t> (evidence.onset.n), 40);
    evidence.onset.low.scale = 0.25;
    evidence.onset.low.data.bytes.assign (static_cast<std::size_t> (evidence.onset.n), 20);
    evidence.dominantMeter = 4;
    evidence.meterSet = { 2, 3, 4, 5, 6, 7 };
    map.evidence = std::make_shared<const Evidence> (std::move (evidence));
    map.source.path = "/music/three hours.wav";
    map.raise_next_ids();
    return map;
}

/** The densest map a user's long song gives, against which the bounds are set. */
inline BeatMap dense_three_hour_map()
{
    return dense_map (3.0 * 3600.0);
}

/** The dense map of the longest song a map's evidence admits: twelve hours. */
inline BeatMap dense_longest_map()
{
    // dense_map's song lasts half a second past its beats.
    return dense_map (evidence_longest_song_seconds - 0.5);
}

/** Every JSON value of a tree: each scalar, list and object (member names not counted), as the
    reader's bound counts them. */
inline std::uint64_t value_count (const Json& value)
{
    std::uint64_t n = 1;
    if (value.kind() == Json::Kind::list)
        for (const auto& item : value.as_list())
            n += value_count (item);
    if (value.kind() == Json::Kind::object)
        for (const auto& [key, member] : value.as_object())
            n += value_count (member);
    return n;
}

/** The most that reading text charges a budget at any one time: its JSON tree alone. */
inline std::uint64_t tree_charge (std::string_view text)
{
    ReadBudget budget (std::uint64_t (1) << 40);
    (void) Json::parse (text, 65, budget);
    return budget.peak();
}

/** The most zeros a list may hold within left bytes of a budget, a power of two, since a list's
    storage doubles as it grows; a few KB are left for the member that holds it. */
inline std::size_t zeros_within (std::uint64_t left)
{
    std::size_t n = 1;
    while (heap_bytes (2 * n * sizeof (Json)) + 4096 < left)
        n *= 2;
    return n;
}

//==============================================================================
// Hostile members, as JSON text: each reads as valid JSON, and a map's reader keeps it.

/** A list of n zeros: n + 1 values in 2n + 1 bytes. */
inline std::string zeros_text (std::size_t n)
{
    std::string text = "[";
    text.reserve (2 * n + 2);
    for (std::size_t i = 0; i < n; ++i)
        text += i == 0 ? "0" : ",0";
    return text + "]";
}

/** n lists of depth lists each, the innermost holding one zero: n * (depth + 1) + 1 values. */
inline std::string nested_text (std::size_t n, std::size_t depth)
{
    const std::string one = std::string (depth, '[') + "0" + std::string (depth, ']');
    std::string text = "[";
    text.reserve (n * (one.size() + 1) + 2);
    for (std::size_t i = 0; i < n; ++i)
        text += (i == 0 ? "" : ",") + one;
    return text + "]";
}

/** An object of n members named "k0", "k1" ..., each 0: n + 1 values. */
inline std::string keys_text (std::size_t n)
{
    std::string text = "{";
    for (std::size_t i = 0; i < n; ++i)
        text += (i == 0 ? "\"k" : ",\"k") + std::to_string (i) + "\":0";
    return text + "}";
}

/** A list of n whole numbers of digits digits each (held as their digits): n + 1 values. */
inline std::string long_numbers_text (std::size_t n, std::size_t digits)
{
    const std::string one = "1" + std::string (digits - 1, '0');
    std::string text = "[";
    text.reserve (n * (one.size() + 1) + 2);
    for (std::size_t i = 0; i < n; ++i)
        text += (i == 0 ? "" : ",") + one;
    return text + "]";
}

/** A name of width characters told apart by k: "n" and k in decimal, zero-padded. */
inline std::string padded_name (std::size_t k, std::size_t width)
{
    auto digits = std::to_string (k);
    return "n" + std::string (width > digits.size() + 1 ? width - digits.size() - 1 : 0, '0') + digits;
}

/** A list of objects objects, each holding the same names names of width characters, each 0:
    names are distinct only within an object, so the text packs well. */
inline std::string repeated_names_text (std::size_t objects, std::size_t names, std::size_t width)
{
    std::string one = "{";
    for (std::size_t k = 0; k < names; ++k)
        one += (k == 0 ? "\"" : ",\"") + padded_name (k, width) + "\":0";
    one += "}";
    std::string text = "[";
    text.reserve (objects * (one.size() + 1) + 2);
    for (std::size_t i = 0; i < objects; ++i)
        text += (i == 0 ? "" : ",") + one;
    return text + "]";
}

/** How many objects of repeated_names_text (1024 names of 16 characters) take a tree past
    bytes. */
inline std::size_t names_objects_past (std::uint64_t bytes)
{
    ReadBudget budget (std::uint64_t (1) << 40);
    (void) Json::parse (repeated_names_text (1, 1024, 16), 65, budget);
    return static_cast<std::size_t> (bytes / budget.spent()) + 1;
}

/** One object of n distinct names of width characters, each 0. */
inline std::string unique_names_text (std::size_t n, std::size_t width)
{
    std::string text = "{";
    text.reserve (n * (width + 5) + 2);
    for (std::size_t k = 0; k < n; ++k)
        text += (k == 0 ? "\"" : ",\"") + padded_name (k, width) + "\":0";
    return text + "}";
}

/** The compact text of an object with n more members of distinct names of width characters,
    each 0, at its end. */
inline std::string with_members (std::string object_text, std::size_t n, std::size_t width)
{
    object_text.pop_back(); // the closing brace
    object_text.reserve (object_text.size() + n * (width + 5) + 2);
    for (std::size_t k = 0; k < n; ++k)
        object_text += (object_text.size() > 1 ? ",\"" : "\"") + padded_name (k, width) + "\":0";
    return object_text + "}";
}

/** The compact text of an object with "key": member (JSON text) appended as its last member. */
inline std::string with_member (std::string object_text, std::string_view key, std::string_view member)
{
    object_text.pop_back(); // the closing brace
    if (object_text.size() > 1)
        object_text += ",";
    object_text += "\"" + std::string (key) + "\":" + std::string (member) + "}";
    return object_text;
}

/** The text of a binary field holding count zero bytes, packed small however long it is. */
inline std::string zero_bytes_field (std::size_t count)
{
    if (count == 0)
        return base64_encode (encode_binary ({}));
    const std::vector<std::uint8_t> mebibyte (std::min<std::size_t> (count, std::size_t (1) << 20), 0);
    std::vector<std::uint8_t> stream;
    for (std::size_t left = count; left > 0;)
    {
        const std::size_t piece = std::min (left, mebibyte.size());
        const auto repeats = left / piece;
        const std::vector<std::uint8_t> bytes (mebibyte.begin(), mebibyte.begin() + static_cast<std::ptrdiff_t> (piece));
        const auto member = codec_test::gzip_member (codec_test::plain_header, codec_test::deflate_repeated (bytes, repeats, 9));
        stream.insert (stream.end(), member.begin(), member.end());
        left -= repeats * piece;
    }
    return base64_encode (stream);
}

} // namespace velmora::test
