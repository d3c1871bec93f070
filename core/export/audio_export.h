#pragma once

// What the two streaming audio exports share: the progress and cancel hooks, the song's length
// and the block size they stream in.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace velmora
{

struct BeatMap;
struct PlaybackAudio;

/** A streaming writer's progress: its own fraction of the work done, 0 to 1. May be empty. */
using WriterProgress = std::function<void (double fraction)>;

/** Frames a streaming writer renders at a time. */
inline constexpr std::size_t export_block_frames = 16384;

/** The song's length in seconds: the audio's frames over its rate when there is audio with a
    rate, else the map's source durationSec.
    @throws ExportError "The song has no length, so there is nothing to write." when that is not
            above 0 or not finite. */
[[nodiscard]] double song_seconds (const BeatMap& map, const std::shared_ptr<const PlaybackAudio>& audio);

/** Throws ExportCancelled when the flag is given and set. */
void throw_if_cancelled (const std::atomic<bool>* cancel);

/** Calls the progress hook, when there is one, with the fraction held to 0..1. */
void report_progress (const WriterProgress& progress, double fraction);

/** Whether the audio can be mixed: at least one frame, one channel and all its samples. */
[[nodiscard]] bool has_song_audio (const std::shared_ptr<const PlaybackAudio>& audio) noexcept;

/** The sentence for a mix that needs the song's audio: `what` (such as "The click track with
    the song in it") followed by " needs the song's audio, ...". */
[[nodiscard]] std::string missing_audio_sentence (const std::string& what);

} // namespace velmora
