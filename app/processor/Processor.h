#pragma once

// The audio processor at the centre of both deliverables: it owns the open song and every
// model that works on it, renders the song in the standalone program and adds the live click
// to a host's audio in the plug-in. Everything but the block processing runs on the message
// thread; the views learn of changes through Listener.

#include "app/processor/UiLayout.h"
#include "app/state/ClickSettings.h"
#include "app/state/SongContainer.h"
#include "core/editing/edit_history.h"
#include "core/editor/editor_model.h"
#include "core/export/export_settings.h"
#include "core/export/export_writing.h"
#include "core/markerlist/marker_list_model.h"
#include "core/playback/host_position.h"
#include "core/playback/live_click.h"
#include "core/playback/playback.h"
#include "core/saving/save_queue.h"
#include "core/similar/similar_session.h"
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
struct ExportPlan;
}

namespace vm_app
{

class ReaperBridge;
class ReaperHost;

class Processor : public juce::AudioProcessor,
                  public juce::VST3ClientExtensions,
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
    /** Clears the save problem; unless keepWaiting, ends a wait for the save with not-saved. */
    void dismissSaveProblem (bool keepWaiting);

    [[nodiscard]] bool isSaving() const noexcept { return saving; }
    [[nodiscard]] const std::filesystem::path& pathBeingSaved() const noexcept { return savingPath; }
    [[nodiscard]] const juce::String& saveProblem() const noexcept { return saveProblemText; }
    /** A save was refused because another version of the map is at its target. */
    [[nodiscard]] bool otherVersionAtTarget() const noexcept { return otherVersionQuestion; }
    [[nodiscard]] std::uint64_t savedCount() const noexcept { return saveCount; }
    /** The song number: grows by 1 with every song installed, not with edits. */
    [[nodiscard]] std::uint64_t songNumberNow() const noexcept { return songNumber; }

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
    [[nodiscard]] const juce::String& openError() const noexcept { return openErrorText; }
    [[nodiscard]] const juce::String& resultLine() const noexcept { return result; }

    /** The text command interface's reply for a line not carried out: the status line, or
        "there was nothing to do" when it is empty. Always false. */
    [[nodiscard]] static bool statusReply (const Processor& processor, std::string& reply);
    /** Reads one word of a command line as a number with JUCE's locale-free reading (the
        longest leading number, 0 for none) when every character is one of "0123456789.-+eE"
        and the value is finite; otherwise replaces reply with "'<word>' is not a number",
        leaves number alone and gives false. */
    [[nodiscard]] static bool readNumberWord (std::string& reply, const std::string& word, double& number);

    //==============================================================================================
    // The host's saved state

    /** The song part of the saved state: a pending received part unchanged, "VLM0" without a
        song, else the container of the current map (cached per song revision). Any thread. */
    [[nodiscard]] std::vector<std::uint8_t> songState();
    /** The audio path record of a song (UTF-8): its audio path, else the wanted one; empty
        when it is the map's own source path or is not UTF-8. */
    [[nodiscard]] static std::string statePath (const velmora::LoadedSong& song);
    /** The message-thread half of setStateInformation: installs the newest pending state. */
    void applyPendingState();

private:
    void loadSettings();
    void startSave (const velmora::SaveRequest& request);
    void saveFinished (const velmora::SaveOutcome& outcome);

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
    bool showPulse = true;
    bool detectSections = true;
    bool findVocals = true;
    bool fastAnalysis = false;
    std::unique_ptr<juce::PropertiesFile> settings;

    UiLayout layout;
    std::uint64_t layoutChanges = 0;
    mutable std::mutex layoutLock; ///< guards stateLayout, which a host thread reads
    UiLayout stateLayout;

    juce::String result;
    juce::String openErrorText;
    std::uint64_t songNumber = 0;

    // Saving
    velmora::SaveQueue saveQueue;
    bool saving = false;
    std::filesystem::path savingPath;
    juce::String saveProblemText;
    bool saveProblemShown = false;
    bool otherVersionQuestion = false;
    std::uint64_t saveCount = 0;
    std::string fileRevision; ///< the revision last read from or written to mapPath; empty: none
    std::function<void (bool)> afterSave;

    ExportState exportRun;
    std::shared_ptr<std::atomic<bool>> exportCancel;

    // The host's saved state; each lock is held only to copy or swap.
    std::mutex stateCacheLock;
    std::vector<std::uint8_t> stateCache;
    std::optional<std::uint64_t> stateCacheRevision;
    StateEncoder stateEncoder;

    struct PendingState
    {
        std::vector<std::uint8_t> bytes; ///< the received song part; empty when none is pending
        std::shared_ptr<const velmora::BeatMap> map; ///< null for "VLM0"
        std::string path;
        UiLayout layout;
        ClickSettings click;
        std::uint64_t generation = 0;
    };
    std::mutex pendingLock;
    PendingState pending;
    std::vector<std::uint8_t> keptState; ///< a song part that could not be shown; under pendingLock
    std::uint64_t keptRevision = 0;      ///< the song revision it stands for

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

/** An export's progress function that hands on a report only when its whole percent (the
    fraction times 100, cut toward zero) differs from the last one handed on; the first always
    goes. Safe to call from the export's job thread. */
[[nodiscard]] velmora::ExportProgress percentSteps (std::function<void (double fraction, const std::string& stage)> post);

} // namespace vm_app

/** JUCE's plug-in factory: both deliverables make the processor through it, with JUCE's
    wrapper type set around the call. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
