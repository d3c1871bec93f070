#pragma once

// The standalone program's only top-level window. It has no title bar of its own: the editor's
// top bar is the caption. The window gives the editor its frame controls, a thin frame whose
// edges and corners resize it, a kiosk full screen and the window menu.

#include "app/editor/EditorComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vm_app
{

/** What a point of the window's frame does. */
enum class FrameZone
{
    none,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    top,
    left,
    right,
    bottom,
};

/** The frame hit test for a window of w x h pixels whose frame shows. */
[[nodiscard]] FrameZone frameZoneAt (juce::Point<float> point, float w, float h);

class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (EditorComponent& content, std::function<void()> closeAction);
    ~MainWindow() override;

    void setKioskFullScreen (bool on);
    [[nodiscard]] bool isKioskFullScreen() const;
    /** The window menu under the left end of the caption. */
    void showSystemMenu();
    /** As the system tells the program that it lost the focus to another program. */
    void sendDeactivate();
    /** The frame shows while the window is neither maximised nor full screen. */
    [[nodiscard]] bool frameShows() const;

    //==============================================================================================
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void resized() override;
    /** @internal */
    juce::BorderSize<int> getBorderThickness() override;
    /** @internal */
    void closeButtonPressed() override;
    /** @internal */
    void focusGained (FocusChangeType cause) override;

private:
    class FrameLayer;

    /** Gives the native window the brand mark as its icon, drawn for the display's scale; again
        only when the window or the scale changed. */
    void updateIcons();

    EditorComponent& editor;
    std::function<void()> onClose;
    bool wasMaximised = false;
    std::unique_ptr<FrameLayer> frameLayer;
    const juce::ComponentPeer* iconPeer = nullptr;
    float iconScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

} // namespace vm_app
