/*
 * Turns a ClickTrack into the files of an analysis: click times are laid onto two frame grids as
 * spikes, then the arrays, the optional lanes and a manifest go into the folder. The times come
 * from click_times, so the arrays, the lanes and what a test expects agree. The manifest members
 * are made apart by click_manifest and passed back in by the caller, which lets a test drop or
 * alter one first.
 */
#include "click_analysis.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace decoder_test
{

namespace
{
    constexpr double beat_fps = 50.0;
    // This is 344.53125 frames a second, so a track of 32 s has 1600 beat frames and exactly 11025
    // onset frames.
    constexpr double onset_fps = 22050.0 / 64.0;

    std::vector<float> spikes (double seconds, double fps, const std::vector<double>& times, float high, float low)
    {
        std::vector<float> values (static_cast<std::size_t> (std::floor (seconds * fps)), low);
        for (const double t : times)
        {
            // Nearest frame: a click at 0.5 s lands on beat frame 25 and, from 172.27, on onset
            // frame 172.
            const auto f = static_cast<std::size_t> (std::llround (t * fps));
            // A time past the last frame is dropped, and so is a negative one, whose cast gives a
            // huge index.
            if (f < values.size())
                values[f] = high;
        }
        return values;
    }

    // Sets frames rather than summing into them, so the later call wins where two times round to
    // the same frame.
    void add_spikes (std::vector<float>& values, double fps, const std::vector<double>& times, float high)
    {
        for (const double t : times)
        {
            const auto f = static_cast<std::size_t> (std::llround (t * fps));
            if (f < values.size())
                values[f] = high;
        }
    }

    velmora::Json numbers (const std::vector<double>& values)
    {
        velmora::Json list = velmora::Json::list();
        for (const double v : values)
            list.as_list().emplace_back (v);
        return list;
    }

    velmora::Json lane (const std::vector<double>& times, double strength)
    {
        velmora::Json l = velmora::Json::object();
        l.set ("t", numbers (times));
        l.set ("strength", numbers (std::vector<double> (times.size(), strength)));
        return l;
    }
} // namespace

std::vector<double> click_times (const ClickTrack& track)
{
    std::vector<double> times;
    for (int k = 0;; ++k)
    {
        // Worked out from k rather than by adding up, so rounding errors don't pile up. The
        // default track gives 63 clicks, from 0.5 to 31.5 s. The loop ends only if beat_seconds is
        // above zero.
        const double t = track.first_beat + k * track.beat_seconds;
        if (t >= track.seconds - 0.1)
            return times;
        times.push_back (t);
    }
}

velmora::Json click_manifest (const ClickTrack& track)
{
    // The same floor as in spikes, so these counts equal the lengths of the arrays written for the
    // track.
    const auto beat_frames = static_cast<std::int64_t> (std::floor (track.seconds * beat_fps));
    const auto onset_frames = static_cast<std::int64_t> (std::floor (track.seconds * onset_fps));
    velmora::Json m = velmora::Json::object();
    m.set ("protocol", velmora::Json (1));
    m.set ("workerVer", velmora::Json ("0.0.1+cpp"));
    m.set ("frontendVer", velmora::Json ("cfe3"));
    m.set ("featuresVer", velmora::Json ("cft5"));
    m.set ("modelId", velmora::Json ("0123abcd"));
    m.set ("modelSha256", velmora::Json ("0123abcd" + std::string (56, 'e')));
    m.set ("fileSha", velmora::Json (std::string (64, 'f')));
    m.set ("pcmSha", velmora::Json (std::string (64, 'a')));
    m.set ("sampleRate", velmora::Json (44100));
    m.set ("channels", velmora::Json (2));
    m.set ("durationSec", velmora::Json (track.seconds));
    m.set ("decoder", velmora::Json ("libsndfile-1.2.0"));
    m.set ("decoderOffsetSamples", velmora::Json (0));
    m.set ("nFrames", velmora::Json (beat_frames));
    m.set ("onsetFrames", velmora::Json (onset_frames));
    m.set ("views", velmora::Json (3));
    m.set ("viewFactors", numbers ({ 1.0, 0.96, 1.04 }));
    m.set ("resampler", velmora::Json ("libsoxr-0.1.3 HQ"));
    m.set ("timingVerified", velmora::Json (true));
    return m;
}

void put_click_analysis (const AnalysisFolder& folder, const ClickTrack& track, const velmora::Json& members, bool lanes)
{
    const auto times = click_times (track);
    std::vector<double> downbeats, backbeats, offbeats, weak;
    // With four beats a bar, the 63 default clicks split into 16 downbeats and 47 others;
    // backbeats takes every beat that isn't the first of its bar.
    for (std::size_t k = 0; k < times.size(); ++k)
    {
        (k % static_cast<std::size_t> (track.beats_per_bar) == 0 ? downbeats : backbeats).push_back (times[k]);
        const double half = times[k] + track.beat_seconds / 2.0;
        offbeats.push_back (half);
        // Both ends count. The default window of 0 to 0 takes none, since the first half beat is
        // at 0.75 s.
        if (track.offbeats_from <= half && half <= track.offbeats_to)
            weak.push_back (half);
    }

    auto beat = spikes (track.seconds, beat_fps, times, 6.0f, -6.0f);
    add_spikes (beat, beat_fps, weak, 3.0f);
    auto onset = spikes (track.seconds, onset_fps, times, 1.0f, 0.02f);
    add_spikes (onset, onset_fps, weak, 0.5f);
    folder.put ("beat_logits.npy", npy_f4 (beat));
    folder.put ("downbeat_logits.npy", npy_f4 (spikes (track.seconds, beat_fps, downbeats, 6.0f, -6.0f)));
    folder.put ("onset.npy", npy_f4 (onset));
    folder.put ("onset_low.npy", npy_f4 (spikes (track.seconds, onset_fps, downbeats, 1.0f, 0.02f)));
    std::vector<std::string> listed = array_names;

    if (lanes)
    {
        velmora::Json all = velmora::Json::object();
        all.set ("kick", lane (downbeats, 0.9));
        all.set ("snare", lane (backbeats, 0.7));
        all.set ("hihat", lane (offbeats, 0.4));
        all.set ("bass", lane (downbeats, 0.5));
        all.set ("all", lane (times, 0.8));
        velmora::Json file = velmora::Json::object();
        file.set ("schema", velmora::Json ("velmora.lanes"));
        file.set ("version", velmora::Json (1));
        file.set ("lanes", all);
        folder.put ("lanes.json", file.dump_pretty());
        listed.emplace_back ("lanes.json");
    }
    // Comes last because the list must be complete by now: lanes.json is named only if it was
    // written.
    folder.put_manifest (members, listed);
}

} // namespace decoder_test
