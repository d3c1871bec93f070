#pragma once

// The timecode export: LTC that reaches the song's start timecode when the song starts, mono,
// or stereo with the song (mixed to mono) on the left, after an optional pre-roll.

#include "core/export/audio_export.h"
#include "core/export/wav_file_sink.h"
#include "core/time/timecode.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora
{

struct BeatMap;
struct PlaybackAudio;

struct LtcOptions
{
    TimecodeSettings timecode;        ///< song time 0 lies at its start timecode
    double preroll = 0.0;             ///< seconds, 0..600
    std::uint32_t sampleRate = 48000; ///< Hz; used for the mono file
    std::uint16_t bits = 16;          ///< 16 or 24
    double level = -18.0;             ///< dBFS, -60..0
    bool stereo = false;              ///< the song on the left, the timecode on the right
};

/** The timecode file, worked out without rendering it. */
struct LtcPlan
{
    WavFormat format;
    std::uint64_t frames = 0;          ///< song frames plus pre-roll samples
    std::int64_t preroll = 0;          ///< samples
    std::int64_t startFrame = 0;       ///< the start timecode as a frame count
    std::string firstTimecode;         ///< of the file's first sample
    std::string startTimecode;         ///< of the song's first sample
    std::string lastTimecode;          ///< of the file's last sample
    bool throughMidnight = false;      ///< the pre-roll begins on the day before
};

/** Checks the options against the map and the audio and sizes the file.
    @throws ExportError with the sentence of the first check that fails (rate, bits, pre-roll,
            level, the song's audio, sample rate, length, the 4 GB limit, a start before
            00:00:00:00 or a run past 24:00:00:00). */
[[nodiscard]] LtcPlan plan_ltc (const BeatMap& map, const LtcOptions& options, const std::shared_ptr<const PlaybackAudio>& audio);

/** Plans, then streams the file into the sink (begin, write, finish) in blocks of
    export_block_frames, reporting the share of frames written.
    @throws ExportError (the plan's refusals), ExportCancelled before a block when the flag is
            set, and the sink's errors. */
void write_ltc (const BeatMap& map, const LtcOptions& options, const std::shared_ptr<const PlaybackAudio>& audio,
                WavSink& sink, const WriterProgress& progress, const std::atomic<bool>* cancel);

} // namespace velmora
