#pragma once

// The audio processor at the centre of both deliverables: it owns the open song and every
// model that works on it, renders the song in the standalone program and adds the live click
// to a host's audio in the plug-in. Everything but the block processing runs on the message
// thread; the views learn of changes through Listener.

#include "app/analysis/AnalysisClient.h"
#include "app/processor/PlayheadFollower.h"
#include "app/processor/SettingsFile.h"
#include "app/processor/UiLayout.h"
#include "app/state/ClickSettings.h"
#include "app/state/SongContainer.h"
#include "core/editing/edit_history.h"
#include "core/editor/editor_model.h"
#include "core/editor/auto_marker_command.h"
#include "core/export/export_settings.h"
#include "core/export/export_writing.h"
#include "core/markerlist/marker_list_model.h"
#include "core/playback/host_position.h"
#include "core/playback/live_click.h"
#include "core/playback/playback.h"
#include "core/reaper/apply_map.h"
#include "core/reaper/grid_check.h"
#include "core/reaper/track_item.h"
#include "core/saving/save_queue.h"
#include "core/similar/similar_session.h"
#include "core/saving/map_file.h"
#include "core/song/open_options.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmora
{
struct BeatMap;
struct LoadedSong;
struct SaveOutcome;
struct ExportPlan;
struct SimilarFeatures;
struct SimilarResult;
struct TempoScope;
}

namespace vm_app
{

class ReaperBridge;
class ReaperHost;

class Processor : public juce::AudioProcessor,
                  public juce::VST3ClientExtensions,
                  public AnalysisClient::Listener,
                  private juce::Timer
{
public:
    /** Told synchronously on the message thread after every change that a view shows. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void processorChanged() = 0;
    };

    /** Continuations of background work hold a copy and do nothing once owner reads null. */
    struct Link
    {
        std::atomic<Processor*> owner { nullptr };
    };

    /** Applies a job's result on the message thread; never empty. */
    using Continuation = std::function<void (Processor&)>;
    /** Runs on a job thread without touching the processor; everything it needs is captured. */
    using JobFunction = std::function<Continuation()>;
    /** Starts a thread running the procedure; std::thread's own constructor unless replaced. */
    using ThreadStarter = std::function<std::thread (std::function<void()>)>;

    /** One started job: its thread and whether its continuation has been posted. */
    struct Job
    {
        std::thread thread;
        std::atomic<bool> finished { false };
    };

    /** What the editor shows while an open runs, and why the last one failed. */
    struct OpenProgress
    {
        bool busy = false;
        std::string fileName; ///< UTF-8
        std::string stage;
        int percent = -1;     ///< -1 when unknown
        std::string error;    ///< the last failed open's sentence; empty otherwise
    };

    /** Another beat-map file found beside the song, offered as its other version. */
    struct OtherVersion
    {
        std::optional<velmora::MapHeader> facts;
        std::filesystem::path path; ///< empty without facts
        bool comparing = false;          ///< a comparison with the open map runs
        std::vector<std::string> lines;  ///< the comparison's lines; empty when none are shown
    };

    /** A running find-similar search, shared with its job thread. */
    struct SimilarJob
    {
        std::atomic<bool> cancelled { false };
        std::atomic<double> progress { 0.0 };
        std::mutex lock;   ///< guards stage
        std::string stage;
        velmora::SongJob songJob; ///< measures the song's sound; cancelling it ends the helper
    };

    /** The find-similar panel's view of the running search. */
    struct SimilarProgress
    {
        bool running = false;
        double progress = 0.0; ///< 0 to 1
        std::string stage;
        std::uint64_t generation = 0;
    };

    /** The automatic-markers panel's summary of its preview. */
    struct AutoPreview
    {
        std::string summary;
        std::int64_t added = 0;
        std::int64_t nearby = 0;
        std::int64_t outside = 0;
        std::int64_t takenAway = 0;
        std::int64_t unchanged = 0;
        bool addsAnything = false;
    };

    Processor();
    ~Processor() override;

    //==============================================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    /** JUCE 7.0.5's VST3 wrapper finds the extensions by a cast of the processor, so the
        processor is one and hands the host's context on to the bridge. */
    void setIHostApplication (Steinberg::FUnknown* context) override;
    /** The owned REAPER bridge, never null. */
    [[nodiscard]] juce::VST3ClientExtensions* getVST3ClientExtensions();

    //==============================================================================================
    // JUCE's own listeners stay reachable beside ours, rather than hidden by these.
    using juce::AudioProcessor::addListener;
    using juce::AudioProcessor::removeListener;
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }
    /** Calls every listener in list order; one that removes itself or another meanwhile is
        skipped safely. */
    void tellListeners();

    /** Swaps in the current song (null allowed) under the song lock; gives the new revision. */
    std::uint64_t publishSong (std::shared_ptr<const velmora::LoadedSong> song);
    /** The current song and its revision, copied together. Any thread. */
    [[nodiscard]] std::pair<std::shared_ptr<const velmora::LoadedSong>, std::uint64_t> currentSong() const;

    /** Builds the click schedule of the current song and hands it to the audio thread. */
    void rebuildClicks();
    /** The editor's timer step: true when the editor model's view changed during the call. */
    bool followPlayback();

    [[nodiscard]] bool isStandalone() const noexcept { return standalone; }
    [[nodiscard]] velmora::EditorModel& editorModel() noexcept { return editor; }
    [[nodiscard]] velmora::Playback& playback() noexcept { return player; }
    [[nodiscard]] bool hostTimeKnown() const noexcept { return hostKnown.load(); }
    [[nodiscard]] double hostTime() const noexcept { return hostSeconds.load(); }
    [[nodiscard]] double hostTempo() const noexcept { return hostBpm.load(); }
    [[nodiscard]] bool hostPlaying() const noexcept { return hostIsPlaying.load(); }
    void timerCallback() override;
    /** Something the window shows may move without a word from the processor: playback, a
        job or an open running, matches playing, or a host whose transport the plug-in polls. */
    [[nodiscard]] bool somethingMoves() const noexcept;
    /** Starts the processor's own timer again after it stopped with nothing moving. */
    void wakeTimer();

    //==============================================================================================
    /** Reaps finished jobs and runs job on a thread of its own; its continuation runs later on
        the message thread while the processor lives. Throws std::system_error when no thread
        can be started, and then adds no job. A job that throws (running out of memory, or
        out of memory to post its continuation) ends with failed, made ready before the thread
        starts, in place of its continuation; without failed it ends with nothing. */
    void inBackground (JobFunction job, Continuation failed = {});
    /** inBackground for callers that roll back themselves: false, with the status line set to
        one sentence, when no thread could be started. */
    [[nodiscard]] bool tryInBackground (JobFunction job, Continuation failed = {});
    /** The jobs not yet reaped. */
    [[nodiscard]] std::size_t jobCount() const noexcept { return jobs.size(); }
    /** Replaces how job threads are started; tests make it fail. */
    void setThreadStarter (ThreadStarter starter) { threadStarter = std::move (starter); }

    /** The settings as loaded or last changed: processor flags asked for on every open. */
    [[nodiscard]] bool pulseShown() const noexcept { return showPulse; }
    [[nodiscard]] bool sectionsDetected() const noexcept { return sectionsOnOpen; }
    [[nodiscard]] bool vocalsFound() const noexcept { return findVocals; }
    [[nodiscard]] bool analysisFast() const noexcept { return fastAnalysis; }
    [[nodiscard]] bool markerListShown() const noexcept { return listShown; }
    [[nodiscard]] bool markerListFloating() const noexcept { return listFloating; }
    [[nodiscard]] velmora::SimilarSession& similarSession() noexcept { return similar; }
    [[nodiscard]] velmora::MarkerListModel& markerListModel() noexcept { return markerList; }
    /** The processor's export settings as loaded, before a single export completes them. */
    [[nodiscard]] const velmora::ExportSettings& storedExportSettings() const noexcept { return exportChoices; }
    /** The stored export settings completed for one export: the editor's hit sensitivity, the
        marker list's timecode settings and, with a song open, the name start made from the
        song's path and, when no folder is stored, the song's folder. */
    [[nodiscard]] velmora::ExportSettings exportSettings() const;
    /** The open settings file; null when the settings are off for this run (VELMORA_SETTINGS
        is "off", or no home folder or configuration folder can be found). */
    [[nodiscard]] SettingsFile* settingsFile() const noexcept { return settings.get(); }

    /** Writes every setting into the settings file, saves it on a job thread and tells the
        listeners; with settings off, or kept for the run, it only tells them. The save writes
        only the keys that changed here on top of what the file holds, so another program's
        changes stay (see SettingsFile::save). One save runs at a time, and the next one
        carries every change made meanwhile; the message thread never waits for a save. */
    void settingsChanged();
    /** settingsChanged for a setting the user chose again with the value it holds: the save
        writes the key (see SettingsFile::choose), as another program may have changed it. */
    void settingChosen (const char* key);
    /** settingChosen for every key: each control that writes a setting calls it (or a setter
        taking `chosen`) with the keys it sets, so that a value set back to the one held here still
        reaches the file over another program's. */
    void settingsChosen (std::initializer_list<const char*> keys);
    /** Why the settings file is not used as it should be: from the start (kept for the run, or
        unreadable and left alone) or after a failed save (told once, until a save succeeds).
        Empty when there is nothing to say. */
    [[nodiscard]] const juce::String& settingsProblem() const noexcept { return settingsNotice; }
    void dismissSettingsProblem();
    /** The end of a settings save, on the message thread: failure is empty, or what went wrong
        to end a sentence. The first failure since the start or the last success is told; so is
        told, a sentence of a save that went well (a damaged file kept aside). */
    void settingsSaveEnded (const std::string& failure, const std::string& told = {});

    /** The analysis helper's options for an open, found beside the running module. */
    [[nodiscard]] velmora::OpenOptions workerOptions() const;

    /** The timecode setters: a record equal to the current one does nothing, unless the user
        chose it (`chosen`), when the timecode keys are saved all the same (see settingsChosen);
        otherwise the marker list takes it and the settings are saved. */
    void setTimecode (const velmora::TimecodeSettings& timecode, bool chosen = false);
    /** Keeps the start timecode, its frame capped at the new rate's last one. */
    void setTimecodeRate (int rateIndex, bool chosen = false);
    /** Keeps the start timecode. */
    void setTimecodeRounding (std::int32_t rounding);
    /** False, changing nothing, when the text reads as neither a timecode nor a time. */
    [[nodiscard]] bool setTimecodeStart (const std::string& text, bool chosen = false);

    /** The live editor layout; message thread. */
    [[nodiscard]] const UiLayout& uiLayout() const noexcept { return layout; }
    /** Grows by 1 with every change of the live layout. */
    [[nodiscard]] std::uint64_t layoutGeneration() const noexcept { return layoutChanges; }
    /** The copy of the layout that the saved state is written from; any thread. */
    [[nodiscard]] UiLayout layoutForState() const;
    /** When the layout differs from the live one in any of its five fields: takes it, raises
        the generation, copies it for the saved state and returns true. Tells nobody and saves
        nothing; the callers decide that. */
    bool storeLayout (const UiLayout& changed);

    /** Called by the settings and export boxes after every change they make, with the keys of
        the settings the change set (see settingsChosen). */
    void settingsEdited (std::initializer_list<const char*> chosen = {}) { settingsChosen (chosen); }
    /** Stores the marker list's window choice and saves the settings when it changed. */
    void setListFloating (bool floating);

    /** Sets the status line and tells the listeners. */
    void setStatus (const juce::String& text);
    [[nodiscard]] const juce::String& statusLine() const noexcept { return status; }
    /** What the last marker, section or tempo operation did. */
    [[nodiscard]] const juce::String& resultLine() const noexcept { return result; }

    //==============================================================================================
    // Opening and installing songs (ProcessorOpen.cpp)

    /** Starts opening an audio file or a ".velmora" file; the open before it is cancelled. */
    void openSong (const std::filesystem::path& path);
    /** Starts an open that gives the open map the chosen audio file; nothing without a song. */
    void findAudio (const std::filesystem::path& audioPath);
    /** Stops the open in progress; nothing when none is busy. */
    void cancelOpen();
    /** Opens the other beat-map file beside the song in place of the current one. */
    void loadOtherVersion();

    void analysisProgress (const std::string& stage, int percent) override;
    void analysisFinished (std::shared_ptr<const velmora::LoadedSong> loaded) override;
    void analysisFailed (const std::string& text) override;

    /** Installs the song (null closes it) as the current one. keepHistory: the song carries
        the map the history already holds, so the edits, the view window and playback go on. */
    void songLoaded (std::shared_ptr<const velmora::LoadedSong> loaded, bool keepHistory);
    /** Merges a finished re-analysis into the open map as one undo step, with a report. */
    void takeReanalysis (std::shared_ptr<const velmora::LoadedSong> fresh);
    /** The song's audio path as the saved state records it; empty when the map records it. */
    [[nodiscard]] static std::string statePath (const velmora::LoadedSong& loaded);

    [[nodiscard]] const OpenProgress& openProgress() const noexcept { return progress; }
    [[nodiscard]] bool opening() const noexcept { return progress.busy; }
    [[nodiscard]] const std::string& openError() const noexcept { return progress.error; }
    [[nodiscard]] bool reanalysing() const noexcept { return reanalysis; }
    /** Grows by 1 whenever a new song is installed (not for an edit or a merge). */
    [[nodiscard]] std::uint64_t songNumber() const noexcept { return songCount; }
    /** The revision id the map file had on disk when it was last read or saved. */
    [[nodiscard]] const std::string& mapFileRevision() const noexcept { return fileRevision; }
    [[nodiscard]] const OtherVersion& otherVersion() const noexcept { return other; }
    [[nodiscard]] const velmora::EditHistory& editHistory() const noexcept { return history; }
    [[nodiscard]] AnalysisClient& analysisClient() noexcept { return *analysis; }

    //==============================================================================================
    // Commands and commits (ProcessorCommands.cpp)

    /** Applies the command to the history and commits the new map; a refusal becomes the
        status line. False without a song or when refused. */
    bool run (const velmora::Command& command, velmora::AddedAt addedAt, bool merge);
    /** Publishes the history's current snapshot as a new song, then runs followUp (may be
        empty) and tells the host and the listeners. */
    void commitMap (const std::function<void()>& followUp);
    /** False at the oldest step. */
    bool undo();
    /** False at the newest step. */
    bool redo();
    /** True when Re-analyse can run; otherwise the reason goes into reason when given. */
    [[nodiscard]] bool canReanalyse (std::string* reason = nullptr) const;
    /** Starts re-analysing the open song; false, with the reason on the status line, when it
        cannot. */
    bool reanalyse();
    /** Recomputes the automatic-marker summary and preview when an input changed. */
    void refreshAutoMarkerPreview();
    [[nodiscard]] const AutoPreview& autoMarkerPreview() const noexcept { return autoPreview; }
    /** How many times the preview was computed; tests read it. */
    [[nodiscard]] std::uint64_t autoPreviewComputations() const noexcept { return previewComputations; }
    [[nodiscard]] velmora::AutoMarkerForm& autoMarkerForm() noexcept { return autoForm; }
    [[nodiscard]] bool autoMarkersShown() const noexcept { return autoShown; }
    [[nodiscard]] bool autoMarkerPreviewOn() const noexcept { return autoPreviewOn; }

    //==============================================================================================
    // The views' small operations (ProcessorControls.cpp)

    /** Standalone: the player jumps to the editor's playhead. */
    void seekPlayer();
    /** Standalone: the player plays; plug-in: the host's transport plays. */
    [[nodiscard]] bool isPlaying() const noexcept;
    void setPlayhead (double seconds);
    /** direction -1 or +1. */
    void stepBar (int direction);
    void selectMarkers (const std::vector<std::int64_t>& ids, std::optional<double> seconds = std::nullopt);
    void setAudioOutput (bool available, const juce::String& text);
    [[nodiscard]] bool audioOutputAvailable() const noexcept { return outputAvailable; }
    [[nodiscard]] const juce::String& audioOutputText() const noexcept { return outputText; }
    void setClickBeats (bool on);
    void setClickHits (bool on);
    void setClickMarkers (bool on);
    void setClickBeatLevel (float level);
    void setClickHitLevel (float level);
    void setClickMarkerLevel (float level, bool persist);
    void setDetectSections (bool on);
    void setFastAnalysis (bool on);
    void setFindVocals (bool on);
    void setShowPulse (bool on);
    /** On only while a song is open. */
    void setShowMode (bool on);
    [[nodiscard]] bool showMode() const noexcept { return showModeOn; }
    void setLaneShown (std::uint64_t lane, bool shown);
    /** value 0 to 1. */
    void setSensitivity (double value);
    void setListShown (bool shown);
    [[nodiscard]] bool listHasFocus() const noexcept { return listFocus; }
    void setListFocus (bool focused) noexcept { listFocus = focused; }
    void setListNameFilter (const std::optional<std::vector<std::string>>& keys);
    void setListSection (const velmora::SectionFilter& filter);
    void filterList (const std::string& text);
    void setLoop (bool on);
    /** Standalone with a song only. */
    void setPlaying (bool on);
    /** Clamped to 0..1; a value that is not finite counts as 0.7. */
    void setSongVolume (float value, bool persist);
    [[nodiscard]] float songVolume() const noexcept { return player.songVolume(); }
    /** Standalone: percent, clamped by the player to 1..200. */
    void setSpeed (int percent);
    [[nodiscard]] double playbackRate() const noexcept;
    void showAutoMarkers (bool shown);
    void suggestMarkers();
    void showExport (bool shown);
    [[nodiscard]] bool exportShown() const noexcept { return exportBoxShown; }
    void showSimilar (bool shown);
    [[nodiscard]] bool similarShown() const noexcept { return similarPanelShown; }
    /** The shown matches' spans to the editor while the find-similar panel is shown. */
    void refreshSimilarMarks();
    /** direction -1 or +1; true when there was a match to go to. */
    bool goToMatch (int direction);
    /** Stops the running search, if any; the callers tell the listeners. */
    void cancelFindSimilar();
    /** Ends the playing of find-similar matches. */
    void stopMatchPlayback();
    /** Whether find-similar matches are being played one after another. */
    [[nodiscard]] bool playingMatches() const noexcept { return matchPlaying || ! matchQueue.empty(); }
    /** The player's loop: the editor's loop range while looping, none while matches play. */
    void syncLoop();
    /** The list's hidden sources follow the editor's hidden lanes and back. */
    void syncListSelection();
    /** The time selection, else the whole song; empty without a map. */
    [[nodiscard]] velmora::TempoScope tempoCommandInput() const;
    /** Raised whenever a search is cancelled or ends. */
    [[nodiscard]] std::uint64_t similarGeneration() const noexcept { return searchGeneration; }
    [[nodiscard]] SimilarProgress similarProgress() const;

    //==============================================================================================
    // Marker, section and tempo operations (ProcessorMarkers.cpp)

    /** Adds the markers of the automatic-markers panel's form; true when markers were added. */
    bool addAutoMarkers();
    /** Markers on every shown match (all) or on the ticked ones; true when markers were added. */
    bool markMatches (bool all);
    /** Deletes the selected markers that the marker list shows; true when any were deleted. */
    bool deleteSelectedMarkers();
    /** A marker where the playhead sounds now (not selected); true when one was added. */
    bool addMarkerAtPlayhead (bool bypassSnap);
    /** Moves the selected markers: direction -1 or +1, step 0 normal, 1 large, 2 fine. With
        mayMerge a run of nudges with nothing between them is one undo step. */
    bool nudge (int direction, int step, bool mayMerge);
    /** True when Detect sections can run; otherwise the reason goes into reason when given. */
    [[nodiscard]] bool canDetectSections (std::string* reason = nullptr) const;
    /** True when sections were detected, or the old ones were kept with a report. */
    bool detectSections();
    /** True when the tempo commands may run; otherwise the reason goes into reason when given. */
    [[nodiscard]] bool canChangeTempo (std::string* reason = nullptr) const;
    /** kind 0 doubles, 1 halves, 2 halves shifted one beat; true when applied. */
    bool changeTempo (int kind);
    /** One byte a bar of the current song view, nonzero for the least sure bars; computed once
        per song view. */
    [[nodiscard]] const std::vector<std::uint8_t>& markerFlags();
    /** Grows by 1 whenever the status line is set (not when it is cleared). */
    [[nodiscard]] std::uint64_t statusSetCount() const noexcept { return statusSets; }
    void setAutoMarkerPreviewOn (bool on) noexcept { autoPreviewOn = on; }
    /** The export choices themselves, which the text command interface changes in memory. */
    [[nodiscard]] velmora::ExportSettings& editableExportSettings() noexcept { return exportChoices; }

    //==============================================================================================
    // Find similar and version comparison (ProcessorSimilar.cpp)

    /** Starts a search on the editor's time selection in the session's mode, cancelling the
        running one; nothing without a song. */
    void findSimilar();
    /** A search's continuation: only the running search delivers, and only to its own song. */
    void similarSearchEnded (const std::shared_ptr<SimilarJob>& job, velmora::SimilarResult outcome,
                             std::shared_ptr<const velmora::SimilarFeatures> features, velmora::SimilarMode mode,
                             std::uint64_t number);
    /** The running search, or none; the find-similar panel reads its stage and progress. */
    [[nodiscard]] std::shared_ptr<SimilarJob> runningSearch() const { return similarJob; }
    /** Standalone: plays the searched selection and then the current match; true when it started. */
    bool playMatches();
    /** The timer's step: the next queued span once the one playing has stopped. */
    void playNextMatch();
    /** Starts comparing the open map with the other version beside the audio. */
    void compareVersions();
    /** A comparison's continuation: the lines count only while that other version is known. */
    void comparisonEnded (const std::filesystem::path& path, std::vector<std::string> lines);
    void dismissComparison();
    void dismissOtherVersion();

    //==============================================================================================
    /** Stores the layout when it differs; with persist the standalone saves its settings and the
        plug-in tells the host, and the listeners are told. evenIfSame also saves a layout that an
        earlier, unsaved call already stored, as at the end of a live divider drag, or that the
        user set back to the one held: its keys are written even when they did not change. */
    void setLayout (const UiLayout& changed, bool persist, bool evenIfSame = false);
    /** setLayout with the hit lanes hidden when shown is false, persisting. */
    void setHitsShown (bool shown);

    //==============================================================================================
    // Saving

    /** Saves the map to its own place (mapPath); allowOther lets it replace another version of
        the map there. Without a place the save problem says to use Save as. */
    void save (bool allowOther);
    /** Saves the map to target. Another version there is replaced unasked only when target is
        the path the user confirmed in the file chooser; a name changed after the chooser asks
        first. The standalone program makes target the map's own file; the plug-in writes a copy. */
    void saveAs (const std::filesystem::path& target, const std::filesystem::path& confirmed);
    /** The map's own file: the file it came from or was saved to, else beside its audio; empty
        without a song or a place. */
    [[nodiscard]] std::filesystem::path mapPath() const;
    /** A save of exactly the current revision to the map's own place is running. */
    [[nodiscard]] bool isSavingCurrent() const;
    /** Answers the other-version question by opening the version that is there. */
    void reopenSong();
    /** Calls a kept after-save action with not-saved and forgets it. */
    void runWhenSaved();
    /** Keeps action for the end of the save in progress (or the next one), called with saved. */
    void whenSaved (std::function<void (bool saved)> action);
    /** An action is kept for the end of a save. */
    [[nodiscard]] bool waitsForSave() const noexcept { return afterSave != nullptr; }
    /** Clears the save problem; unless keepWaiting, ends a wait for the save with not-saved. */
    void dismissSaveProblem (bool keepWaiting);

    [[nodiscard]] bool isSaving() const noexcept { return saving; }
    [[nodiscard]] const std::filesystem::path& pathBeingSaved() const noexcept { return savingPath; }
    [[nodiscard]] const juce::String& saveProblem() const noexcept { return saveProblemText; }
    /** A save was refused because another version of the map is at its target. */
    [[nodiscard]] bool otherVersionAtTarget() const noexcept { return otherVersionQuestion; }
    [[nodiscard]] std::uint64_t savedCount() const noexcept { return saveCount; }

    //==============================================================================================
    // Exporting and the notices

    /** What the editor shows of the running or last export. */
    struct ExportState
    {
        bool running = false;
        bool cancelling = false;
        double progress = 0.0; ///< 0 to 1
        juce::String stage;
        bool replaceQuestion = false;        ///< stopped before writing: files are there
        std::vector<std::string> toReplace;  ///< their names, UTF-8
        juce::String summary;
        bool cancelled = false;
        bool problem = false;
        std::vector<std::string> written;    ///< names of the files written, UTF-8
        std::uint64_t count = 0;             ///< exports that ended with an outcome
    };

    /** Starts an export of the current map on a job; nothing without a map or while one runs.
        allowReplace lets it write over files that are there already. */
    void startExport (bool allowReplace);
    /** Asks the running export to stop; its outcome follows. */
    void cancelExport();
    /** Stores a running export's progress (posted by its job). */
    void exportProgress (double fraction, const juce::String& stage);
    /** Ends the export: the replace question without an outcome, else the outcome's lines. */
    void exportFinished (const velmora::ExportPlan& plan, const std::optional<velmora::ExportOutcome>& outcome);
    /** Answers no to the replace question. */
    void dismissExportResult();
    [[nodiscard]] const ExportState& exportState() const noexcept { return exportRun; }

    void dismissOpenError();
    void dismissResult();
    void dismissStatus();

    /** The text command interface's reply for a line not carried out: the status line, or
        "there was nothing to do" when it is empty. Always false. */
    [[nodiscard]] static bool statusReply (const Processor& processor, std::string& reply);
    /** Reads one word of a command line as a number, locale-free, with std::from_chars (the
        longest leading number, 0 for none; a magnitude too small to hold reads as 0) when every character is one of "0123456789.-+eE"
        and the value is finite; otherwise replaces reply with "'<word>' is not a number",
        leaves number alone and gives false. */
    [[nodiscard]] static bool readNumberWord (std::string& reply, const std::string& word, double& number);

    //==============================================================================================
    // The host's saved state

    /** A song part of the saved state, shared and never changed once made. */
    using StatePart = std::shared_ptr<const StateBytes>;

    /** The song part of the saved state, never null: a pending received part unchanged, "VLM0"
        without a song, else the container of the current map (cached per song revision). Any
        thread. */
    [[nodiscard]] StatePart songState();
    /** Whether a state the host gave is still being read and checked, or waits to be installed.
        Any thread. */
    [[nodiscard]] bool stateArriving();
    /** The message-thread half of setStateInformation: installs the newest pending state once
        its job has read and checked it. */
    void applyPendingState();

    //==============================================================================================
    // The song's place on the REAPER track and the REAPER operations (ProcessorReaper*.cpp)

    /** The user's answers: replace the project's tempo map, apply at the map's saved position. */
    using ReaperConsent = velmora::reaper::ReaperConsent;

    /** The REAPER question that is up, for the editor and the export box. */
    struct ReaperQuestion
    {
        bool up = false;
        std::string id; ///< "reaper-place" or "reaper-tempo"
        std::string question;
        std::string detail;
        std::string button;
        std::uint64_t count = 0; ///< raised for every question asked
        ReaperConsent consent;   ///< what confirming applies with
    };

    /** The last REAPER operation's report. */
    struct ReaperResult
    {
        std::string text;
        bool problem = false;
        std::optional<velmora::reaper::GridCheck> grid; ///< the last grid check
    };

    /** What the last placement refresh found besides the offset and scale. */
    struct SongPlacement
    {
        velmora::reaper::ItemHandle item = nullptr; ///< the item that plays the song
        std::string notice;
        std::string warning; ///< asked before an apply: the song's item was not found
        double hostRate = 1.0; ///< REAPER's master play rate
    };

    /** Keeps the placement up to date with the project. force: a definite answer, hashing a
        candidate file now instead of in the background. */
    void refreshPlacement (bool force);
    /** Opens the audio of the track's usable item as the song; false, with the reason on the
        status line, when there is none or REAPER is not there. */
    bool takeTrackAudio();
    /** applyWith the flag and no answer about the saved position. */
    void applyToReaper (bool replaceTempoMap);
    /** Applies the map into the REAPER project, or asks a question first, or waits until a
        second has passed since the host was told of a change. */
    void applyWith (ReaperConsent consent);
    /** applyWith the consent of the question that is up; nothing without one. */
    void confirmReaper();
    /** Answers no to the question that is up; nothing without one. */
    void declineReaper();
    /** Compares REAPER's grid with the map at the song's placement and shows the result. */
    void checkReaperGrid();
    /** Hashes the file on a job thread and sets its cached verdict when the song still has the
        expected SHA-256 (64 hexadecimal digits). */
    void compareInBackground (const std::string& path, const std::string& expectedSha256);
    /** The plug-in, connected to REAPER. */
    [[nodiscard]] bool inReaper() const;
    /** The song time the views show as the play position; 0 without a song view. */
    [[nodiscard]] double playheadSeconds();

    [[nodiscard]] const ReaperQuestion& reaperQuestion() const noexcept { return question; }
    /** One line per step, each starting with its kind ("asked: ", "applied: ", "failed: ", "grid: ", "kept: "). */
    [[nodiscard]] const std::vector<std::string>& reaperLog() const noexcept { return reaperLines; }
    [[nodiscard]] const ReaperResult& reaperResult() const noexcept { return reaperOutcome; }
    [[nodiscard]] std::uint64_t reaperApplies() const noexcept { return appliesDone; }
    [[nodiscard]] bool reaperApplyWaiting() const noexcept { return applyWaiting; }
    [[nodiscard]] const SongPlacement& songPlacement() const noexcept { return placement; }
    /** Project seconds at which song time 0 plays. */
    [[nodiscard]] double placementOffsetSeconds() const noexcept { return placementOffset; }
    /** Song seconds per project second: the song item's play rate. */
    [[nodiscard]] double placementRate() const noexcept { return placementScale; }
    /** The item files whose verdict is cached. */
    [[nodiscard]] std::size_t cachedItemFiles() const noexcept { return itemFiles.verdicts.size(); }
    /** What taking the track's audio last said about its items. */
    [[nodiscard]] const juce::String& trackAudioNote() const noexcept { return trackAudioText; }
    /** The standalone device's output latency in seconds, which the shown position waits out. */
    void setOutputLatency (double seconds) noexcept { outputLatency = seconds; }
    [[nodiscard]] double outputLatencySeconds() const noexcept { return outputLatency; }
    /** Replaces the steady clock the play positions are read with; tests pass a fake one. */
    void setClock (velmora::Playback::Clock replacement) noexcept { clock = replacement; }

private:
    void loadSettings();
    /** Sets every key the settings file holds for this deliverable from where it lives. */
    void storeSettings();
    void startSave (const velmora::SaveRequest& request);
    void saveFinished (const velmora::SaveOutcome& outcome);
    /** A new song's part of songLoaded: no export state, no save problem, no wait for a save. */
    void forgetSaveAndExport();
    void resetOpenProgress();
    /** The flags of the open about to start, and its progress: busy at its first stage. */
    void beginOpen (bool keepTheMap, bool reanalyse, std::string fileName, std::string stage);
    /** A request for path with the analysis settings. */
    [[nodiscard]] AnalysisClient::Request settingsRequest (const std::filesystem::path& path) const;
    void startOpen (AnalysisClient::Request request);
    /** Records the time of the change and tells the host that the state changed. */
    void tellHostStateChanged();
    /** Plug-in only: the host stores the state again. */
    void markStateChanged();
    /** Keeps the song part of a state that cannot be shown to go back to the host, only while
        no song is open: an open song stays what the host saves. Any thread. */
    void keepRefused (std::span<const std::uint8_t> part);
    /** Message thread: starts the job that reads and checks the pending state of generation,
        whose end installs it or says why not; nothing when a newer state has arrived. */
    void readPendingState (std::uint64_t generation);
    void dropAutoPreview();
    void setResult (std::string text);
    void playQueuedMatch();
    /** The view's own map shares the parts a view is drawn from with map. */
    [[nodiscard]] static bool viewFits (const velmora::SongView& view, const velmora::BeatMap& map);
    /** A new view of the song's map, named after its audio file (else its map file). */
    [[nodiscard]] std::shared_ptr<const velmora::SongView> viewOf (const velmora::LoadedSong& loaded) const;

    const bool standalone;

    // Built in this order and destroyed in the reverse one.
    mutable std::mutex songLock;
    std::shared_ptr<const velmora::LoadedSong> song;
    std::uint64_t songRevision = 0;

    velmora::EditorModel editor;
    velmora::EditHistory history { 200 };
    velmora::Playback player;
    velmora::MarkerListModel markerList;
    bool listShown = false;
    bool listFloating = false;
    velmora::SimilarSession similar;

    // The automatic-markers panel's form and its cached preview.
    struct PreviewKey
    {
        const velmora::BeatMap* map = nullptr;
        double sensitivity = 0.0;
        std::uint32_t lanes = 0;
        velmora::AutoMarkerForm form;
        bool preview = true;
        std::vector<std::int64_t> selected;
        std::optional<std::int64_t> section;
        std::optional<std::pair<double, double>> timeSelection;
        int vocals = 0;
        bool operator== (const PreviewKey&) const = default;
    };
    velmora::AutoMarkerForm autoForm;
    bool autoShown = false;
    bool autoPreviewOn = true;
    std::optional<PreviewKey> previewKey;
    AutoPreview autoPreview;
    std::uint64_t previewComputations = 0;

    // The open in progress.
    bool reanalysis = false;
    bool reanalysisSections = true; ///< detectSections as the running re-analysis started
    bool keepMap = false;
    OpenProgress progress;
    std::uint64_t songCount = 0;
    std::string fileRevision;
    std::string nudgeRevision;
    std::uint64_t statusSets = 0;
    std::vector<std::uint8_t> leastSure;               ///< one byte a bar of flagsView
    std::shared_ptr<const velmora::SongView> flagsView; ///< the view leastSure was made from
    OtherVersion other;
    std::filesystem::path trackAudioPath; ///< a track-audio request: the path asked for
    juce::String trackAudioText;          ///< and the text when it has arrived
    std::uint32_t lastChangeTime = 0;     ///< juce::Time::getMillisecondCounter

    // Find similar.
    std::shared_ptr<SimilarJob> similarJob;
    std::uint64_t searchGeneration = 0;
    std::shared_ptr<const velmora::SimilarFeatures> rhythmFeatures;
    std::shared_ptr<const velmora::SimilarFeatures> soundFeatures;
    std::uint64_t featuresSong = 0; ///< the song number both feature caches belong to
    std::vector<std::pair<double, double>> matchQueue;
    bool matchPlaying = false;

    // The views' choices.
    bool showModeOn = false;
    bool exportBoxShown = false;
    bool similarPanelShown = false;
    bool listFocus = false;
    bool outputAvailable = false;
    juce::String outputText;

    std::unique_ptr<ReaperBridge> reaperBridge;
    ReaperHost* reaper = nullptr;
    double placementOffset = 0.0;
    double placementScale = 1.0;

    // The REAPER side (ProcessorReaper*.cpp).
    struct ItemFileCache
    {
        std::map<std::string, velmora::ItemFile> verdicts; ///< by the item file's UTF-8 path
        std::string songPath;
        std::string songSha256; ///< the key of the current check
    };
    void ask (const std::string& id, const std::string& text, const std::string& detail, const std::string& button,
              ReaperConsent consent);
    void logReaper (const std::string& line);
    /** Takes the question down and forgets its texts; its id stays for the answer's report. */
    void dropReaperQuestion();
    void showReaperResult (const std::string& text, const velmora::reaper::GridCheck& check);
    /** Shows the text as the failed outcome of a REAPER request, with its "failed: " log line. */
    void reportReaperFailure (const std::string& text);
    [[nodiscard]] bool reaperReady (const char* what);
    [[nodiscard]] velmora::ItemFile checkItemFile (const velmora::TrackItem& item, const std::string& songPath,
                                                   double songLength, bool ownAudio, bool force);
    [[nodiscard]] std::int64_t steadyNow() const noexcept;
    SongPlacement placement;
    ItemFileCache itemFiles;
    std::shared_ptr<std::atomic<bool>> hashCancel = std::make_shared<std::atomic<bool>> (false);
    ReaperQuestion question;
    ReaperResult reaperOutcome;
    std::vector<std::string> reaperLines;
    std::uint64_t appliesDone = 0;
    bool applyWaiting = false;
    PlayheadFollower follower;
    double outputLatency = 0.0;
    std::atomic<velmora::Playback::Clock> clock { nullptr };

    velmora::LiveClick liveClick;
    velmora::ExportSettings exportChoices;

    juce::ListenerList<Listener> listeners;

    // The host's transport as the audio thread last read it (plug-in).
    std::atomic<bool> hostKnown { false };
    std::atomic<bool> hostIsPlaying { false };
    std::atomic<double> hostSeconds { 0.0 };
    std::atomic<double> hostBpm { 0.0 };
    std::atomic<double> hostRate { 1.0 };
    velmora::HostPosition hostPosition;
    double lastFollowedHostTime = std::numeric_limits<double>::quiet_NaN(); ///< none yet
    bool playerPositioned = false;

    juce::String status;
    juce::String result;
    bool showPulse = true;
    bool sectionsOnOpen = true; ///< the detectSections setting
    bool findVocals = true;
    bool fastAnalysis = false;
    std::unique_ptr<SettingsFile> settings;
    juce::String settingsNotice;
    bool settingsNoticeFromSave = false;
    bool settingsFailureTold = false; ///< a failed save was told and none succeeded since
    std::unique_ptr<AnalysisClient> analysis;

    UiLayout layout;
    std::uint64_t layoutChanges = 0;
    mutable std::mutex layoutLock; ///< guards stateLayout, which a host thread reads
    UiLayout stateLayout;


    // Saving
    velmora::SaveQueue saveQueue;
    bool saving = false;
    std::filesystem::path savingPath;
    juce::String saveProblemText;
    bool saveProblemShown = false;
    bool otherVersionQuestion = false;
    std::uint64_t saveCount = 0;
    std::function<void (bool)> afterSave;

    ExportState exportRun;
    std::shared_ptr<std::atomic<bool>> exportCancel;

    // The host's saved state; each lock is held only to copy or swap.
    std::mutex stateCacheLock;
    StatePart stateCache;
    std::optional<std::uint64_t> stateCacheRevision;
    StateEncoder stateEncoder;
    /** The last whole chunk handed to the host or accepted from it, under stateCacheLock: what
        goes back when a map cannot be written, as the host stores whatever the block holds. It
        is lastPart followed by lastBlock. */
    StatePart lastPart;
    std::vector<std::uint8_t> lastBlock;

    struct PendingState
    {
        StatePart chunk;            ///< the whole chunk as the host gave it; null when none is pending
        std::size_t partLength = 0; ///< of the song part at its start
        bool read = false;          ///< the job has read and checked the song part
        std::shared_ptr<const velmora::BeatMap> map; ///< null for "VLM0"
        std::string path;
        UiLayout layout;
        ClickSettings click;
        std::uint64_t generation = 0;

        /** The received song part, within chunk; empty when none is pending. */
        [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept
        {
            return chunk != nullptr ? std::span<const std::uint8_t> (chunk->pieces.front()->data(), partLength)
                                    : std::span<const std::uint8_t>();
        }
    };
    std::mutex pendingLock;
    PendingState pending;
    StatePart keptState;            ///< a song part that could not be shown, or null; under pendingLock
    std::uint64_t keptRevision = 0; ///< the song revision it stands for

    ThreadStarter threadStarter;
    std::vector<std::unique_ptr<Job>> jobs;
    std::shared_ptr<Link> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

/** The value of the environment variable, nothing when it is unset, empty or not UTF-8; a
    value that is not UTF-8 also sets *unreadable when it is given. */
[[nodiscard]] std::optional<std::string> envText (const char* name, bool* unreadable = nullptr);

/** The value of the environment variable as a path; empty when it is unset, empty or not
    UTF-8 (which sets *unreadable when it is given). */
[[nodiscard]] std::filesystem::path envPath (const char* name, bool* unreadable = nullptr);

/** The user's home folder: HOME when it is set, else the home folder the password database
    gives this user when that is an absolute UTF-8 path; empty when there is none, which sets
    *unknown when it is given (as does a HOME that is not UTF-8). */
[[nodiscard]] std::filesystem::path homeFolder (bool* unknown = nullptr);

/** The XDG folder the variable names when it is absolute, else fallback in the home folder;
    a variable read that is not UTF-8, or no home folder, sets *unknown when it is given. */
[[nodiscard]] std::filesystem::path xdgFolder (const char* variable, const char* fallback, bool* unknown = nullptr);

/** Where the settings file lies: VELMORA_SETTINGS when set (exactly "off": nothing), else
    Velmora/Velmora.settings in the XDG configuration folder; nothing when that folder cannot
    be known (a variable that is not UTF-8, or no home folder). */
[[nodiscard]] std::optional<std::filesystem::path> settingsPath();

/** The helper's options when the running module lies in programFolder: the helper program,
    the cache root and the models folder found from the environment and the folders around it. */
[[nodiscard]] velmora::OpenOptions workerOptionsFor (const std::filesystem::path& programFolder);

/** The save job: writes the map snapshot (velmora::save_map_file) and hands the outcome to end
    on the message thread. A failure to write is part of the outcome, never an exception. */
[[nodiscard]] Processor::JobFunction saveJob (std::shared_ptr<const velmora::BeatMap> map, std::filesystem::path path,
                                              std::string expectedRevisionId, bool replaceOther, bool ownFileWithoutIds,
                                              std::function<void (Processor&, const velmora::SaveOutcome&)> end);

/** Runs the call on the message thread with the link's processor, or not at all once that
    processor is gone. Safe to call from any thread. */
void postToOwner (std::shared_ptr<Processor::Link> link, Processor::Continuation call);

/** An export's progress function that hands on a report only when its whole percent (the
    fraction times 100, cut toward zero) differs from the last one handed on; the first always
    goes. Safe to call from the export's job thread. */
[[nodiscard]] velmora::ExportProgress percentSteps (std::function<void (double fraction, const std::string& stage)> post);

/** The export's result when it stopped for want of memory. */
inline constexpr const char* export_out_of_memory_sentence =
    "The export stopped because the computer ran out of memory. Close other programs and try again.";

} // namespace vm_app

/** JUCE's plug-in factory: both deliverables make the processor through it, with JUCE's
    wrapper type set around the call. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
