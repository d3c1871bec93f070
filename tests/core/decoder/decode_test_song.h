#pragma once

// Synthetic songs for the decode driver's tests: evidence built beat by beat, and maps made
// from it the way a fresh analysis makes them.

#include "core/beatmap/beat_map.h"
#include "core/beatmap/constraint.h"
#include "core/beatmap/evidence.h"
#include "core/params/decoder_params.h"

#include <cstdint>
#include <vector>

namespace decode_test
{

/** One beat the song's evidence shows. */
struct SongBeat
{
    double t = 0.0;        ///< seconds
    int code = 240;        ///< top of the beat-code bump, 0 for no bump
    bool downbeat = false; ///< a downbeat bump as well
    bool onset = true;     ///< a full-band onset peak at the beat
};

/** The beats of a song, made section by section. */
struct Song
{
    double duration = 60.0;
    std::vector<SongBeat> beats;

    /** Beats every `beat` seconds from `from` up to (not including) `to`, a downbeat every
        `meter` beats from the first. */
    Song& steady (double from, double to, double beat, int meter);

    /** Every other beat in [from, to) (counted from the song's first beat) weak and without
        its onset, so the first pass of the decoder hears the stretch at half its tempo. */
    Song& weak_offbeats (double from, double to, int code = 110);

    /** The evidence: 50 frames a second over [-8, 8], five-frame bumps in the beat and
        downbeat codes, one-frame onset peaks at hop 64 of 22050 Hz. */
    [[nodiscard]] velmora::Evidence evidence() const;

    /** The true beat times. */
    [[nodiscard]] std::vector<double> times() const;
};

/** 120 beats a minute in 4/4 for 60 s, the beats from 20 s to 30 s heard at half tempo. */
[[nodiscard]] Song half_tempo_song();

/** As half_tempo_song, with a second half-tempo stretch from 40 s to 50 s. */
[[nodiscard]] Song two_stretch_song();

/** The built-in set a one-view analysis is decoded with ("stage-ab-4": regrid on, at most 8
    trials, recheck on). */
[[nodiscard]] const velmora::DecoderParams& full_params();

/** A map as a fresh decode leaves it, with a fixed identity: the evidence, the set stored in
    the engine (with "refined"), the decode of run_decoder (without meters given) applied. */
[[nodiscard]] velmora::BeatMap decoded_map (const velmora::Evidence& evidence, double duration,
                                            const std::vector<velmora::Constraint>& constraints = {},
                                            const velmora::DecoderParams& params = full_params());

/** A user constraint of the given kind with id and seq `id`. */
[[nodiscard]] velmora::Constraint user_constraint (const char* kind, std::int64_t id);

/** The nearest of the ascending times to x: its distance in seconds. */
[[nodiscard]] double distance_to_nearest (const std::vector<double>& times, double x);

} // namespace decode_test
