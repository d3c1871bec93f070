#pragma once

// The full-screen view for running a show: bar and beat, the section, the next marker with a
// large countdown, the markers after and before it, the facts of the moment, the beats of the
// bar with a pulse, and the whole song as a strip. It reads the processor and its editor model
// and changes nothing but the show-pulse setting.

#include "app/look/IconButton.h"
#include "core/editor/show_readout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmora
{
struct EditorMarker;
struct SongView;
}

namespace vm_app
{

class Processor;

class ShowView : public juce::Component
{
public:
    /** The texts and flags the view paints, made from one show readout. */
    struct Readout
    {
        juce::String counter, status, sectionName, sectionColour, signature, tempo, songTime, timecode;
        bool counterPresent = false;
        bool insideBar = false;
        std::int64_t barIndex = 0;
        std::int32_t beatInBar = -1; ///< -1 when none
        std::int32_t pulse = 0;      ///< 32nds, 0 to 32
        juce::String next, nextColour, countdown, countdownDetail, following, followingColour, toFollowing, last,
            lastColour;
        bool nextPresent = false;
        bool countdownNow = false;
        std::int32_t playheadX = -1; ///< on the progress track; -1 until placed
    };

    explicit ShowView (Processor& processor);
    ~ShowView() override;

    /** Empty until the editor sets them. */
    std::function<void()> onBack, onFullScreen;

    /** Pixels; a change lays the view out again. */
    void setTopInset (int pixels);
    void setRightInset (int pixels);
    void setFullScreenAvailable (bool available);
    void setFullScreenTicked (bool ticked);
    void setTitle (const juce::String& text);

    /** setPosition at the processor's current play position. */
    void positionNow();
    /** Brings the readout to song time t (seconds); does nothing unless the time, the pulse
        setting, the playback rate, the timecode settings or the map changed. */
    void setPosition (double t);

    /** True in the title band outside the window's buttons and the view's own. */
    [[nodiscard]] bool isCaptionPoint (juce::Point<int> point) const;

    /** The texts the script runner checks, from the current show readout. */
    [[nodiscard]] juce::String counterText() const;
    [[nodiscard]] juce::String nextText() const;
    [[nodiscard]] juce::String countdownText() const;
    [[nodiscard]] juce::String followingText() const;
    [[nodiscard]] juce::String lastText() const;

    [[nodiscard]] const Readout& readout() const noexcept { return shown; }
    [[nodiscard]] const velmora::ShowReadout& showReadout() const noexcept { return current; }

    /** The marker's name ("Marker" when empty) and, for n above 0, " +n". */
    [[nodiscard]] static juce::String markerText (const velmora::EditorMarker& marker, std::uint64_t n);
    /** The text of a place status: 0 no beats ... 4 after the last bar. */
    [[nodiscard]] static juce::String statusText (velmora::ReadoutPlace place);
    /** The start size floored and at least 6, shrunk so the text fits the width. */
    [[nodiscard]] static float fitFontSize (const juce::String& text, int weight, float start, float width);
    /** floor(max(value, least)), at least 6: how the view's font sizes are made. */
    [[nodiscard]] static float floorSize (float value, float least);
    [[nodiscard]] static float textWidth (const juce::Font& font, const juce::String& text);

    /** The areas of the layout, for painting and for tests. */
    struct Areas
    {
        juce::Rectangle<int> title, nowPanel, nextPanel, strip, track;
        juce::Rectangle<float> nowLabel, counter, dots, facts1, facts2;
        juce::Rectangle<float> nextLabel, nextMarker, countdownRow, detail, thenRow, previous;
        float nowUnit = 0.0f, nextUnit = 0.0f, nowFontSize = 6.0f;
        float scale = 0.5f; ///< s', never below 0.5
    };
    [[nodiscard]] const Areas& areas() const noexcept { return area; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    /** Follows the playhead on every frame only while shown. */
    void visibilityChanged() override;

private:
    struct Key
    {
        double t = -1.0;
        bool pulse = true;
        double rate = 0.0;
        std::optional<std::uint64_t> markerRevision;
        const velmora::SongView* view = nullptr;
        std::int32_t timecodeRate = -1;
        double timecodeOffset = 0.0;
        std::int32_t timecodeRounding = -1;
    };

    [[nodiscard]] Readout makeReadout (const velmora::ShowReadout& r, double t) const;
    void repaintArea (juce::Rectangle<float> area);
    void repaintChanges (const Readout& before, bool mapChanged, bool digitsChanged);
    [[nodiscard]] juce::String placeText (const std::optional<velmora::MarkerGroup>& group) const;
    [[nodiscard]] double songLength() const;

    /** The background, the panels' cards, the title, the panel labels and the progress track
        with its times and sections: all that no position changes. */
    void paintBackdrop (juce::Graphics&) const;
    /** The readout's texts, the beat dots and the position on the progress strip. */
    void paintContents (juce::Graphics&) const;
    void paintTrack (juce::Graphics&) const;
    void paintTitle (juce::Graphics&) const;
    void paintNow (juce::Graphics&) const;
    void paintCounter (juce::Graphics&) const;
    void paintDots (juce::Graphics&) const;
    void paintNext (juce::Graphics&) const;
    void paintThen (juce::Graphics&) const;
    void paintStrip (juce::Graphics&) const;
    /** Paints the chip of a marker's name in its colour; returns the chip's width. */
    float paintMarkerChip (juce::Graphics&, juce::Rectangle<float> chipArea, const juce::String& colour,
                           const juce::String& text, float size) const;

    Processor& processor;
    juce::String title;
    int topInset = 48;
    int rightInset = 0;
    IconButton backButton { "Back to the editor", 29, "Editor", "Esc" };
    IconButton fullScreenButton { "Full screen", 33, "Full screen", "F11" };
    juce::ToggleButton pulseSwitch { "Pulse on the beat" };

    velmora::ShowReadout current;
    Readout shown;
    Key key;
    std::optional<std::uint64_t> measuredNext;
    int countdownDigits = 1;
    Areas area;
    std::uint64_t layoutCount = 0; ///< grows with every layout

    struct BackdropKey
    {
        int width = 0, height = 0, scale = 0;
        juce::String title;
        std::uint64_t markerRevision = 0;
        const velmora::SongView* view = nullptr;
        std::uint64_t layout = 0;
        bool operator== (const BackdropKey&) const = default;
    };
    juce::Image backdrop;
    BackdropKey backdropKey;

    struct TickKey
    {
        std::uint64_t markerRevision = 0;
        const velmora::SongView* view = nullptr;
        std::uint64_t layout = 0;
        bool operator== (const TickKey&) const = default;
    };
    /** The markers' ticks on the progress track, each with its colour. */
    mutable std::vector<std::pair<juce::Rectangle<float>, juce::Colour>> ticks;
    mutable TickKey tickKey;

    std::unique_ptr<juce::VBlankAttachment> vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShowView)
};

} // namespace vm_app
