#pragma once

// One open of a song, run on a job thread of the analysis client: a beat-map document, an
// audio file (with the beat map beside it, or analysed), a beat map with audio the user chose,
// or a beat map held in memory that needs its audio again. Every open returns a LoadedSong or
// throws OpenError (one sentence for the user) or OpenCancelled.

#include "core/beatmap/beat_map.h"
#include "core/platform/child_process.h"
#include "core/similar/sound_bands.h"
#include "core/song/helper_client.h"
#include "core/song/loaded_song.h"
#include "core/song/open_options.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace velmora
{

/** A view of a held map that the caller shows already, with the song name and the "Shown by"
    text it was made with. */
struct ShownView
{
    std::shared_ptr<const SongView> view; ///< made from a map equal to the one held; null for none
    std::string songName;
    std::string shownBy;
};

class SongJob
{
public:
    SongJob() = default;
    /** The caller joins the job thread first; a helper process still held is closed. */
    ~SongJob();

    SongJob (const SongJob&) = delete;
    SongJob& operator= (const SongJob&) = delete;

    /** May be called from any thread: marks the job cancelled and ends a running helper
        process. A decode, scan or hash in progress ends at its next read or block. */
    void cancel() noexcept;

    /** @throws OpenCancelled when the job was cancelled. */
    void throw_if_cancelled() const;

    /** Opens a file the user chose: a ".velmora" beat map (any letter case), or an audio file,
        which with useBesideMap first tries the valid beat map beside it and is otherwise
        analysed; then why the beside map was not taken leads the notice. */
    [[nodiscard]] LoadedSong open (const std::filesystem::path& path, const OpenOptions& options,
                                   const ProgressFn& progress);

    /** Opens a beat-map file with the audio file the user chose for it. */
    [[nodiscard]] LoadedSong open_map_with_audio (const std::filesystem::path& mapPath,
                                                  const std::filesystem::path& audioPath,
                                                  const OpenOptions& options, const ProgressFn& progress);

    /** Opens a beat map held in memory again: with the given audio, or looking for it from the
        hint, the map's recorded source and the folder. When no audio is found the song keeps
        shown's view if it was made under the name and "Shown by" text the song gets, rather than
        making the same view again (a map of many lanes takes a tenth of a second for it). */
    [[nodiscard]] LoadedSong open_held_map (BeatMap map, const std::filesystem::path& folder,
                                            const OpenOptions& options, const ProgressFn& progress,
                                            const std::optional<std::filesystem::path>& audioPath,
                                            const std::filesystem::path& audioHint, const ShownView& shown = {});

    /** The song from the beat map beside the audio file, when that map reads, is valid and was
        made from this audio (or names none). Otherwise nothing, with reason set to the sentences
        that say why, or left empty when there is no beside map. */
    [[nodiscard]] std::optional<LoadedSong> read_beside_map (const std::filesystem::path& audioPath,
                                                             const OpenOptions& options,
                                                             const ProgressFn& progress, std::string& reason);

    /** Where every map open ends: checks the map, looks for its audio among the candidates
        (accepting one whose recorded hash matches, or the first that decodes when the map
        records none), builds the waveform, the structure features and the song view. A map
        whose audio is not found opens without it, with a notice.
        @throws OpenError for an invalid map, OpenCancelled. */
    [[nodiscard]] LoadedSong open_map (BeatMap map, const std::filesystem::path& mapPath,
                                       const std::optional<std::filesystem::path>& audioPath,
                                       const std::filesystem::path& folder, const OpenOptions& options,
                                       const ProgressFn& progress, const std::filesystem::path& audioHint,
                                       const ShownView& shown = {});

    /** Analyses an audio file into a new map with the helper program.
        @throws OpenError, OpenCancelled. */
    [[nodiscard]] LoadedSong analyse (const std::filesystem::path& audioPath, const OpenOptions& options,
                                      const ProgressFn& progress);

    /** One run of the helper program vm-worker for the audio file: hashes it, hands over the
        request, follows the event lines and waits for the helper to end.
        @throws OpenError with the helper's sentence, OpenCancelled (the killed helper's
        staging entries then removed). */
    [[nodiscard]] HelperResult run_helper (const std::filesystem::path& audioPath, const OpenOptions& options,
                                           const ProgressFn& progress);
    [[nodiscard]] HelperResult run_helper_once (const std::filesystem::path& audioPath, const OpenOptions& options,
                                                const ProgressFn& progress);

    /** Handles one output line of the helper (without its line end); lines that are not event
        objects are ignored. */
    static void read_helper_event (const std::string& line, HelperEvents& events);

    /** The song's band energies for find similar by sound: from an analysis in the cache, or
        from a one-view helper run without vocals for the audio file.
        @throws OpenError, OpenCancelled. */
    [[nodiscard]] SoundBands read_sound_bands (const BeatMap& map, const std::filesystem::path& audioPath,
                                               const OpenOptions& options, const ProgressFn& progress);

    std::atomic<bool> cancelled { false };
    std::mutex jobMutex;                        ///< guards helperProcess
    std::unique_ptr<ChildProcess> helperProcess; ///< the running helper program, or none
    std::thread thread;                          ///< runs the job body
    std::atomic<bool> finished { false };        ///< the job body has delivered
};

} // namespace velmora
