#pragma once

// The per-frame analysis evidence a map keeps, from which the grid can be decoded again
// without a new analysis. Every frame value is one byte; the byte arrays are stored as base64
// of gzip streams and keep the text they were read from, so an unchanged record is written
// back byte for byte.
//
// The codes: a byte b of beat or downbeat stands for the score
// zLo + b x (zHi - zLo) / 255 with [zLo, zHi] = logitRange; a byte b of an onset envelope for
// b x scale / 255.

#include "core/beatmap/curve.h"
#include "core/codec/binary_field.h"
#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora
{

/** What the analysis can make, by which a record's counts are tied to a real song: it writes 50
    frames a second and an onset value every 64 samples at 22050 Hz; evidence with frames or
    values may have at most twice those rates, and a song of at most twelve hours. */
inline constexpr double evidence_most_frames_per_second = 100.0;
inline constexpr std::int64_t evidence_most_sample_rate_hz = 192000;
inline constexpr double evidence_most_onset_values_per_second = 2.0 * 22050.0 / 64.0;
inline constexpr double evidence_longest_song_seconds = 12.0 * 3600.0;

/** One onset envelope: one byte a value, and the value byte 255 stands for. */
struct ScaledBytes
{
    double scale = 0.0;  ///< the envelope value of byte 255; 0.0 when the envelope is silent
    BinaryField data;    ///< one byte a value
    KeptMembers extras;  ///< members the reader did not consume

    /** "scale" (number with a fraction), "data" (binary text), then extras. */
    [[nodiscard]] Json to_json() const;
};

/** The onset envelopes: n values, hop / sampleRate seconds apart. */
struct OnsetEvidence
{
    std::int64_t hop = 0;        ///< samples between two values; 64 from the analysis
    std::int64_t sampleRate = 0; ///< Hz of the audio the envelopes came from; 22050 from the analysis
    std::int64_t n = 0;          ///< the number of values: the length of full and of low
    ScaledBytes full;            ///< the song's onset envelope
    ScaledBytes low;             ///< the onset envelope of its low band
    KeptMembers extras;          ///< members the reader did not consume

    /** "hop", "sampleRate", "n" (whole numbers), "full", "low", then extras. */
    [[nodiscard]] Json to_json() const;
};

/** The decoder's evidence: scores of nFrames frames at fps, and the onset envelopes. The
    default record stands for a map that was never decoded. */
struct Evidence
{
    double fps = 0.0;                 ///< frames a second of beat and downbeat; 50.0 from the analysis
    std::int64_t nFrames = 0;         ///< the length of beat and of downbeat
    std::vector<double> logitRange;   ///< [zLo, zHi], the range the scores were quantised over
    BinaryField beat;                 ///< one byte a frame: the beat score
    BinaryField downbeat;             ///< one byte a frame: the downbeat score
    OnsetEvidence onset;              ///< the onset envelopes
    Curve novelty;                    ///< empty from the analysis; kept as read
    std::int64_t dominantMeter = 4;   ///< beats a bar that dominate the song
    std::vector<std::int64_t> meterSet; ///< meters the decoder may choose; 2 to 7 from the analysis
    KeptMembers extras;               ///< members the reader did not consume

    /** "fps", "nFrames", "logitRange", "beat", "downbeat", "onset", "novelty",
        "dominantMeter", "meterSet", then extras; nothing is left out, also when empty. */
    [[nodiscard]] Json to_json() const;
};

/** Reads an envelope object ("evidence.onset.full"): "scale" a number, "data" a binary text.
    @throws SchemaError */
[[nodiscard]] ScaledBytes scaled_bytes_from_json (Json value, std::string_view path);

/** Reads the onset object ("evidence.onset"). Because the decoder and find-similar divide by
    them and index the envelopes by them, it also refuses n below 0, envelopes whose length is
    not n, and, when there are values, a hop or sample rate that is not above 0.
    It refuses as well, when there are values, a sample rate above evidence_most_sample_rate_hz,
    a hop that gives more than evidence_most_onset_values_per_second, a song longer than
    evidence_longest_song_seconds and more values than a song of song_seconds has at the
    record's hop and sample rate (a few spare), and unpacks each envelope no further than n
    bytes.
    @throws SchemaError "<path>.hop: expected a hop above 0, found 0." and the like, or
    "<path>.full.data: expected 100 bytes, one a value, found 99." */
[[nodiscard]] OnsetEvidence onset_from_json (Json value, std::string_view path, double song_seconds);

/** Reads the document's "evidence" (path "evidence"). Beside kinds it refuses nFrames below 0,
    a beat or downbeat whose length is not nFrames and, when there are frames, an fps that is
    not above 0 or above evidence_most_frames_per_second, a song longer than
    evidence_longest_song_seconds, and more frames than a song of song_seconds (the map's source
    duration) has at fps, with a few spare; each array is unpacked no further than its count, so one far longer
    costs no more than a right one. The remaining judgements (logitRange, meters) are the rule
    checks'.
    @throws SchemaError "evidence.fps: expected a frame rate above 0, found 0.0." and the like,
    "evidence.beat: expected 1500 bytes, one a frame, found 1499." or "evidence.nFrames:
    expected at most 1604 frames for a song of 32.0 seconds (50.0 frames a second), found
    262144000." */
[[nodiscard]] Evidence evidence_from_json (Json value, std::string_view path, double song_seconds);

/** Refuses evidence its reader would not take back for a song of song_seconds (the same frame
    rate, hop, sample rate, length and song length rules) and kept members that are not UTF-8.
    @throws SchemaError "..., so the beat map cannot be written." */
void check_writable (const Evidence& evidence, std::string_view path, double song_seconds);

} // namespace velmora
