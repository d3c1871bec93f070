// Nothing repaints while nothing changes: the export box and the automatic markers panel open
// in the editor's window, left alone for a second of the editor's refreshes, paint nothing;
// a change of what they show paints them again.

#include "app/editor/EditorComponent.h"
#include "app/export/ExportBox.h"
#include "app/panels/AutoMarkersPanel.h"
#include "tests/app/panels/panels_support.h"
#include "tests/support/window_fixture.h"

namespace
{

using velmora::test::WindowFixture;

/** A small see-through child that counts how often the region it covers is painted. */
struct PaintProbe : juce::Component
{
    PaintProbe()
    {
        setInterceptsMouseClicks (false, false);
        setOpaque (false);
    }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

/** Paints of the probe in `parent` over a second of refreshes with nothing changing. */
int idlePaints (juce::Component& parent, PaintProbe& probe)
{
    parent.addAndMakeVisible (probe);
    probe.setBounds (parent.getLocalBounds().removeFromBottom (4).removeFromRight (4));
    WindowFixture::pump (300); // the probe's own first paint
    probe.paints = 0;
    WindowFixture::pump (1000);
    return probe.paints;
}

TEST (IdlePainting, TheExportBoxPaintsOnlyWhenWhatItShowsChanges)
{
    velmora::test::EditorInWindow w (velmora::test::exportSong());
    w.editor->showExport (true);
    WindowFixture::pump (100);
    auto& box = w.editor->exportBox();
    ASSERT_TRUE (box.isVisible());
    PaintProbe probe;
    EXPECT_EQ (idlePaints (box, probe), 0) << "about 30 refreshes in the second";

    auto& settings = w.processor->editableExportSettings();
    settings.click = ! settings.click;
    w.processor->settingsEdited();
    WindowFixture::pump (200);
    EXPECT_GT (probe.paints, 0) << "a choice that changed shows";
}

TEST (IdlePainting, TheAutomaticMarkersPanelPaintsOnlyWhenWhatItShowsChanges)
{
    velmora::test::EditorInWindow w (velmora::test::sixteenBars());
    w.processor->showAutoMarkers (true);
    WindowFixture::pump (100);
    auto& panel = w.editor->autoMarkersPanel();
    ASSERT_TRUE (panel.isVisible());
    PaintProbe probe;
    EXPECT_EQ (idlePaints (panel, probe), 0) << "about 30 refreshes in the second";
}

} // namespace
