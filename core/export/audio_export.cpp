/*
 * Supplies the small steps that a streaming export runs before and between its blocks: sizing the
 * song, judging its audio, stopping on a flag and passing progress on. Nothing here keeps state,
 * and a refusal or a cancel leaves as an exception.
 */
#include "core/export/audio_export.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_error.h"
#include "core/song/playback_audio.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

double song_seconds (const BeatMap& map, const std::shared_ptr<const PlaybackAudio>& audio)
{
    const double seconds = audio != nullptr && audio->sampleRate != 0
                               ? static_cast<double> (audio->frames) / static_cast<double> (audio->sampleRate)
                               : map.source.durationSec;
    // Audio with a rate but 0 frames gives 0 and is refused here; it does not fall back to
    // durationSec.
    if (! std::isfinite (seconds) || ! (seconds > 0.0))
        throw NothingToWrite ("The song has no length, so there is nothing to write.");
    return seconds;
}

void throw_if_cancelled (const std::atomic<bool>* cancel)
{
    if (cancel != nullptr && cancel->load (std::memory_order_relaxed))
        throw ExportCancelled();
}

void report_progress (const WriterProgress& progress, double fraction)
{
    if (progress)
        progress (std::clamp (fraction, 0.0, 1.0));
}

bool has_song_audio (const std::shared_ptr<const PlaybackAudio>& audio) noexcept
{
    // Dividing the sample count avoids an overflow in frames * channels, and the channels > 0 test
    // must come first because it guards the division.
    return audio != nullptr && audio->frames > 0 && audio->channels > 0
           && audio->samples.size() / audio->channels >= audio->frames;
}

std::string missing_audio_sentence (const std::string& what)
{
    return what + " needs the song's audio, and it is not here (not found, or not read). Find the audio, or leave the song out.";
}

} // namespace velmora
