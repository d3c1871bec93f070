/*
 * Runs the program's main window, which draws its own frame line and leaves the caption to the
 * editor it holds. A transparent layer on top of the editor takes presses on the edges to resize
 * and on the caption to move, and lets the rest through. Whether the frame shows depends on two
 * states, maximised and kiosk full screen; the border, the painting and the edge zones all ask the
 * same method, so they change together. The editor gets a set of callbacks in the constructor with
 * which to drive the window.
 */
#include "standalone/MainWindow.h"

#include "app/brand/BrandDrawings.h"

namespace vm_app
{

namespace
{

const juce::Colour background { 0xff15171c };
const juce::Colour frameLine { 0xff3a404b };

// The large window icon's side at scale 1, as the desktop's own large icons are.
constexpr float iconSide = 32.0f;

juce::MouseCursor cursorFor (FrameZone zone)
{
    using C = juce::MouseCursor;
    switch (zone)
    {
        case FrameZone::topLeft: return C::TopLeftCornerResizeCursor;
        case FrameZone::topRight: return C::TopRightCornerResizeCursor;
        case FrameZone::bottomLeft: return C::BottomLeftCornerResizeCursor;
        case FrameZone::bottomRight: return C::BottomRightCornerResizeCursor;
        case FrameZone::top:
        case FrameZone::bottom: return C::UpDownResizeCursor;
        case FrameZone::left:
        case FrameZone::right: return C::LeftRightResizeCursor;
        case FrameZone::none: break;
    }
    return C::NormalCursor;
}

} // namespace

FrameZone frameZoneAt (juce::Point<float> point, float w, float h)
{
    const auto x = point.x;
    const auto y = point.y;
    // Corners are tested before sides, since each corner overlaps two of them. A corner reaches 14
    // along both edges, at the edge's own depth: 4 at the top, 6 elsewhere. In a window of 1000 by
    // 640, (10, 2) is topLeft, (500, 2) is top and (500, 5) is none.
    if ((x < 14 && y < 4) || (x < 6 && y < 14))
        return FrameZone::topLeft;
    if ((x >= w - 14 && y < 4) || (x >= w - 6 && y < 14))
        return FrameZone::topRight;
    if ((y >= h - 6 && x < 14) || (x < 6 && y >= h - 14))
        return FrameZone::bottomLeft;
    if ((y >= h - 6 && x >= w - 14) || (x >= w - 6 && y >= h - 14))
        return FrameZone::bottomRight;
    if (y < 4)
        return FrameZone::top;
    if (x < 6)
        return FrameZone::left;
    if (x >= w - 6)
        return FrameZone::right;
    if (y >= h - 6)
        return FrameZone::bottom;
    return FrameZone::none;
}

/** A transparent layer over the whole window that takes the mouse only on the frame's edges
    and corners, where it sets the cursor and resizes the window: X has no frame of ours. */
class MainWindow::FrameLayer : public juce::Component
{
public:
    explicit FrameLayer (MainWindow& owner) : window (owner)
    {
        setInterceptsMouseClicks (true, false);
    }

    // Where this is false the mouse goes to the editor beneath. A press that reaches the handlers
    // below is therefore on an edge or on the caption, and zone none means the caption.
    bool hitTest (int x, int y) override { return zoneAt (x, y) != FrameZone::none || onCaption (x, y); }

    void mouseMove (const juce::MouseEvent& event) override
    {
        setMouseCursor (cursorFor (zoneAt (event.x, event.y)));
    }

    void mouseDown (const juce::MouseEvent& event) override
    {
        // The zone and the bounds of the press are kept for the whole drag, as the pointer can
        // soon leave the narrow edge.
        zone = zoneAt (event.x, event.y);
        original = window.getBounds();
        moving = zone == FrameZone::none;
        if (moving && event.mods.isPopupMenu())
        {
            moving = false;
            window.showSystemMenu();
        }
        else if (moving)
            dragger.startDraggingComponent (&window, event.getEventRelativeTo (&window));
    }

    void mouseDrag (const juce::MouseEvent& event) override
    {
        if (moving)
            dragger.dragComponent (&window, event.getEventRelativeTo (&window), nullptr);
        if (zone == FrameZone::none)
            return;
        const auto dx = event.getDistanceFromDragStartX();
        const auto dy = event.getDistanceFromDragStartY();
        const bool left = zone == FrameZone::left || zone == FrameZone::topLeft || zone == FrameZone::bottomLeft;
        const bool right = zone == FrameZone::right || zone == FrameZone::topRight || zone == FrameZone::bottomRight;
        const bool top = zone == FrameZone::top || zone == FrameZone::topLeft || zone == FrameZone::topRight;
        const bool bottom = zone == FrameZone::bottom || zone == FrameZone::bottomLeft || zone == FrameZone::bottomRight;
        // Each step starts from the bounds at the press because the distances are counted from
        // there; adding them to the current bounds would count earlier movement again. A left edge
        // pulled 30 to the right turns x 100, width 1200 into x 130, width 1170.
        auto wanted = original;
        if (left)
            wanted.setLeft (original.getX() + dx);
        if (right)
            wanted.setRight (original.getRight() + dx);
        if (top)
            wanted.setTop (original.getY() + dy);
        if (bottom)
            wanted.setBottom (original.getBottom() + dy);
        // The flags tell the constrainer which edges are moving, so that at a size limit the
        // opposite edge stays in place.
        if (auto* limits = window.getConstrainer())
            limits->setBoundsForComponent (&window, wanted, top, left, bottom, right);
        else
            window.setBounds (wanted);
    }

private:
    [[nodiscard]] FrameZone zoneAt (int x, int y) const
    {
        if (! window.frameShows())
            return FrameZone::none;
        return frameZoneAt ({ static_cast<float> (x), static_cast<float> (y) },
                            static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    }

    /** The editor's caption, where a press moves the window (X has no caption of ours). */
    [[nodiscard]] bool onCaption (int x, int y) const
    {
        const auto at = window.editor.getPosition();
        return window.editor.hitTestCaption ({ static_cast<float> (x - at.x), static_cast<float> (y - at.y) }) == 1;
    }

    MainWindow& window;
    juce::ComponentDragger dragger;
    bool moving = false;
    FrameZone zone = FrameZone::none;
    juce::Rectangle<int> original;
};

MainWindow::MainWindow (EditorComponent& content, std::function<void()> closeAction)
    : juce::DocumentWindow ("Velmora", background, juce::DocumentWindow::allButtons, true),
      editor (content),
      onClose (std::move (closeAction))
{
    setUsingNativeTitleBar (false);
    setTitleBarHeight (0);
    // Non-owned: the window does not delete the editor. The true sizes the window to fit it.
    setContentNonOwned (&editor, true);
    setResizable (true, false);
    // The limits hold for the whole window, so the one-pixel border on both sides is added: 1002
    // by 642 leaves the editor 1000 by 640.
    const int frame = frameShows() ? 2 : 0;
    setResizeLimits (1000 + frame, 640 + frame, 7680, 4320);
    centreWithSize (getWidth(), getHeight());

    frameLayer = std::make_unique<FrameLayer> (*this);
    Component::addAndMakeVisible (*frameLayer);
    frameLayer->setAlwaysOnTop (true);

    WindowControls controls;
    controls.minimise = [this] { minimiseButtonPressed(); };
    controls.maximiseOrRestore = [this] { maximiseButtonPressed(); };
    controls.close = [this] { closeButtonPressed(); };
    // JUCE's isFullScreen means maximised here, while full screen in the controls means kiosk
    // mode; the two must not be swapped.
    controls.isMaximised = [this] { return isFullScreen(); };
    controls.showSystemMenu = [this] { showSystemMenu(); };
    controls.setFullScreen = [this] (bool on) { setKioskFullScreen (on); };
    controls.isFullScreen = [this] { return isKioskFullScreen(); };
    editor.setWindowControls (std::move (controls));
    updateIcons();
}

MainWindow::~MainWindow()
{
    // Kiosk mode ends first, so that the desktop is not left pointing to a destroyed window. The
    // layer goes before the content because its hit tests reach into the editor.
    if (isKioskFullScreen())
        juce::Desktop::getInstance().setKioskModeComponent (nullptr, false);
    frameLayer.reset();
    clearContentComponent();
}

bool MainWindow::frameShows() const
{
    return ! isFullScreen() && ! isKioskFullScreen();
}

void MainWindow::setKioskFullScreen (bool on)
{
    if (on == isKioskFullScreen())
        return;
    auto& desktop = juce::Desktop::getInstance();
    if (on)
    {
        // Remembered so that leaving kiosk mode can maximise again; the state is taken off before
        // entering and put back after leaving.
        wasMaximised = isFullScreen();
        if (wasMaximised)
            setFullScreen (false);
        desktop.setKioskModeComponent (this, false);
    }
    else
    {
        desktop.setKioskModeComponent (nullptr, false);
        if (wasMaximised)
            setFullScreen (true);
        wasMaximised = false;
    }
    // Called even if the bounds came out the same, because the border thickness depends on the
    // mode.
    resized();
    editor.updateMaximiseButton();
    updateIcons();
    repaint();
}

bool MainWindow::isKioskFullScreen() const
{
    return juce::Desktop::getInstance().getKioskModeComponent() == this;
}

void MainWindow::showSystemMenu()
{
    const bool maximised = isFullScreen();
    const bool minimised = isMinimised();
    const bool either = maximised || minimised;
    juce::PopupMenu menu;
    menu.addItem (1, "Restore", either);
    menu.addItem (2, "Move", ! either);
    menu.addItem (3, "Size", ! either);
    menu.addItem (4, "Minimise", ! minimised);
    menu.addItem (5, "Maximise", ! maximised);
    menu.addSeparator();
    menu.addItem (6, "Close");
    menu.setLookAndFeel (&editor.getLookAndFeel()); // the menu window has no parent to take the look from
    const auto at = getScreenPosition().translated (8, 48);
    // The menu answers later, when the window may be gone; the safe pointer is then null.
    // Dismissing the menu gives 0, which matches no branch.
    juce::Component::SafePointer<MainWindow> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }), [safe] (int chosen) {
        if (safe == nullptr)
            return;
        // Restore undoes maximising first and otherwise brings back a minimised window;
        // setMinimised gets true for 4 alone.
        if (chosen == 1 && safe->isFullScreen())
            safe->setFullScreen (false);
        else if (chosen == 1 || chosen == 4)
            safe->setMinimised (chosen == 4);
        else if (chosen == 5)
            safe->setFullScreen (true);
        else if (chosen == 6)
            safe->closeButtonPressed();
    });
}

void MainWindow::sendDeactivate()
{
    // The peer's focus loss is what X's focus-out becomes; JUCE's Linux kiosk mode keeps the
    // display's area through it.
    if (auto* peer = getPeer())
        peer->handleFocusLoss();
}

void MainWindow::focusGained (FocusChangeType)
{
    // The system's focus can arrive after the editor's first grab, which a window not yet on
    // the screen cannot take; JUCE then gives the keys to the window itself, which reads none.
    if (editor.isShowing())
        editor.grabKeyboardFocus();
}

void MainWindow::paint (juce::Graphics& g)
{
    g.fillAll (background);
    if (frameShows())
    {
        g.setColour (frameLine);
        g.drawRect (getLocalBounds(), 1);
    }
}

void MainWindow::resized()
{
    juce::DocumentWindow::resized();
    // Sizing in the constructor happens before the layer is made.
    if (frameLayer != nullptr)
        frameLayer->setBounds (getLocalBounds());
    updateIcons();
    repaint();
}

void MainWindow::updateIcons()
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    const auto scale = display != nullptr ? static_cast<float> (display->scale) : 1.0f;
    // A new peer has no icon yet even at the same scale, so both are compared. The test also keeps
    // the call from each resize cheap.
    if (peer == iconPeer && scale == iconScale)
        return;
    // At scale 1.5 the side is 48.
    const auto side = std::max (1, juce::roundToInt (iconSide * scale));
    juce::Image icon (juce::Image::ARGB, side, side, true);
    {
        // The Graphics ends with its block, so that the drawing is complete before the peer gets
        // the image.
        juce::Graphics g (icon);
        brand::drawBrand (g, 0, icon.getBounds().toFloat());
    }
    peer->setIcon (icon);
    iconPeer = peer;
    iconScale = scale;
}

juce::BorderSize<int> MainWindow::getBorderThickness()
{
    return juce::BorderSize<int> (frameShows() ? 1 : 0);
}

void MainWindow::closeButtonPressed()
{
    // The window does not delete itself; without an action a close does nothing.
    if (onClose)
        onClose();
}

} // namespace vm_app
