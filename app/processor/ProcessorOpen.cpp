// Opening songs through the analysis client and installing the finished song: the one path
// by which every new song reaches the editor.

#include "app/processor/Processor.h"

#include "core/song/loaded_song.h"
#include "core/text/same_file_path.h"

namespace vm_app
{

namespace
{

std::string fileNameOf (const std::filesystem::path& path)
{
    return path.filename().string();
}

/** The sentence when Find audio read a map file that now holds another document. */
constexpr const char* mapFileChangedSentence =
    "The beat-map file was changed on disk and now holds another beat map, so the audio was not taken. "
    "Your map and its edits stay as they were.";

} // namespace

void Processor::resetOpenProgress()
{
    progress = OpenProgress {};
}

// Sets the two flags that analysisFinished reads to choose how the song is taken, then starts a
// clean progress display, which also removes the error of an earlier attempt.
void Processor::beginOpen (bool keepTheMap, bool reanalyse, std::string fileName, std::string stage)
{
    keepMap = keepTheMap;
    reanalysis = reanalyse;
    resetOpenProgress();
    progress.busy = true;
    progress.fileName = std::move (fileName);
    progress.stage = std::move (stage);
}

AnalysisClient::Request Processor::settingsRequest (const std::filesystem::path& path) const
{
    AnalysisClient::Request request;
    request.path = path;
    request.detectSections = sectionsOnOpen;
    request.findVocals = findVocals;
    request.fastAnalysis = fastAnalysis;
    return request;
}

void Processor::startOpen (AnalysisClient::Request request)
{
    // A failure to start ends through analysisFailed, which resets the progress set here.
    (void) analysis->start (std::move (request));
    tellListeners();
}

void Processor::openSong (const std::filesystem::path& path)
{
    beginOpen (false, false, fileNameOf (path), "Starting");
    startOpen (settingsRequest (path));
}

// Looks for the open song's audio without giving up its map. A song with a map file is read again
// from that file; one without hands over the map itself, with the known or wanted audio path as a
// hint.
void Processor::findAudio (const std::filesystem::path& audioPath)
{
    const auto current = currentSong().first;
    if (current == nullptr)
        return;

    beginOpen (true, false, fileNameOf (audioPath), "Reading the audio");

    AnalysisClient::Request request;
    request.audioPath = audioPath;
    if (! current->mapPath.empty())
        request.path = current->mapPath;
    else
    {
        request.map = current->map;
        request.audioHint = current->audioPath.empty() ? current->wantedAudioPath : current->audioPath;
    }
    startOpen (std::move (request));
}

// Stops the analysis work and clears the progress. The reanalysis flag is cleared too, so that a
// later song is not taken as a re-analysis.
void Processor::cancelOpen()
{
    if (! progress.busy)
        return;
    analysis->cancelAll();
    reanalysis = false;
    resetOpenProgress();
    tellListeners();
}

void Processor::loadOtherVersion()
{
    // The offer is emptied before the song is opened, so a second call finds no path and does
    // nothing.
    const auto path = std::exchange (other, OtherVersion {}).path;
    if (path.empty())
        return;
    openSong (path);
    tellHostStateChanged();
}

void Processor::analysisProgress (const std::string& stage, int percent)
{
    progress.busy = true;
    progress.stage = stage;
    progress.percent = percent;
    tellListeners();
}

void Processor::analysisFailed (const std::string& text)
{
    resetOpenProgress();
    progress.error = text;
    keepMap = false;
    reanalysis = false;
    tellListeners();
}

// Takes a finished song in one of three ways: merged as a re-analysis, joined to the open document
// with its map and undo history kept, or installed as a new song. keepMap and reanalysis are used
// up here and must be false again afterwards, or the next song would be taken the wrong way.
void Processor::analysisFinished (std::shared_ptr<const velmora::LoadedSong> loaded)
{
    resetOpenProgress();
    if (reanalysis)
    {
        reanalysis = false;
        takeReanalysis (std::move (loaded));
        return;
    }

    const auto current = currentSong().first;
    // Without keepMap the revision must match as well as the document. Find audio needs only the
    // same document: unsaved edits give the open map another revision than its file, and that must
    // not count as a new song.
    const bool sameDocument = current != nullptr && current->map != nullptr && loaded->map != nullptr
                              && ! loaded->analysed && loaded->map->doc.docId == current->map->doc.docId
                              && (keepMap || loaded->map->doc.revisionId == current->map->doc.revisionId);

    // Find audio on a song read from a file reads that file again; installed as a new song,
    // another document found there now would throw the unsaved edits away.
    if (keepMap && current != nullptr && loaded->map != nullptr && current->map != nullptr
        && loaded->map->doc.docId != current->map->doc.docId)
    {
        keepMap = false;
        progress.error = mapFileChangedSentence;
        tellListeners();
        return;
    }
    keepMap = false;

    auto toInstall = std::move (loaded);
    if (sameDocument)
    {
        // The loaded song is const, so the open map and its saved revision go into a copy. The
        // audio data read just now stays in it.
        auto copy = std::make_shared<velmora::LoadedSong> (*toInstall);
        copy->map = current->map;
        copy->savedRevision = current->savedRevision;
        // The file read again lacks the unsaved edits; a view of it would show a stale grid.
        if (copy->view == nullptr || ! viewFits (*copy->view, *copy->map))
            copy->view = viewOf (*copy);
        toInstall = std::move (copy);
    }

    // current may be null, but sameDocument is then false and the comparison that reads through it
    // is skipped.
    const bool statePathsDiffer = ! sameDocument || statePath (*toInstall) != statePath (*current);
    const bool trackAudioArrived = ! trackAudioPath.empty() && velmora::same_file_path (toInstall->audioPath, trackAudioPath);

    songLoaded (toInstall, sameDocument);

    if (trackAudioArrived)
    {
        // Set after songLoaded, which clears the result line when it installs a new song.
        result = trackAudioText;
        trackAudioPath.clear();
        tellListeners();
    }
    if (statePathsDiffer)
        tellHostStateChanged();
}

// Puts a song, or none if loaded is null, into the editor and everything built on it. Without
// keepHistory the playback, undo history, messages and searches of the old song go; with it only
// the song and its view are exchanged, and the history must already hold the map that belongs to
// them.
void Processor::songLoaded (std::shared_ptr<const velmora::LoadedSong> loaded, bool keepHistory)
{
    if (! keepHistory)
    {
        if (standalone)
        {
            player.playing = false;
            player.seek (0.0);
        }
        publishSong (loaded);
        if (loaded != nullptr)
        {
            editor.set_song (loaded->view);
            // A committed song may keep a view made from an earlier snapshot of equal grid.
            if (loaded->view != nullptr && loaded->view->map != loaded->map)
                editor.set_map (loaded->map);
        }
        else
            editor.clear_song();
        history.reset (loaded != nullptr ? loaded->map : nullptr);

        fileRevision = loaded != nullptr ? loaded->savedRevision : std::string();
        nudgeRevision.clear();
        status.clear();
        result.clear();
        ++songCount;
        forgetSaveAndExport();

        cancelFindSimilar();
        stopMatchPlayback();
        similar.clear();
        rhythmFeatures.reset();
        soundFeatures.reset();
        dropReaperQuestion();
    }
    else
    {
        publishSong (loaded);
        editor.set_song_view (loaded != nullptr ? loaded->view : nullptr);
    }

    other = OtherVersion {};
    if (loaded != nullptr && loaded->otherVersion.has_value())
    {
        other.facts = loaded->otherVersion;
        other.path = loaded->otherVersionPath;
    }

    syncLoop();
    // The closest zoom shows 16 samples a pixel.
    const auto rate = loaded != nullptr && loaded->waveform != nullptr ? loaded->waveform->sample_rate : 0u;
    // At 48000 samples a second the limit is 16 / 48000, about 0.00033 seconds a pixel. Without a
    // waveform, or with a rate of 0, the limit passed is 0.0, which also avoids dividing by zero.
    editor.set_zoom_limit (rate > 0 ? 16.0 / rate : 0.0);

    // Built from the history and not from the loaded song, so this has to come after the history
    // reset above.
    markerList.rebuild (history.current());
    syncListSelection();
    dropAutoPreview();
    refreshAutoMarkerPreview();
    rebuildClicks();
    if (! standalone)
        refreshPlacement (false);
    tellListeners();
}

// Gives the audio path only where it differs from the one in the map. With "a.wav" as the map's
// source, a song using "a.wav" gives an empty text and one using "b.wav" gives "b.wav".
std::string Processor::statePath (const velmora::LoadedSong& loaded)
{
    const auto& path = loaded.audioPath.empty() ? loaded.wantedAudioPath : loaded.audioPath;
    auto text = path.string();
    if (loaded.map != nullptr && text == loaded.map->source.path)
        return {};
    return text;
}

void Processor::tellHostStateChanged()
{
    lastChangeTime = juce::Time::getMillisecondCounter();
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

// The standalone program has no host to tell, so nothing happens there.
void Processor::markStateChanged()
{
    if (! standalone)
        tellHostStateChanged();
}

} // namespace vm_app
