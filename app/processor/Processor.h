#pragma once

// The audio processor at the centre of both deliverables: it owns the open song and every
// model that works on it, renders the song in the standalone program and adds the live click
// to a host's audio in the plug-in. Everything but the block processing runs on the message
// thread; the views learn of changes through Listener.

#include "app/analysis/AnalysisClient.h"
#include "app/processor/UiLayout.h"
#include "core/editing/edit_history.h"
#include "core/editor/editor_model.h"
#include "core/editor/auto_marker_command.h"
#include "core/export/export_settings.h"
#include "core/markerlist/marker_list_model.h"
#include "core/playback/host_position.h"
#include "core/playback/live_click.h"
#include "core/playback/playback.h"
#include "core/similar/similar_session.h"
#include "core/saving/map_file.h"
#include "core/song/open_options.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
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
struct SimilarFeatures;
struct SoundBands;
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

    //==============================================================================================
    /** Reaps finished jobs and runs job on a thread of its own; its continuation runs later on
        the message thread while the processor lives. Throws std::system_error when no thread
        can be started, and then adds no job. */
    void inBackground (JobFunction job);
    /** inBackground for callers that roll back themselves: false, with the status line set to
        one sentence, when no thread could be started. */
    [[nodiscard]] bool tryInBackground (JobFunction job);
    /** The jobs not yet reaped. */
    [[nodiscard]] std::size_t jobCount() const noexcept { return jobs.size(); }
    /** Replaces how job threads are started; tests make it fail. */
    void setThreadStarter (ThreadStarter starter) { threadStarter = std::move (starter); }

    /** The settings as loaded or last changed: processor flags asked for on every open. */
    [[nodiscard]] bool pulseShown() const noexcept { return showPulse; }
    [[nodiscard]] bool sectionsDetected() const noexcept { return detectSections; }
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
    /** The open settings file; null when VELMORA_SETTINGS is "off". */
    [[nodiscard]] juce::PropertiesFile* settingsFile() const noexcept { return settings.get(); }

    /** Writes every setting into the settings file, saves it on a job thread and tells the
        listeners; with settings off it only tells them. The plug-in first re-reads the file,
        so the keys only the standalone program writes stay as another process left them. */
    void settingsChanged();

    /** The analysis helper's options for an open, found beside the running module. */
    [[nodiscard]] velmora::OpenOptions workerOptions() const;

    /** The timecode setters: a record equal to the current one does nothing; otherwise the
        marker list takes it and the settings are saved. */
    void setTimecode (const velmora::TimecodeSettings& timecode);
    /** Keeps the start timecode, its frame capped at the new rate's last one. */
    void setTimecodeRate (int rateIndex);
    /** Keeps the start timecode. */
    void setTimecodeRounding (std::int32_t rounding);
    /** False, changing nothing, when the text reads as neither a timecode nor a time. */
    [[nodiscard]] bool setTimecodeStart (const std::string& text);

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

    /** Called by the settings and export boxes after every change they make. */
    void settingsEdited() { settingsChanged(); }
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
    /** The player's loop: the editor's loop range while looping, none while matches play. */
    void syncLoop();
    /** The list's hidden sources follow the editor's hidden lanes and back. */
    void syncListSelection();
    /** The time selection, else the whole song; empty without a map. */
    [[nodiscard]] velmora::TempoScope tempoCommandInput() const;
    /** Raised whenever a search is cancelled or ends. */
    [[nodiscard]] std::uint64_t similarGeneration() const noexcept { return searchGeneration; }

private:
    void loadSettings();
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
    void dropAutoPreview();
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
    OtherVersion other;
    std::filesystem::path trackAudioPath; ///< a track-audio request: the path asked for
    juce::String trackAudioText;          ///< and the text when it has arrived
    std::uint32_t lastChangeTime = 0;     ///< juce::Time::getMillisecondCounter

    // Find similar.
    std::shared_ptr<SimilarJob> similarJob;
    std::uint64_t searchGeneration = 0;
    std::shared_ptr<const velmora::SimilarFeatures> rhythmFeatures;
    std::shared_ptr<const velmora::SoundBands> soundFeatures;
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
    bool detectSections = true;
    bool findVocals = true;
    bool fastAnalysis = false;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<AnalysisClient> analysis;

    UiLayout layout;
    std::uint64_t layoutChanges = 0;
    mutable std::mutex layoutLock; ///< guards stateLayout, which a host thread reads
    UiLayout stateLayout;

    ThreadStarter threadStarter;
    std::vector<std::unique_ptr<Job>> jobs;
    std::shared_ptr<Link> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

/** The value of the environment variable as a path; empty when it is unset or empty. */
[[nodiscard]] std::filesystem::path envPath (const char* name);

/** The XDG folder the variable names when it is absolute, else fallback in the home folder. */
[[nodiscard]] std::filesystem::path xdgFolder (const char* variable, const char* fallback);

/** Where the settings file lies: VELMORA_SETTINGS when set (exactly "off": nothing), else
    Velmora/Velmora.settings in the XDG configuration folder. */
[[nodiscard]] std::optional<std::filesystem::path> settingsPath();

/** The helper's options when the running module lies in programFolder: the helper program,
    the cache root and the models folder found from the environment and the folders around it. */
[[nodiscard]] velmora::OpenOptions workerOptionsFor (const std::filesystem::path& programFolder);

/** The save job: writes the map snapshot and hands the outcome to end on the message thread.
    A failure to write is part of the outcome, never an exception. */
[[nodiscard]] Processor::JobFunction saveJob (std::shared_ptr<const velmora::BeatMap> map, std::filesystem::path path,
                                              std::string expectedRevisionId, bool replaceOther,
                                              std::function<void (Processor&, const velmora::SaveOutcome&)> end);

} // namespace vm_app

/** JUCE's plug-in factory: both deliverables make the processor through it, with JUCE's
    wrapper type set around the call. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
