/*
 * Holds JSON texts for the record tests to parse, rewrite and alter, with two helpers that change
 * one top-level member of a freshly parsed text. The constants are shared and stay as they are,
 * since each helper edits and returns its own value. Longer texts are adjacent literals that the
 * language joins into one string. A change to a member or its order here also changes what the
 * tests expect of the writers.
 */
#pragma once

// Test support: a well-formed object of each record, in its written key order, and small
// edits of them.

#include "core/json/json.h"
#include "tests/core/document/refusal_text.h"

#include <string>
#include <string_view>

namespace beatmap_test
{

inline constexpr const char* beat_text =
    R"({"id": 1, "t": 0.5, "tModel": 0.49, "conf": 0.9, "src": "model", "locked": false, "flags": ["snapped"]})";
// Carries both members a bar may lack, grouping and alt. The figures agree with each other: three
// beat lengths for a beatCount of 3, adding up to 2 + 2 + 3 = 7, which is num.
inline constexpr const char* bar_text =
    R"({"id": 1, "startBeatId": 1, "beatCount": 3, "num": 7, "den": 8, "beatLengths": [2, 2, 3], "grouping": [2, 2, 3], )"
    R"("subdiv": "binary", "partial": "none", "conf": 0.8, "meterSrc": "model", "sigConf": "high", "flags": ["regridded"], )"
    R"("alt": {"t0": 0.0, "t1": 2.0, "bars": [{"t": 0.0, "beatCount": 4}], "deltaScore": 0.5, "beats": [0.0, 0.5]}})";
// The alt of bar_text without its beats, complete enough to be read as an alt by itself.
inline constexpr const char* alt_text = R"({"t0": 0.0, "t1": 2.0, "bars": [{"t": 0.0, "beatCount": 4}], "deltaScore": 0.5})";
// The second segment starts at 2.0, where the first one ends. Each bpm is 60 / q, so 60 / 0.5 =
// 120.
inline constexpr const char* tempo_text =
    R"({"mode": "follow", "modeSrc": "auto", "segments": [)"
    R"({"t0": 0.0, "t1": 2.0, "q": 0.5, "bpm": 120.0, "steady": false, "fixed": false}, )"
    R"({"t0": 2.0, "t1": 4.0, "q": 0.5, "bpm": 120.0, "steady": true, "fixed": false}]})";
inline constexpr const char* segment_text = R"({"t0": 0.0, "t1": 2.0, "q": 0.5, "bpm": 120.0, "steady": false, "fixed": false})";
inline constexpr const char* pin_beat_text = R"({"id": 1, "kind": "PinBeat", "origin": "user", "seq": 1, "status": "ok", "t": 1.5})";
inline constexpr const char* force_meter_text =
    R"({"id": 2, "kind": "ForceMeter", "origin": "user", "seq": 2, "status": "ok", "t0": 0.0, "t1": 8.0, "num": 7, "den": 8, )"
    R"("beatLengths": [2, 2, 3], "grouping": [2, 2, 3], "subdiv": "binary"})";
// The one constraint sample with the engine origin, which is what allows it to carry a step.
inline constexpr const char* tempo_range_text =
    R"({"id": 3, "kind": "TempoRange", "origin": "engine", "seq": 3, "status": "ok", "t0": 0.0, "t1": 8.0, "pMin": 0.4, )"
    R"("pMax": 0.6, "meters": [3, 4], "step": "relevel"})";
inline constexpr const char* lock_text =
    R"({"id": 4, "kind": "Lock", "origin": "user", "seq": 4, "status": "ok", "t0": 0.0, "t1": 2.0, "beats": [0.0, 0.5], )"
    R"("bars": [{"t": 0.0, "num": 4, "den": 4, "beatLengths": [1, 1, 1, 1], "subdiv": "binary", "partial": "pickup"}]})";
inline constexpr const char* tempo_fix_text =
    R"({"id": 5, "kind": "TempoFix", "origin": "user", "seq": 5, "status": "relaxed", "t0": 0.0, "t1": 2.0, "q": 0.5})";
inline constexpr const char* doc_text =
    R"({"docId": "0b9c6e8e-4a43-4b8e-9d3e-1f2a3b4c5d6e", "revisionId": "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f", )"
    R"("modified": "2026-12-21T19:22:06Z", "appVersion": "0.0.1"})";
// One hash is null and the other is set, so a single sample covers both states.
inline constexpr const char* source_text =
    R"({"path": "/music/song.wav", "fileSha256": null, "pcmSha256": "ab", "durationSec": 200.5, "sampleRate": 44100, )"
    R"("channels": 2, "decoder": "libsndfile-1.2.0", "decoderOffsetSamples": 0, "timingVerified": true, "projectOffsetSec": 0.0})";
inline constexpr const char* engine_text =
    R"({"name": "libvelmora", "version": "0.0.1", "modelId": "m1", "modelSha256": null, "frontendVer": "f3", )"
    R"("featuresVer": "ft5", "paramsId": "stage-ab-4", "params": {"schema": "p", "delta_c": 0.035}})";
inline constexpr const char* position_text = R"({"barId": 3, "beat": 2, "frac": 0.25})";

/** The sample with the member key set to the value (replaced in place, or appended). */
inline velmora::Json with (std::string_view sample, std::string key, std::string_view value_text)
{
    // The replacement is parsed as JSON too, so a string needs its own quotes inside value_text,
    // and 2 and 2.0 stay different numbers.
    velmora::Json value = document_test::parse (sample);
    value.set (std::move (key), document_test::parse (value_text));
    return value;
}

/** The sample without the member key. */
inline velmora::Json without (std::string_view sample, std::string_view key)
{
    velmora::Json value = document_test::parse (sample);
    value.erase (key);
    return value;
}

} // namespace beatmap_test
