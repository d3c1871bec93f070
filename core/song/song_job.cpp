/*
 * Opens a song from a map file, an audio file or a map in memory, ending in either a loaded song
 * or an exception fit for the user. The three opening calls run their bodies through guarded,
 * settle their paths, and then hand over to open_map or analyse. An audio file may first go
 * through read_beside_map, which returns nothing plus a reason when the analysis should run
 * instead. Cancelling comes from another thread through an atomic flag, tested as each open
 * starts, and a mutex that covers the helper process.
 */
#include "core/song/song_job.h"

#include "core/checks/map_checks.h"
#include "core/document/beat_map_file.h"
#include "core/saving/map_file.h"
#include "core/song/audio_candidates.h"
#include "core/song/open_error.h"
#include "core/song/song_texts.h"
#include "core/text/utf8.h"

#include <cassert>
#include <new>

namespace velmora
{

namespace
{

// Only OpenError and OpenCancelled leave an open: anything else from the layers below becomes
// a sentence for the user rather than a bare what().
template <typename Body>
LoadedSong guarded (Body&& body)
{
    try
    {
        return body();
    }
    catch (const OpenError&)
    {
        throw;
    }
    catch (const OpenCancelled&)
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        // This handler must stand before the one for std::exception, its base class, which would
        // otherwise take the error and quote the allocator's text.
        throw OpenError ("E_IO", "There is not enough memory to open this song. Close other programs and try again.");
    }
    catch (const std::exception& error)
    {
        throw OpenError ("E_IO", unexpected_failure_sentence (error.what()));
    }
}

// For a map the user chose, where a failed read ends the open. read_beside_map calls
// read_beat_map_file directly instead, because there a failed read only leads to an analysis.
BeatMap read_map_or_refuse (const std::filesystem::path& path)
{
    try
    {
        return read_beat_map_file (path);
    }
    catch (const std::bad_alloc&)
    {
        // The allocator's own word says nothing to a user.
        throw OpenError ("E_IO", "There is not enough memory to open this beat map. Close other programs and try again.");
    }
    catch (const std::exception& error)
    {
        throw OpenError ("E_IO", "This is not a beat map Velmora can read. " + make_valid_utf8 (error.what()));
    }
}

// Texts for the user and the map carry UTF-8, so a file whose name is not UTF-8 is refused
// with a way out instead of being shown garbled or failing later.
void require_utf8_name (const std::filesystem::path& path)
{
    if (! is_valid_utf8 (path.native()))
        throw OpenError ("E_IO", "The name of the file " + make_valid_utf8 (path.native())
                                     + " is not UTF-8 text, so Velmora cannot open it. Rename the file and try again.");
}

} // namespace

SongJob::~SongJob()
{
    // Destroying a std::thread that is still joinable ends the program, so in builds with
    // assertions a missed join shows up here.
    assert (! thread.joinable());
}

void SongJob::cancel() noexcept
{
    // The flag is set before the lock is taken, so work that polls it can stop even while another
    // thread holds jobMutex.
    cancelled.exchange (true);
    // Held across the test and the call, so the process cannot be released between them by a
    // thread that takes the same lock.
    const std::lock_guard<std::mutex> hold (jobMutex);
    if (helperProcess != nullptr)
        helperProcess->terminate();
}

void SongJob::throw_if_cancelled() const
{
    if (cancelled.load())
        throw OpenCancelled();
}

LoadedSong SongJob::open (const std::filesystem::path& path, const OpenOptions& options, const ProgressFn& progress)
{
    return guarded ([&] {
        throw_if_cancelled();
        if (! is_existing_file (path))
            throw OpenError ("E_IO", "The file " + make_valid_utf8 (path.native()) + " was not found.");
        require_utf8_name (path);
        const auto normal = normalised_path (path);
        if (audio_extension (path) == ".velmora")
        {
            report (progress, "Reading the beat map");
            return open_map (read_map_or_refuse (normal), normal, std::nullopt, normal.parent_path(), options,
                             progress, {});
        }

        // Stays empty when the beside map is not wanted or does not exist; the notice of the
        // analysis is then left as it is.
        std::string reason;
        if (options.useBesideMap)
            if (auto song = read_beside_map (normal, options, progress, reason))
                return std::move (*song);
        auto song = analyse (normal, options, progress);
        if (! reason.empty())
            song.notice = song.notice.empty() ? reason : reason + " " + song.notice;
        return song;
    });
}

std::optional<LoadedSong> SongJob::read_beside_map (const std::filesystem::path& audioPath, const OpenOptions& options,
                                                    const ProgressFn& progress, std::string& reason)
{
    const auto beside = map_path_beside (audioPath);
    if (! is_existing_file (beside))
        return std::nullopt;
    const auto name = make_valid_utf8 (beside.filename().native());
    report (progress, "Reading the beat map");

    BeatMap map;
    try
    {
        map = read_beat_map_file (beside);
    }
    catch (const std::exception&)
    {
        reason = "The file " + name + " beside this song is not a beat map Velmora can read, so the song was analysed anew."
                 + std::string (beside_map_replace_note);
        return std::nullopt;
    }
    // open_map checks the map too, but throws for an invalid one, which would end the whole open.
    // Testing here first lets the song be analysed instead.
    if (! check_beat_map (map).empty())
    {
        reason = "The beat map " + name + " beside this song is not valid, so the song was analysed anew."
                 + std::string (beside_map_replace_note);
        return std::nullopt;
    }

    auto song = open_map (std::move (map), beside, audioPath, beside.parent_path(), options, progress, {});
    // open_map does not fail when the audio does not fit the map; it returns a song without audio.
    // Such a song is dropped here, since the user asked for this audio file.
    if (song.hasAudio)
        return song;
    reason = "The beat map " + name + " beside this song was made from other audio, so the song was analysed anew."
             + std::string (beside_map_replace_note);
    return std::nullopt;
}

LoadedSong SongJob::open_map_with_audio (const std::filesystem::path& mapPath, const std::filesystem::path& audioPath,
                                         const OpenOptions& options, const ProgressFn& progress)
{
    return guarded ([&] {
        throw_if_cancelled();
        // Both names are tested before anything is read, so a bad audio name is refused without
        // loading the map.
        require_utf8_name (mapPath);
        require_utf8_name (audioPath);
        report (progress, "Reading the beat map");
        auto map = read_map_or_refuse (mapPath);
        const auto normal = normalised_path (mapPath);
        return open_map (std::move (map), normal, normalised_path (audioPath), normal.parent_path(), options,
                         progress, {});
    });
}

LoadedSong SongJob::open_held_map (BeatMap map, const std::filesystem::path& folder, const OpenOptions& options,
                                   const ProgressFn& progress, const std::optional<std::filesystem::path>& audioPath,
                                   const std::filesystem::path& audioHint, const ShownView& shown)
{
    return guarded ([&] {
        throw_if_cancelled();
        std::optional<std::filesystem::path> audio;
        if (audioPath.has_value())
        {
            require_utf8_name (*audioPath);
            audio = normalised_path (*audioPath);
        }
        // The map path is empty because the map comes from memory. With no audio chosen, audio
        // stays empty too, and the search relies on the hint, the map's own record and the folder.
        return open_map (std::move (map), {}, audio, folder, options, progress, audioHint, shown);
    });
}

} // namespace velmora
