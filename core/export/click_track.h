#pragma once

// The click track export: a click on every beat, a higher one on each downbeat, optionally one
// on every marker and the song mixed in. It is streamed twice, once to find the loudest sample
// and once to write, so that a mix that would clip is turned down as a whole.

#include "core/export/audio_export.h"
#include "core/export/wav_file_sink.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora
{

struct BeatMap;
struct PlaybackAudio;

/** The click fields of the export settings. */
struct ClickOptions
{
    double beatLevel = 0.8;    ///< 0..1
    double barLevel = 1.0;     ///< 0..1
    bool markers = true;       ///< also click on the markers
    double markerLevel = 1.0;  ///< 0..1
    bool withSong = false;     ///< mix the song in
    double songLevel = 0.7;    ///< 0..1
    std::uint32_t sampleRate = 48000; ///< Hz; used when the song is not mixed in
    std::uint16_t bits = 16;   ///< 16 or 24
};

/** The file a click track will be, worked out without rendering it. */
struct ClickPlan
{
    WavFormat format;
    std::uint64_t frames = 0;
    std::uint64_t beatClicks = 0;
    std::uint64_t barClicks = 0;
    std::uint64_t markerClicks = 0;
};

enum class ClickKind : std::int32_t
{
    beat = 0,
    bar = 1,    ///< a downbeat
    marker = 2,
};

struct ClickEvent
{
    std::int64_t frame = 0; ///< the file frame the click starts at
    ClickKind kind = ClickKind::beat;
    double time = 0.0;      ///< map seconds
};

struct ClickResult
{
    double gain = 1.0; ///< the factor applied to every sample; 1 or less
    double peak = 0.0; ///< the largest absolute sample of the mix before the gain
};

/** Checks the options against the map and the audio and sizes the file.
    @throws ExportError with the sentence of the first check that fails (bits, levels, the
            song's audio, rate, channels, length, the 4 GB limit). */
[[nodiscard]] ClickPlan plan_click_track (const BeatMap& map, const ClickOptions& options,
                                          const std::shared_ptr<const PlaybackAudio>& audio);

/** Every click that starts inside the file's frames, sorted by frame; at the same frame beats
    keep their order and come before markers. A pickup bar's first beat is an ordinary beat. */
[[nodiscard]] std::vector<ClickEvent> click_events (const BeatMap& map, const ClickOptions& options,
                                                    std::uint32_t sample_rate_hz, std::uint64_t frames);

/** Mixes the click track block by block. Blocks must follow each other from frame 0; reset()
    goes back to the start. */
class ClickMixer
{
public:
    /** Makes the three sounds at the plan's rate. `audio` is read only when options.withSong. */
    ClickMixer (std::vector<ClickEvent> events, const ClickOptions& options, const ClickPlan& plan,
                std::shared_ptr<const PlaybackAudio> audio);

    /** Fills `block` with n frames from file frame f (n x channels values, interleaved). A song
        sample that is not finite is mixed as 0, as the WAV writer writes it. */
    void mix (std::uint64_t f, std::size_t n, std::vector<double>& block);

    void reset() noexcept { cursor = 0; }

private:
    std::vector<ClickEvent> events;
    std::vector<float> beat_sound;
    std::vector<float> bar_sound;
    std::vector<float> marker_sound;
    ClickOptions options;
    std::shared_ptr<const PlaybackAudio> audio;
    std::size_t channels = 1;
    std::size_t cursor = 0;
    std::int64_t lookback = 0; ///< the longest sound, in frames
};

/** Plans, then streams the click track into the sink (begin, write, finish) in blocks of
    export_block_frames, scaled down as a whole when the mix would clip. Progress runs to 0.25
    over the measuring pass and to 1 over the writing pass.
    @throws ExportError (the plan's refusals), ExportCancelled before a block when the flag is
            set, and the sink's errors. */
ClickResult write_click_track (const BeatMap& map, const ClickOptions& options,
                               const std::shared_ptr<const PlaybackAudio>& audio, WavSink& sink,
                               const WriterProgress& progress, const std::atomic<bool>* cancel);

} // namespace velmora
