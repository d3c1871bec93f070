#pragma once

// The whole user interface of one processor: the standalone program's window content and the
// editor a VST3 host shows for the plug-in. It builds its children in a fixed order, lays out
// the top bar and the tool row for the width it has, and follows the processor.

#include "app/boxes/AboutBox.h"
#include "app/boxes/ColourBox.h"
#include "app/boxes/KeysBox.h"
#include "app/editor/Divider.h"
#include "app/editor/EditorRegions.h"
#include "app/editor/SpeedField.h"
#include "app/feedback/FeedbackBox.h"
#include "app/look/Look.h"
#include "app/look/BarText.h"
#include "app/look/IconButton.h"
#include "app/look/Wakeups.h"
#include "app/look/WindowButton.h"
#include "app/processor/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vm_app
{

class HitsHeader;
class MarkerListPanel;
class ShowView;
class TimelineView;
class TrackStrip;

/** The standalone main window's controls of its own frame; the plug-in never gives them. */
struct WindowControls
{
    std::function<void()> minimise;
    std::function<void()> maximiseOrRestore;
    std::function<void()> close;
    std::function<bool()> isMaximised;
    std::function<void()> showSystemMenu;
    std::function<void (bool)> setFullScreen;
    std::function<bool()> isFullScreen;
};

// The side panels and the export box the editor shows (EditorSidePanels.cpp).
class AutoMarkersPanel;
class SimilarPanel;
class ExportBox;

class EditorComponent : public juce::AudioProcessorEditor,
                        public juce::FileDragAndDropTarget,
                        public juce::TooltipClient,
                        private Processor::Listener,
                        private WakeTarget,
                        private juce::Timer
{
public:
    class ReadoutBox;
    class Painter;
    class FactsPanel;
    class FactsView;
    class ListWindow;
    class StatusPanel;
    class SwatchButton;
    class PromptBox;
    class SettingsBox;

    /** Why the editor must become safe to leave. */
    enum class Leaving
    {
        closeWindow = 0,
        openAnother = 1
    };

    /** A question for the prompt box. */
    struct Prompt
    {
        juce::String id;
        juce::String title;
        juce::String text;
        std::vector<std::pair<juce::String, std::function<void()>>> buttons;
        std::function<void()> onDismiss;
        /** The primary button's caption, which Return presses; empty for none. */
        juce::String defaultCaption;
    };

    /** What the tool row needs at one compaction level, in pixels. */
    struct ToolRowWidths
    {
        int gap = 0;
        int smallGap = 0;
        int songLevelWidth = 0;
        int beatsWidth = 0;
        int hitsWidth = 0;
        int markersWidth = 0;
        int clickLabelWidth = 0;
        int need = 0;
    };

    /** Builds every child; the processor must outlive the editor. */
    explicit EditorComponent (Processor& owner);
    ~EditorComponent() override;

    //==============================================================================================
    /** Sets on the tool row's buttons what shows at the level (0..9) and measures the row. */
    [[nodiscard]] ToolRowWidths toolRowNeeds (int level);
    /** The widest ideal width of the Snap button over its six captions in the current form,
        at most 150 short or 230 long; the shown caption stays. */
    [[nodiscard]] int snapButtonWidth();

    /** Lays out the top bar in the rectangle and chooses its level (0..7) and the readout's. */
    void layoutTopBar (juce::Rectangle<int> bar);
    /** Lays out the tool row in the rectangle and chooses its level (0..9). */
    void layoutToolRow (juce::Rectangle<int> bar);
    /** Centres the overlay boxes under the top bar; the dimming layer covers the editor. */
    void placeOverlays();
    /** The boxes that lie over the editor, centred by placeOverlays, in their order from back to front. */
    [[nodiscard]] std::array<juce::Component*, 5> overlayBoxes() const;
    /** The editor's device pixels are at most those of 1920 x 1080: a divider drag may then
        change the layout live. */
    [[nodiscard]] bool isLiveLayout() const;

    /** Stores the main window's controls, shows the three caption buttons and lays out again. */
    void setWindowControls (WindowControls controls);

    /** The standalone application's audio-settings action; the Audio button shows only with it. */
    void setAudioSettingsAction (std::function<void()> action);
    /** Asked instead of the system whether a key is down, when set. */
    std::function<bool (int)> keyStateQuery;

    /** The song title the top bar keeps room for; the editor's refresh sets it. Lays out again
        when it changes. */
    void setSongTitle (const juce::String& title);

    [[nodiscard]] bool isCompact() const noexcept { return compact; }
    [[nodiscard]] int topBarLevel() const noexcept { return topLevel; }
    [[nodiscard]] int toolRowLevel() const noexcept { return toolLevel; }
    [[nodiscard]] bool shortClickCaptions() const noexcept { return shortClicks; }
    [[nodiscard]] bool shortSnapCaption() const noexcept { return shortSnap; }
    [[nodiscard]] ReadoutBox& readout() noexcept { return *readoutBox; }
    [[nodiscard]] TimelineView& timeline() noexcept { return *timelineView; }
    [[nodiscard]] juce::Rectangle<int> titleArea() const noexcept { return titleBounds; }
    [[nodiscard]] const std::vector<int>& groupLines() const noexcept { return groupLineXs; }

    /** Docks the marker list in the editor or floats it in its window, as the processor's list
        settings say (floating only while the editor shows). */
    void syncListWindow();
    [[nodiscard]] MarkerListPanel& markerListPanel() noexcept { return *markerList; }
    /** The floating list's window; null while the list is docked or hidden. */
    [[nodiscard]] juce::DocumentWindow* floatingListWindow() const noexcept;

    // The timeline's companions: the track strip, the hits header and the show view (EditorViews.cpp).
    [[nodiscard]] TrackStrip& trackStrip() noexcept { return *strip; }
    [[nodiscard]] HitsHeader& hitsHeader() noexcept { return *header; }
    [[nodiscard]] ShowView& showView() noexcept { return *show; }
    /** Whether the show view is up. */
    [[nodiscard]] bool isShowMode() const;
    /** Shows or hides the show view as the processor's show mode says, ending show mode when it
        is not available (no song); the refresh calls it. */
    void updateShowView (bool available);
    /** Opens the timeline's name editor on the first selected marker, else on the selected
        section; nothing without either. */
    void startRename();

    //==============================================================================================
    // The window's frame and panes.

    /** Sets the maximise button's restore look to whether the window is maximised; the main
        window calls it when its size state changes. */
    void updateMaximiseButton();
    /** What the custom frame should do at a point of the editor: 0 nothing (a control, or no
        caption), 1 move the window, 2 minimise, 3 maximise, 4 close. */
    [[nodiscard]] int hitTestCaption (juce::Point<float> point);
    /** Every pane back to its first size, saved; lays out and repaints. */
    void resetLayout();
    /** Folds or unfolds the side panel, saved; nothing when it is so already. */
    void setSideFolded (bool folded);
    /** Keeps a divider's proposed layout as pending; applies it at once when the layout is
        live, else only moves the divider to position (its x when vertical, else its y). */
    void dragDividerTo (const UiLayout& proposed, Divider& divider, int position);
    /** Places the three dividers after a layout; skipped during a drag unless it is live. */
    void placeDividers();
    /** The timeline backdrop's drawing: the rounded cards and, without a song, the empty-song text. */
    void paintTimelineCards (juce::Graphics& g, juce::Rectangle<int> area);
    /** Shows the about box centred under the top bar (its rows laid out again), or hides it. */
    void setAboutShown (bool shown);
    /** Shows a new keys box with the current nudge sizes, or hides it. */
    void showKeys (bool shown);
    /** What the status card shows while a song opens. */
    void setOpenProgress (const OpenProgress& progress);
    /** The timeline's numbers that the layout follows; lays out again when they changed. */
    void setTimelineNumbers (const TimelineNumbers& numbers);

    /** The rectangles of the last layout. */
    [[nodiscard]] const EditorRegions& regions() const noexcept { return laidOut; }
    [[nodiscard]] Divider& sideDivider() noexcept { return sidePanelDivider; }
    [[nodiscard]] Divider& laneDivider() noexcept { return lanesDivider; }
    [[nodiscard]] Divider& markerListDivider() noexcept { return listDivider; }
    [[nodiscard]] AboutBox& aboutBox() noexcept { return *about; }
    [[nodiscard]] KeysBox* keysBoxIfAny() noexcept { return keys.get(); }
    [[nodiscard]] FactsPanel& factsPanel() noexcept { return *facts; }
    [[nodiscard]] FactsPanel& notesPanel() noexcept { return *notes; }

    //==============================================================================================
    // Prompts, files, settings and leaving (EditorFiles.cpp, EditorSaving.cpp).

    /** Shows the question over the editor; a chosen button hides it and runs its action. */
    void showPrompt (Prompt prompt);
    /** Presses the showing question's first button of exactly that caption; false when no
        question shows or no button has it. */
    bool answerPrompt (const juce::String& caption);
    /** Hides the showing question and runs its dismiss action; false when none shows. */
    bool dismissPrompt();
    /** The id of the question showing, empty when none. */
    [[nodiscard]] juce::String promptText() const;
    [[nodiscard]] bool isPromptShowing() const;
    [[nodiscard]] PromptBox& promptBox() noexcept { return *prompt; }

    /** The chooser for a song or beat map, or (findAudio) for the open map's missing audio;
        nothing while a chooser is open or a question shows. */
    void chooseFile (bool findAudio);
    /** The folder chooser for the export, starting at the export folder. */
    void chooseExportFolder();
    /** Opens the file once leaving the current song is safe. */
    void openFile (const std::filesystem::path& path);
    /** The choosers' results; an empty path is a chooser closed without a choice. */
    void fileChosen (const std::filesystem::path& path, bool findAudio);
    void exportFolderChosen (const std::filesystem::path& folder);
    void saveAsChosen (const std::filesystem::path& path, bool thenLeave);
    [[nodiscard]] bool isChooserOpen() const noexcept { return chooserOpen; }
    /** The export box's refresh after a folder was chosen; set by whoever makes the box. */
    std::function<void()> refreshExportBox;

    /** Recolours the selected markers, else the selected section, to the colour text (none
        takes the colour away); one undo step. */
    void recolourSelection (const std::optional<std::string>& colour);

    /** Saves to the map's own file, else asks for one. */
    void save();
    /** Asks for a file and saves the map there; thenLeave: a leave waits for this save. */
    void saveMapAs (bool thenLeave);
    /** Runs continuation after the next save, only when it succeeds. */
    void waitForSave (std::function<void()> continuation, Leaving reason);
    /** Runs continuation now, after a save, after the user's answer about unsaved changes, or
        never. */
    void whenSafeToLeave (std::function<void()> continuation, Leaving reason);
    /** The reason of the leave that waits for a save. */
    [[nodiscard]] Leaving waitingLeave() const noexcept { return waitingReason; }

    /** Shows or hides the settings box. */
    void setSettingsShown (bool shown);
    [[nodiscard]] SettingsBox& settingsBox() noexcept { return *settings; }

    //==============================================================================================
    // Panels, overlays and show mode (EditorPanels.cpp).

    /** Shows or hides the feedback box; nothing when it is so already. */
    void showFeedback (bool shown);
    /** The processor's export box state; nothing when it is so already. */
    void showExport (bool shown);
    /** The processor's list state; hiding also ends the keys' going to the list. */
    void setListShown (bool shown);
    /** Show mode on or off; off leaves the window's full screen first. */
    void setShowMode (bool on);
    /** In show mode with the window's controls: full screen on or off, laid out again. */
    void toggleFullScreen();

    // The side panels and the export box (EditorSidePanels.cpp).
    [[nodiscard]] AutoMarkersPanel& autoMarkersPanel() noexcept { return *autoPanel; }
    [[nodiscard]] SimilarPanel& similarPanel() noexcept { return *similarView; }
    [[nodiscard]] ExportBox& exportBox() noexcept { return *exportOverlay; }

    /** @internal */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    /** @internal */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //==============================================================================================
    // Actions, refresh and keys (EditorActions.cpp, EditorRefresh.cpp, EditorKeys.cpp).

    /** Brings every control, text and panel up to date with the processor, touching only what
        changed. Message thread; also with no song open. */
    void refresh();
    /** Walks the held keys from the last and drops each one the key-state query reports up;
        true when the held arrow key is still down. */
    bool updateHeldKeys();
    /** The marker colour menu at the colour swatch; its answer arrives later. */
    void showColourMenu();
    /** The tempo menu at the position readout; a handled answer refreshes the editor. */
    void showReadoutMenu();
    /** The colour menu's answer: 0 nothing, 1..8 a marker colour, 100 none, 101 the colour box. */
    void colourMenuChosen (int item);
    /** The colour box, while one is open. */
    [[nodiscard]] ColourBox* colourBoxIfAny() noexcept { return colourBox.get(); }

    /** The notice line's text and kind, as refresh found them last. */
    [[nodiscard]] const juce::String& noticeText() const noexcept;
    [[nodiscard]] bool noticeIsError() const noexcept;
    [[nodiscard]] bool noticeIsResult() const noexcept;
    [[nodiscard]] const juce::String& subtitle() const noexcept { return subtitleText; }
    [[nodiscard]] bool unsavedMarked() const noexcept { return unsavedShown; }
    [[nodiscard]] const juce::String& bandSignature() const noexcept;
    /** How many lanes refresh and the timeline's companions have walked over since the editor
        was made: what the lanes cost the refresh, counted rather than timed. */
    [[nodiscard]] std::uint64_t lanesWalkedByRefresh() const noexcept;
    [[nodiscard]] float meterLevel() const noexcept { return songPeak; }
    [[nodiscard]] double clipTime() const noexcept { return lastClipMs; }

    /** @internal */
    bool keyPressed (const juce::KeyPress& key) override;
    /** @internal */
    bool keyStateChanged (bool isKeyDown) override;
    /** @internal */
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    /** @internal */
    void mouseDown (const juce::MouseEvent& event) override;

    //==============================================================================================
    // What the standalone program's script runner asks of the editor (EditorScripting.cpp).

    /** Sets one setting from its text, as its field in the settings box would; false when the
        text was refused. */
    bool applySetting (const juce::String& key, const juce::String& text);
    /** The feedback message is on its way to the server. */
    [[nodiscard]] bool isSendingFeedback() const noexcept { return feedbackBox->isSending(); }
    /** The editor offers the other beat-map file beside the song. */
    [[nodiscard]] bool offersOtherMap() const noexcept { return keepProjectButton.isVisible(); }

    //==============================================================================================
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void resized() override;
    /** @internal */
    juce::String getTooltip() override;

private:
    /** Builds the marker list panel, hidden, with its owner's callbacks. */
    void makeMarkerList();
    void processorChanged() override;
    void timerCallback() override;
    /** Whether the next tick may find something moved: the processor says so, a key or a mouse
        button is held, the level meter still falls, or the last wake was under a second ago. */
    [[nodiscard]] bool keepsTicking() const;
    /** Starts the 30 Hz timer again after it stopped with nothing moving. */
    void wakeTimer();
    void wakeUp() override { wakeTimer(); }
    /** Drops the tooltip window unless a tip shows or an input came since the timer stopped. */
    void dropTooltips (int wakesWhenStopped);
    void addChildren();
    void setTooltips();
    void setFirstStates();
    void applyPluginDifferences();
    void paintLevelLight (juce::Graphics& g, juce::Rectangle<float> area) const;

    Processor& processor;
    std::function<void()> audioSettingsAction;
    WindowControls windowControls;
    bool windowControlsGiven = false;
    /** Whether the window says it is full screen; no without window controls. */
    [[nodiscard]] bool windowIsFullScreen() const;
    /** Whether the window can be put full screen and asked about it. */
    [[nodiscard]] bool fullScreenAvailable() const;

    // Built in this order and destroyed in the reverse one; the look outlives every child.
    Look look;
    // JUCE's tooltip window polls the mouse ten times a second while it lives, so it lives only
    // from an input until a while after the timer stopped (makeTooltips, dropTooltips).
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    // The editor's own, so that no waiting drop outlives it (JUCE's callAfterDelay leaks one
    // that is still waiting when the message loop ends).
    struct TooltipDrop final : juce::Timer
    {
        std::function<void()> call;
        void timerCallback() override
        {
            stopTimer();
            call();
        }
    };
    TooltipDrop tooltipDrop;
    int wakes = 0; ///< counts the wakes, so that a late drop can tell that one came

    IconButton openButton { "Open", 0, "Open", {} };
    IconButton previousBarButton { "Previous bar", 1, {}, {} };
    IconButton playButton { "Play", 3, {}, {} };
    IconButton nextBarButton { "Next bar", 2, {}, {} };
    IconButton saveButton { "Save", 7, {}, {} };
    IconButton settingsButton { "Settings", 8, {}, {} };
    IconButton shortcutsButton { "Shortcuts", 9, {}, {} };
    IconButton audioButton { "Audio", 11, {}, {} };
    IconButton aboutButton { "About", 10, {}, {} };
    IconButton showModeButton { "Show mode", 32, {}, {} };
    juce::TextButton findAudioButton { "Find audio..." };
    juce::TextButton okButton { "OK" };
    juce::TextButton keepProjectButton { "Keep the project's" };
    juce::TextButton loadFileButton { "Load the file's" };
    juce::TextButton showDifferencesButton { "Show the differences" };
    juce::TextButton useTrackAudioButton { "Use this track's audio" };
    SpeedField speedField;
    IconButton addMarkerButton { "Add marker", 12, "Add marker", "M" };
    IconButton markerToolButton { "Marker tool", 13, "Marker tool", "T" };
    IconButton snapButton { "Snap", 14, "Snap: Off", "N" };
    IconButton loopButton { "Loop", 15, {}, "L" };
    IconButton undoButton { "Undo", 16, {}, {} };
    IconButton redoButton { "Redo", 17, {}, {} };
    IconButton findSimilarButton { "Find similar", 18, "Find similar", {} };
    IconButton markerListButton { "Marker list", 19, "Marker list", {} };
    IconButton suggestCuesButton { "Suggest cues", 25, "Suggest cues", {} };
    IconButton hitDetectionButton { "Hit detection", 36, "Hit detection", {} };
    IconButton sidePanelButton { "Side panel", 37, "Side panel", {} };
    juce::ToggleButton clickBeatsToggle { "Click on beats" };
    juce::ToggleButton clickHitsToggle { "Click on hits" };
    juce::ToggleButton clickMarkersToggle { "Click on markers" };
    juce::Slider beatLevelSlider;
    juce::Slider hitLevelSlider;
    juce::Slider markerLevelSlider;
    juce::Slider songLevelSlider;
    BarText songLevelText;
    BarText beatLevelText;
    BarText hitLevelText;
    BarText markerLevelText;
    juce::Label clickLabel { "Click", "Click" };
    juce::TextButton songTab { "Song" };
    juce::TextButton automaticTab { "Automatic" };
    juce::TextButton similarTab { "Similar" };
    WindowButton minimiseButton { 0 };
    WindowButton maximiseButton { 1 };
    WindowButton closeButton { 2 };
    IconButton showSidePanelButton { "Show the side panel", 31, {}, {} };

    std::unique_ptr<FeedbackBox> feedbackBox;
    std::unique_ptr<ReadoutBox> readoutBox;
    std::unique_ptr<Painter> levelLight;
    std::unique_ptr<Painter> dimmingLayer;
    std::unique_ptr<MarkerListPanel> markerList;
    std::unique_ptr<ListWindow> listWindow; ///< shows markerList without owning it, so it goes first
    /** A docked list's window, hidden and empty, kept until the call that docked it has
        returned: that call may be the window's own (its close button, a key it hands on). */
    std::unique_ptr<ListWindow> retiredListWindow;
    bool listDocked = false;
    bool listFloats = false;

    // Level light: the latest song peak and the last clip in milliseconds of the system timer.
    float songPeak = 0.0f;
    double lastClipMs = -1.0e9;

    bool compact = false;
    int toolLevel = 0;
    bool shortClicks = false;
    bool shortSnap = false;
    int topLevel = 0;

    // What the last layout found, for painting and hit tests.
    juce::Rectangle<int> brandArea;
    bool brandSmall = false;
    juce::Rectangle<int> titleBounds;
    juce::Rectangle<int> transportCard;
    std::vector<int> groupLineXs;
    juce::String titleText;

    // The window's frame and panes (EditorFrame.cpp, EditorPaint.cpp).
    void addFramePart (int part);
    void setupDividers();
    void placeSideContents();
    void startDividerDrag (const Divider& divider);
    void endDividerDrag();
    void storeLayout (const UiLayout& changed, bool save, bool evenIfSame = false);
    [[nodiscard]] RegionInputs regionInputs() const;
    void paintTitle (juce::Graphics& g) const;
    void paintFactsHints (juce::Graphics& g) const;
    [[nodiscard]] bool hasSong() const;
    // The notice line's card (EditorPaint.cpp).
    void paintNotice (juce::Graphics& g) const;

    Divider lanesDivider { "Lanes divider", false };
    Divider sidePanelDivider { "Side panel divider", true };
    Divider listDivider { "List divider", false };
    std::unique_ptr<FactsPanel> facts;
    std::unique_ptr<FactsPanel> notes;
    std::unique_ptr<StatusPanel> statusPanel;
    std::unique_ptr<FactsView> factsView;
    std::unique_ptr<AboutBox> about;
    std::unique_ptr<KeysBox> keys;
    /** A hidden keys card naming the nudge sizes of now, as the editor's child. */
    void makeKeysBox();
    std::unique_ptr<SwatchButton> swatchButton;
    std::unique_ptr<TimelineView> timelineView;
    std::unique_ptr<Painter> emptyState;
    EditorRegions laidOut;
    TimelineNumbers timelineNumbers;
    juce::String subtitleText { "No song open" };
    juce::String bannerText;
    bool unsavedShown = false;
    bool openInProgress = false;

    // Prompts, files, settings and leaving.
    void focusBackIfShowing();
    /** Marks a chooser open and launches it without blocking; chosen gets the path, empty
        when nothing was chosen, while the editor lives. */
    void launchChooser (const juce::String& title, const std::filesystem::path& start, const juce::String& patterns,
                        int flags, std::function<void (EditorComponent&, std::filesystem::path)> chosen);
    std::unique_ptr<PromptBox> prompt;
    std::unique_ptr<SettingsBox> settings;
    std::unique_ptr<juce::FileChooser> chooser;
    bool chooserOpen = false;
    Leaving waitingReason = Leaving::closeWindow;

    /** What a divider drag started from, and the layout it proposes last. */
    struct DividerDrag
    {
        UiLayout start;
        int sideWidth = 0;
        int laneTotal = 0;
        int listHeight = 0;
        juce::Point<int> position;
        UiLayout pending;
        bool unsaved = false;
    } drag;

    // Actions (EditorActions.cpp).
    void installActions();
    void installTopBarActions();
    void installToolActions();
    void installMixerActions();
    void useTrackAudio();
    void relayout();
    void runEdit (const std::optional<velmora::Command>& command);
    void closeAutoMarkersIfFolded();
    void setAutoMarkersShown (bool shown);
    void setSimilarShown (bool shown);
    void suggestCues();
    void findSimilarFromKeys();
    [[nodiscard]] bool altHeldNow() const;
    std::unique_ptr<ColourBox> colourBox;

    // Keys (EditorKeys.cpp).
    [[nodiscard]] bool isKeyDown (int code) const;
    [[nodiscard]] bool escapeKey();
    [[nodiscard]] bool ctrlKey (const juce::KeyPress& key, int letter);
    [[nodiscard]] bool commonKey (const juce::KeyPress& key, int letter);
    std::vector<int> heldKeys;
    int heldArrow = 0;

    InputWakeups inputWakeups { *this };
    int stillTicks = 0; ///< ticks in a row since the last wake
    bool differencesAsked = false;

    // Refresh (EditorRefresh.cpp): what the last run left, so that the next touches only changes.
    void updateDimmer();
    void refreshFacts (const velmora::LoadedSong* song);
    void refreshReadout (const velmora::LoadedSong* song, const velmora::PlayheadStatus& status);
    void refreshTitle (const velmora::LoadedSong* song);
    void refreshMixer();
    void refreshLevel();
    void refreshTools (bool song, bool playing);
    void refreshBands (bool song);
    std::uint64_t lanesWalked = 0; ///< by refreshBands
    void refreshNotices (const velmora::LoadedSong* song);
    void raiseQuestions();
    void raiseSavingQuestion();
    void raiseDifferences();
    struct Memory;
    std::unique_ptr<Memory> memory;

    // The timeline's companions (EditorViews.cpp); declared last, so they are destroyed before the timeline.
    void addTimelineViews();
    void placeTimelineViews();
    void refreshTimelineViews (bool song);
    [[nodiscard]] int showCaptionCode (juce::Point<float> point) const;
    /** The marker list's part of a key: its answer, or none when the editor's own meaning applies. */
    [[nodiscard]] std::optional<bool> listKey (const juce::KeyPress& key);
    std::unique_ptr<TrackStrip> strip;
    std::unique_ptr<HitsHeader> header;
    std::unique_ptr<ShowView> show;
    bool showShown = false;

    // The side panels and the export box (EditorSidePanels.cpp).
    /** Builds them hidden under the feedback and prompt boxes, with their callbacks and the
        marker list's export; after the marker list. */
    void makeSidePanels();
    /** Puts the open side panel in the side content and lays the shown export box out. */
    void placeSidePanels();
    /** Refresh's step over the open panels and the export box. */
    void refreshSidePanels();
    /** Shows or hides the export box as the processor says. */
    void syncExportBox();
    std::unique_ptr<AutoMarkersPanel> autoPanel;
    std::unique_ptr<SimilarPanel> similarView;
    std::unique_ptr<ExportBox> exportOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorComponent)
};

/** A component that only paints, through its action; it and its children ignore the mouse. */
class EditorComponent::Painter : public juce::Component
{
public:
    explicit Painter (std::function<void (juce::Graphics&)> action);
    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    std::function<void (juce::Graphics&)> paintAction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Painter)
};

} // namespace vm_app
