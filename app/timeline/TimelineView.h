#pragma once

// The editor's timeline: the open song's beat map along a horizontal time axis as a stack of
// bands (the whole-song overview, sections, bar numbers, marker flags, the waveform, beat
// numbers, energy, vocals and the hit lanes). It owns no song data: it reads the processor's
// current song and editor model whenever it paints or answers, and hands every edit back to
// the processor as one command. Message thread only.

#include "core/editing/command.h"
#include "core/editor/grid_density.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora
{
class EditorModel;
struct LoadedSong;
struct SongView;
}

namespace vm_app
{

class Processor;

class TimelineView : public juce::Component,
                     public juce::TooltipClient
{
public:
    //==============================================================================================
    /** The band layout in the view's own pixels; bands not laid out are all zero. From top to
        bottom: top, sections, bar, markers, song, beat, energy, vocals, gap, hitsHeader, hitLanes. */
    struct RowLayout
    {
        struct Lane
        {
            std::size_t index = 0; ///< into the song view's lanes
            juce::Rectangle<int> area;
        };

        juce::Rectangle<int> top, sections, bar, markers, song, beat, energy, vocals, hitsHeader, hitLanes, gap;
        int laneCount = 0;
        std::vector<Lane> lanes;
    };

    /** What the lane divider needs to turn a drag into a lane height. */
    struct LaneSpace
    {
        int available = 0; ///< height for lane rows
        int rows = 0;      ///< rows that share it
        int reserved = 0;  ///< height of collapsed rows
        int used = 0;      ///< height the rows use now
    };

    /** What the layout depends on, gathered from the processor and the model; the row height
        function is the lane row height of the user's layout for (available, rows, reserved). */
    struct BandInputs
    {
        int width = 0;
        int height = 0;
        bool compact = false;
        bool hasSongView = false;
        std::size_t songLanes = 0; ///< lanes of the song view
        bool hitsShown = false;    ///< the song has lanes and the layout does not hide them
        bool energyShown = false;
        bool vocalsShown = false;
        std::function<int (int available, int rows, int reserved)> laneRowHeight;
    };

    /** The band under a point. */
    enum Target
    {
        top = 0, sections = 1, bar = 2, markers = 3, song = 4, beat = 5, energy = 6, vocals = 7, hitLanes = 8, none = 9
    };

    /** A vertical line in device pixels. */
    struct Line
    {
        int x = 0; ///< left column
        int width = 0;
        juce::Colour colour;
    };

    /** A range of view x. */
    struct Span
    {
        float from = 0.0f;
        float to = 0.0f;
    };

    struct TimelineLabel
    {
        juce::Rectangle<float> area;
        juce::String text;
        juce::Colour colour;
        juce::Justification justification { juce::Justification::centredLeft };
        bool bold = false;
        juce::Colour background { juce::Colours::transparentBlack };
    };

    /** A bar label's placement candidate while the frame is built. */
    struct BarLabel
    {
        std::size_t index = 0;
        float x = 0.0f;
        juce::String number;
        juce::String signature;
        bool uncertain = false;
        bool pinned = false;
        bool leastSure = false;
        bool placed = false;
    };

    struct FlagBox
    {
        juce::Rectangle<float> area;
        std::string name;
        std::string more; ///< "+N"
        bool named = false;
        bool stacked = false;
        juce::Colour colour;
        juce::Colour fill;
        bool selected = false;
        Line line;
    };

    struct SectionSpan
    {
        float from = 0.0f;
        float to = 0.0f;
        juce::Colour colour;
        std::string name;
        bool selected = false;
        bool startsInView = false;
    };

    /** Everything one render of the cached image draws of the grid, markers and sections. */
    struct FrameData
    {
        std::vector<Line> lines; ///< plain beats, plain bars, fill and bridged, then marker lines
        std::vector<Line> barTicks;
        std::vector<Span> leastSure;
        Span selectedBar;
        bool hasSelectedBar = false;
        std::vector<TimelineLabel> barLabels;
        std::vector<float> hiddenSignatures;
        std::vector<TimelineLabel> beatNumbers;
        std::vector<Span> bridged;
        std::vector<FlagBox> flags;
        std::vector<SectionSpan> sections;
        Span loop;
        bool hasLoop = false;
    };

    /** What the last paint drew, under the snapshot output's key names. */
    struct PaintCounts
    {
        int beatLines = 0, barLines = 0, barNumbers = 0, signatureLabels = 0, flaggedBars = 0, markers = 0,
            markerLines = 0, markerNames = 0, markerStacks = 0, sections = 0, matches = 0, laneRows = 0, hits = 0;
        int hiddenLaneRows = 0, hiddenHits = 0, runs = 0;
        int energyPoints = 0;
        bool energyReanalyse = false, energyNoBeats = false;
        int vocalsPoints = 0, passages = 0;
        bool vocalsUncertain = false, vocalsReanalyse = false, vocalsOff = false, vocalsNotFound = false,
             vocalsNoBeats = false;
        bool range = false;
        double layerMs = 0.0; ///< the last render of the cached image; kept across resets
        int renders = 0;      ///< renders of the cached image since the view was made; kept across resets
    };

    /** Per-column buffers of the pixel layers, reused between renders. */
    struct ColumnBuffers
    {
        std::vector<std::int32_t> spanStart;  ///< row within the band
        std::vector<std::int32_t> spanLength; ///< rows
        std::vector<juce::PixelARGB> background;
        std::vector<juce::PixelARGB> spanColour;
        std::vector<std::uint8_t> flag;

        // The column writer's working space.
        std::vector<std::uint8_t> packedBackground;
        std::vector<std::uint8_t> packedSpan;
        std::vector<std::uint8_t> packedRow;
        std::vector<std::int32_t> eventCounts;
        std::vector<std::int32_t> eventNext;
        std::vector<std::int32_t> events; ///< column, or its complement for back to the background

        // What the song band leaves for the played-part update.
        int originX = 0, originY = 0;
        std::vector<std::uint32_t> unplayed, played; ///< packed pixels of the image's format
        std::vector<std::int32_t> firstRow, endRow;  ///< absolute image rows
        int playedColumn = 0;
    };

    /** The device-pixel rectangle of a layout rectangle in an image. */
    struct ImageRect
    {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };

    //==============================================================================================
    explicit TimelineView (Processor& processor);
    ~TimelineView() override;

    /** Called first on every press; the owner may set it. */
    std::function<void()> onPress;

    /** Repaints only when the value changes. */
    void setCompact (bool compact);
    [[nodiscard]] bool isCompact() const noexcept { return compact; }

    /** The band layout for the current size, computed afresh. */
    [[nodiscard]] RowLayout rowLayout() const;
    /** The layout for the inputs; rowLayout with the view's own. */
    [[nodiscard]] static RowLayout layoutFor (const BandInputs& in);
    /** The height the view would like without the song band. */
    [[nodiscard]] int idealHeight() const;
    [[nodiscard]] LaneSpace laneSpace() const;
    [[nodiscard]] int energyRowHeight() const;
    [[nodiscard]] int vocalsRowHeight() const;
    /** The vertical centre of top, sections, bar, markers, song, beat, energy, vocals (0..7) or
        the hit lanes (8); 0 for any other index. */
    [[nodiscard]] int rowCentreY (int band) const;

    /** The band under a point in whole view pixels. */
    [[nodiscard]] Target targetAt (juce::Point<int> point) const;
    /** The gesture steps, public for the script runner; modifiers are JUCE's bits (Shift 1,
        Ctrl 2, Alt 4, right button 0x20). */
    void mouseDownAt (juce::Point<float> position, int modifiers);
    void dragTo (float x, int modifiers);
    void mouseUpAt (juce::Point<float> position, int modifiers, int clicks);
    void doubleClickAt (juce::Point<float> position, int modifiers);

    /** The item handler of the section menu; t is the time it was opened at. */
    void sectionMenuChosen (int itemId, std::optional<std::int64_t> sectionId, double t);
    enum SectionAction
    {
        rename = 0, splitAtPlayhead = 1, mergeWithNext = 2, remove = 3, newSectionHere = 4, loopSection = 5
    };
    void runSectionAction (SectionAction action, std::optional<std::int64_t> sectionId, double t);
    void showSectionMenu (juce::Point<float> position);
    void showTempoMenu();
    /** The items of the section menu at a view point, as showSectionMenu shows them. */
    [[nodiscard]] juce::PopupMenu sectionMenu (juce::Point<float> position) const;

    void beginMarkerRename (std::int64_t markerId);
    void beginSectionRename (std::int64_t sectionId);
    void commitRename();
    void cancelRename();
    [[nodiscard]] juce::TextEditor& renameEditor() noexcept { return nameEditor; }

    [[nodiscard]] juce::String tooltipAt (juce::Point<int> position) const;
    [[nodiscard]] const PaintCounts& paintCounts() const noexcept { return counts; }
    [[nodiscard]] const juce::Image& cachedImage() const noexcept { return image; }

    //==============================================================================================
    // The painters, public so that tests can check them against their own references.

    [[nodiscard]] FrameData buildBarsAndBeats (const RowLayout& layout, const velmora::LoadedSong& loaded,
                                               const velmora::GridDensity& density, float scale);
    void buildMarkersAndSections (const RowLayout& layout, FrameData& frame, float scale);
    /** Writes width columns of the buffers as a rectangle of the bitmap at (x, y). */
    void paintColumns (juce::Image::BitmapData& bitmap, int x, int y, int width, int height);
    [[nodiscard]] ColumnBuffers& columnBuffers() noexcept { return buffers; }
    [[nodiscard]] static ImageRect imageRect (juce::Rectangle<int> area, float scale, const juce::Image::BitmapData& bitmap);

    //==============================================================================================
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    juce::String getTooltip() override;

private:
    /** What the cached image was rendered for. */
    struct ImageKey
    {
        const velmora::LoadedSong* song = nullptr;
        double start = 0.0, visible = 0.0, sensitivity = 0.0;
        std::uint32_t laneMask = 0;
        std::int32_t selectionKind = 0;
        std::uint64_t selectionIndex = 0;
        std::uint64_t revision = 0;
        int width = 0, height = 0;
        float scale = 1.0f;
        bool compact = false;
        std::uint64_t layoutRevision = 0;
        bool energy = false, vocals = false, findVocals = false;

        bool operator== (const ImageKey&) const = default;
    };

    [[nodiscard]] velmora::EditorModel& model() const;
    [[nodiscard]] BandInputs bandInputs() const;
    [[nodiscard]] ImageKey currentKey (const velmora::LoadedSong* loaded, float scale) const;
    // What the view asks of the processor beyond its song and model (TimelineLinks.cpp).
    void runCommand (const velmora::Command& command);
    void seekPlayer();
    [[nodiscard]] std::uint64_t layoutRevision() const;
    [[nodiscard]] bool hitsHidden() const;
    [[nodiscard]] int laneRowHeight (int available, int rows, int reserved) const;
    void placeBarLabel (BarLabel& candidate, bool signatureAllowed, FrameData& frame, std::vector<std::pair<float, float>>& occupied,
                        float& lastEnd, std::vector<std::size_t>& signaturePlaced, const RowLayout& layout, float left, float right);
    void markerLine (FrameData& frame, float x, float width, bool centred, juce::Colour colour, bool outline, float scale) const;

    // Painting (TimelinePaint.cpp and TimelineLayers.cpp).
    void paintEmpty (juce::Graphics& g);
    void renderLayers (juce::Image& target, float scale);
    void updatePlayedColumns (float scale);
    void clearImageRows (juce::Image::BitmapData& bitmap, juce::Rectangle<int> songArea, juce::Rectangle<int> laneArea, float scale);
    void paintSongBand (juce::Image::BitmapData& bitmap, juce::Rectangle<int> area, const velmora::LoadedSong& loaded,
                        const FrameData& frame, float scale);
    void paintHitLanes (juce::Image::BitmapData& bitmap, const RowLayout& layout, const velmora::LoadedSong& loaded,
                        const velmora::GridDensity& density, const FrameData& frame, float scale);
    void paintMarkersBand (juce::Image::BitmapData& bitmap, juce::Rectangle<int> area, const FrameData& frame, float scale);
    void paintOverview (juce::Graphics& g, juce::Rectangle<int> area, const velmora::LoadedSong& loaded);
    void paintWaveformColumns (juce::Graphics& g, juce::Rectangle<int> area, const velmora::LoadedSong& loaded, double start,
                               double span, juce::Colour colour);
    void paintSongBands (juce::Graphics& g, const RowLayout& layout, const velmora::LoadedSong& loaded, const FrameData& frame,
                         float scale);
    void paintSections (juce::Graphics& g, const RowLayout& layout, const FrameData& frame);
    void paintOverlays (juce::Graphics& g, const RowLayout& layout);
    void paintBubble (juce::Graphics& g, const RowLayout& layout, const juce::String& text, float x);
    void paintFlagLabel (juce::Graphics& g, juce::Rectangle<float> area, const std::string& name, const std::string& more,
                         bool named, bool lineOnRight);
    void paintSelectionOutline (juce::Graphics& g, juce::Rectangle<float> area);
    void paintHitLaneOverlay (juce::Graphics& g, const RowLayout& layout, const velmora::LoadedSong& loaded);
    void paintEnergyBand (juce::Graphics& g, const RowLayout& layout, const velmora::LoadedSong& loaded,
                          const velmora::GridDensity& density);
    void paintVocalsBand (juce::Graphics& g, const RowLayout& layout, const velmora::LoadedSong& loaded,
                          const velmora::GridDensity& density);

    /** Draws a curve of times (ascending) and values 0..255 over [t0, t1]; the number of points. */
    int paintCurve (juce::Graphics& g, juce::Rectangle<int> band, const std::vector<double>& times,
                    const std::vector<std::uint8_t>& values, double t0, double t1, juce::Colour colour);
    void paintBandMessage (juce::Graphics& g, juce::Rectangle<int> band, const juce::String& text);
    /** The background, top line and bar lines of the energy or vocals band; false when the band is off. */
    bool paintCurveBand (juce::Graphics& g, juce::Rectangle<int> band, bool shown, const velmora::GridDensity& density);

    // Text (TimelineText.cpp).
    [[nodiscard]] float textWidth (const std::string& text);
    void drawCachedText (juce::Graphics& g, const std::string& text, juce::Rectangle<float> area, bool whole);
    void drawLabels (juce::Graphics& g, const std::vector<TimelineLabel>& labels, const juce::Font& regular, const juce::Font& bold,
                     char mode, float left, float right);
    [[nodiscard]] static double measureFlagText (std::string_view text);
    void setupNameEditor();
    /** Shows the name editor over the band at the time's x (cancelling any rename open). */
    void openRename (double t, juce::Rectangle<int> band, const std::string& name);

    Processor& processor;
    juce::Image image;
    ImageKey imageKey;
    PaintCounts counts;
    ColumnBuffers buffers;
    bool compact = false;
    float renderScale = 1.0f;

    Target pressTarget = none;
    float pressX = 0.0f;
    bool pressedTop = false;
    bool selectingTime = false;
    /** The hand over a flag that can be dragged, made the first time it is shown. */
    std::optional<juce::MouseCursor> grabCursor;

    struct CachedRun
    {
        juce::GlyphArrangement glyphs;
        float width = 0.0f;
        float height = 0.0f;
        float ascent = 0.0f;
    };
    std::unordered_map<std::string, juce::GlyphArrangement> glyphRuns;
    std::unordered_map<std::string, float> textWidths;
    std::unordered_map<std::string, CachedRun> labelRuns;

    juce::TextEditor nameEditor;
    std::int64_t renameMarkerId = 0;
    std::int64_t renameSectionId = 0;
    std::uint64_t renameSongRevision = 0; ///< the song the open rename belongs to

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineView)
};

} // namespace vm_app
