/*
 * Builds songs as plain lists of beats, renders them into byte-coded evidence, and decodes that
 * evidence into a map. A song is filled first by steady, which appends beats, and then altered by
 * weak_offbeats, which edits only beats already in the list, so the calls must come in that order.
 * evidence() reads the finished list and leaves it unchanged, and decoded_map runs the decoder on
 * such evidence with a fixed identity.
 */
#include "decode_test_song.h"

#include "core/decoder/decode_driver.h"
#include "core/decoder/redecode.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace decode_test
{
namespace
{
constexpr double fps = 50.0;
constexpr std::int64_t onset_hop = 64;
constexpr std::int64_t onset_rate = 22050;

// Rounds to the nearest onset point: 0.5 s x 22050 / 64 = 172.27, so point 172.
std::int64_t onset_frame (double t)
{
    return velmora::py_round (t * static_cast<double> (onset_rate) / static_cast<double> (onset_hop));
}

// Raises five codes around the frame nearest t. With top 240 at 0.5 s the centre is frame 25, and
// frames 23 to 27 get 120, 192, 240, 192, 120. The top must not exceed 255, or the cast back to a
// byte wraps.
void bump (std::vector<std::uint8_t>& codes, double t, int top)
{
    const auto f = velmora::py_round (t * fps);
    const int shape[] = { top / 2, top * 4 / 5, top, top * 4 / 5, top / 2 };
    for (std::int64_t d = -2; d <= 2; ++d)
    {
        const auto k = f + d;
        // A bump near either end of the song is cut off there rather than written outside the
        // array.
        if (k >= 0 && k < static_cast<std::int64_t> (codes.size()))
        {
            auto& c = codes[static_cast<std::size_t> (k)];
            // The larger code wins, so overlapping bumps do not depend on the order of the beats.
            c = static_cast<std::uint8_t> (std::max<int> (c, shape[d + 2]));
        }
    }
}
} // namespace

Song& Song::steady (double from, double to, double beat, int meter)
{
    // Each time is computed from the index, so rounding errors do not add up, and the 1e-9 keeps
    // out a beat that lands on `to` by rounding. From 0.5 to 59.5 in steps of 0.5 this gives 118
    // beats, the last at 59.0. The step must be positive for the loop to end.
    for (int i = 0; from + beat * i < to - 1e-9; ++i)
        beats.push_back ({ from + beat * i, 240, i % meter == 0, true });
    return *this;
}

Song& Song::weak_offbeats (double from, double to, int code)
{
    // Parity is counted over the whole list, not within the stretch. In a 4/4 song downbeats sit
    // at even indices, so none of them is weakened.
    for (std::size_t i = 1; i < beats.size(); i += 2)
        if (beats[i].t >= from && beats[i].t < to)
        {
            beats[i].code = code;
            beats[i].onset = false;
        }
    return *this;
}

velmora::Evidence Song::evidence() const
{
    velmora::Evidence e;
    e.fps = fps;
    e.nFrames = static_cast<std::int64_t> (duration * fps);
    e.logitRange = { -8.0, 8.0 };
    e.beat.bytes.assign (static_cast<std::size_t> (e.nFrames), 0);
    e.downbeat.bytes.assign (static_cast<std::size_t> (e.nFrames), 0);
    // The extra point leaves room for a peak exactly at the end: 60 s rounds to point 20672, so n
    // is 20673. Onset peaks are written without a bounds check, so beats must lie between 0 and
    // the duration.
    const auto n = onset_frame (duration) + 1;
    e.onset.hop = onset_hop;
    e.onset.sampleRate = onset_rate;
    e.onset.n = n;
    e.onset.full.scale = 1.0;
    e.onset.low.scale = 1.0;
    e.onset.full.data.bytes.assign (static_cast<std::size_t> (n), 0);
    e.onset.low.data.bytes.assign (static_cast<std::size_t> (n), 0);
    for (const auto& b : beats)
    {
        if (b.code > 0)
            bump (e.beat.bytes, b.t, b.code);
        if (b.downbeat)
            bump (e.downbeat.bytes, b.t, 230);
        if (b.onset)
        {
            e.onset.full.data.bytes[static_cast<std::size_t> (onset_frame (b.t))] = 200;
            // Only the low band tells downbeats from other beats; the full band peaks at 200 for
            // both.
            e.onset.low.data.bytes[static_cast<std::size_t> (onset_frame (b.t))] = b.downbeat ? 220 : 120;
        }
    }
    return e;
}

std::vector<double> Song::times() const
{
    std::vector<double> t;
    for (const auto& b : beats)
        t.push_back (b.t);
    return t;
}

Song half_tempo_song()
{
    Song song;
    // Odd indices fall on whole seconds, so the ten beats at 20.0, 21.0 and so on to 29.0 are
    // weakened.
    song.steady (0.5, 59.5, 0.5, 4).weak_offbeats (20.0, 30.0);
    return song;
}

Song two_stretch_song()
{
    Song song;
    song.steady (0.5, 59.5, 0.5, 4).weak_offbeats (20.0, 30.0).weak_offbeats (40.0, 50.0);
    return song;
}

const velmora::DecoderParams& full_params()
{
    static const velmora::DecoderParams params = velmora::DecoderParams::builtin_full ("stage-ab-4");
    return params;
}

velmora::BeatMap decoded_map (const velmora::Evidence& evidence, double duration,
                              const std::vector<velmora::Constraint>& constraints, const velmora::DecoderParams& params)
{
    velmora::BeatMap map;
    map.doc.docId = "6f1c2a9e-3b4d-4e8f-9a7b-0c1d2e3f4a5b";
    map.doc.revisionId = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    map.doc.modified = "2024-05-01T12:00:00Z";
    map.doc.appVersion = "0.0.1";
    map.source.path = "song.wav";
    map.source.durationSec = duration;
    map.source.sampleRate = 44100;
    map.source.channels = 2;
    map.source.decoder = "libsndfile-1.2.0";
    map.source.timingVerified = true;

    auto engine = std::make_shared<velmora::Engine>();
    engine->name = "libvelmora";
    engine->version = "0.0.1";
    engine->frontendVer = "cfe2";
    engine->featuresVer = "cft5";
    engine->paramsId = params.paramsId;
    engine->params = params.to_json();
    engine->params.set ("refined", true);
    map.engine = std::move (engine);
    map.evidence = std::make_shared<const velmora::Evidence> (evidence);

    auto tempo = std::make_shared<velmora::Tempo>();
    tempo->mode = "follow";
    tempo->modeSrc = "auto";
    map.tempo = std::move (tempo);

    const auto decode = velmora::run_decoder (evidence, params, duration, constraints, false, {}, std::nullopt);
    auto result = velmora::apply_decode (map, decode);

    // The meters are known only after the decode, so they go into a new copy of the evidence,
    // which replaces the one the map was decoded with.
    auto kept = std::make_shared<velmora::Evidence> (evidence);
    kept->dominantMeter = decode.stageB.dominant_meter;
    kept->meterSet.assign (decode.stageB.meters.begin(), decode.stageB.meters.end());
    result.evidence = std::move (kept);
    return result;
}

velmora::Constraint user_constraint (const char* kind, std::int64_t id)
{
    velmora::Constraint c;
    c.id = id;
    c.seq = id;
    c.kind = kind;
    c.origin = "user";
    c.status = "ok";
    return c;
}

double distance_to_nearest (const std::vector<double>& times, double x)
{
    // An empty list gives infinity, so a check for closeness fails instead of passing.
    double best = std::numeric_limits<double>::infinity();
    for (const double t : times)
        best = std::min (best, std::abs (t - x));
    return best;
}

} // namespace decode_test
