// Installing a state that a host handed over: on the message thread, the newest one only.

#include "app/processor/Processor.h"

#include "core/song/loaded_song.h"

#include <exception>

namespace vm_app
{

// Works on a copy of the pending state, so the lock is not held while the song is installed. A
// state without a chunk, or one not yet read, stays pending and nothing changes. The generation in
// the copy later tells whether a newer state has come in meanwhile.
void Processor::applyPendingState()
{
    PendingState taken;
    {
        const std::lock_guard<std::mutex> lock (pendingLock);
        if (pending.chunk == nullptr || ! pending.read)
            return;
        taken = pending;
    }

    if (taken.click.present && ! standalone)
    {
        player.click_beats = taken.click.beats;
        player.click_hits = taken.click.hits;
        player.click_markers = taken.click.markers;
        player.beat_level = taken.click.beatLevel;
        player.hit_level = taken.click.hitLevel;
        player.marker_level = taken.click.markerLevel;
    }
    if (taken.layout.present)
        (void) storeLayout (taken.layout);

    analysis->cancelAll();
    resetOpenProgress();

    // Built from char8_t, so the bytes are taken as UTF-8 whatever the locale.
    const std::filesystem::path audioPath (std::u8string (taken.path.begin(), taken.path.end()));
    bool installed = false;
    velmora::ShownView shown;
    // A state without a map still counts as applied: the song shown before is cleared, and no open
    // is started below.
    if (taken.map == nullptr)
    {
        songLoaded (nullptr, false);
    }
    else
    {
        try
        {
            auto loaded = std::make_shared<velmora::LoadedSong>();
            loaded->map = taken.map;
            loaded->wantedAudioPath = audioPath;
            const std::filesystem::path recorded (std::u8string (taken.map->source.path.begin(), taken.map->source.path.end()));
            shown.songName = recorded.filename().string();
            shown.shownBy = analysis->openOptions().shownBy;
            loaded->view = velmora::make_song_view (taken.map, shown.songName, shown.shownBy);
            shown.view = loaded->view;
            loaded->notice = "Looking for the audio of this beat map.";
            keepMap = false;
            songLoaded (std::move (loaded), false);
            // Set only once songLoaded has returned, and before the records are reused: a throw
            // earlier leads to keepRefused, one from reuseRecords still lets the open start.
            installed = true;
            const std::lock_guard<std::mutex> lock (stateCacheLock);
            reuseRecords (taken.bytes(), *taken.map, stateEncoder);
        }
        catch (const std::exception& error)
        {
            progress.error = std::string ("The beat map saved in the project could not be shown, which is a fault of Velmora. ")
                             + error.what();
            tellListeners();
        }
    }

    {
        const std::lock_guard<std::mutex> lock (pendingLock);
        // With 4 taken and 5 now pending, the newer state stays for another call. With 4 still
        // pending it is cleared, but its number is kept, so that counting goes on from there.
        if (pending.generation == taken.generation)
        {
            const auto generation = pending.generation;
            pending = {};
            pending.generation = generation;
        }
    }
    // What could not be shown still goes back to the host until a song is opened or edited.
    if (taken.map != nullptr && ! installed)
        keepRefused (taken.bytes());

    if (installed)
    {
        AnalysisClient::Request request;
        request.map = taken.map;
        request.audioHint = audioPath;
        // The open keeps this view when it finds no audio, rather than making it again.
        request.shown = std::move (shown);
        // False while the map was installed above, true for the open that now looks for its audio.
        keepMap = true;
        reanalysis = false;
        startOpen (std::move (request));
    }
}

} // namespace vm_app
