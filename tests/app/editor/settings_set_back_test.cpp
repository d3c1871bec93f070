// Two windows over one settings file: window A holds a value, another program saves another, and
// the user sets A's value again through a control. Whatever the control, the file keeps the
// user's last choice, although A's value did not change.

#include "tests/app/editor/editor_support.h"

#include "app/export/ExportBox.h"
#include "app/panels/SimilarPanel.h"
#include "tests/support/message_pump.h"
#include "tests/support/window_fixture.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace
{

using velmora::test::EditorUnderTest;
using velmora::test::pump_until;
using Wrapper = juce::AudioProcessor::WrapperType;

/** The value text the file holds for the key; empty when it holds none. */
std::string valueIn (const std::filesystem::path& file, const std::string& key)
{
    // Opens the file anew each time, so repeated calls while pumping see the latest save. From an
    // element <VALUE name="songVolume" val="0.8"/> it returns 0.8 as plain text, which lets tests
    // compare values without knowing how numbers are written.
    std::ifstream in (file);
    const std::string all { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    const std::string start = "<VALUE name=\"" + key + "\" val=\"";
    const auto at = all.find (start);
    if (at == std::string::npos)
        return {};
    const auto from = at + start.size();
    return all.substr (from, all.find ('"', from) - from);
}

/** The child of that name and type anywhere under parent; fails the test when there is none. */
template <typename Child>
Child& anyChildNamed (juce::Component& parent, const juce::String& name)
{
    // The search is depth first and takes the first match, testing a child before what lies inside
    // it. It is a std::function because the lambda has to call itself. Testing the type as well as
    // the name skips a component of another kind with the same name.
    std::function<Child* (juce::Component&)> find = [&] (juce::Component& c) -> Child* {
        for (auto* child : c.getChildren())
        {
            if (auto* typed = dynamic_cast<Child*> (child); typed != nullptr && child->getName() == name)
                return typed;
            if (auto* inner = find (*child))
                return inner;
        }
        return nullptr;
    };
    if (auto* found = find (parent))
        return *found;
    ADD_FAILURE() << "no child named " << name;
    // There is no reference to return at this point, so after recording the failure the helper
    // throws, which ends the test.
    throw std::runtime_error ("no child named " + name.toStdString());
}

/** A drag of the slider away from its value and back to it, ended as the mouse ends one. */
void dragAwayAndBack (juce::Slider& slider)
{
    const double held = slider.getValue();
    // JUCE ignores a setValue that changes nothing, so the slider has to really move away: to the
    // minimum, or to the maximum if it already stands at the minimum.
    slider.setValue (held > slider.getMinimum() ? slider.getMinimum() : slider.getMaximum());
    slider.setValue (held);
    // No mouse is involved, so the end of the drag is reported by hand, after the old value is
    // back. JUCE delivers the change callbacks of setValue asynchronously by default, so this
    // handler runs before them.
    if (slider.onDragEnd)
        slider.onDragEnd();
}

void typeAndReturn (juce::TextEditor& field, const juce::String& text)
{
    // Passing false suppresses the change message, which leaves Return as the only route by which
    // the text can take effect.
    field.setText (text, false);
    if (field.onReturnKey)
        field.onReturnKey();
}

// One control to try. otherChange runs on a second processor and must save something different
// from the first window's value under key. setAgain then works the control in the first window and
// must end on the value held there.
struct SetBack
{
    const char* control;
    const char* key;
    std::function<void (vm_app::Processor&)> otherChange;
    std::function<void (vm_app::EditorComponent&)> setAgain;
};

TEST (SettingsSetBack, EveryControlWritesAValueSetBackOverAnotherProgramsChange)
{
    // The sliders return to whatever they held, but the buttons and text fields name a fixed
    // choice, such as "48 kHz" or a pre-roll of 0. Those rows therefore depend on the defaults: if
    // one changes, its setAgain has to change with it.
    const SetBack cases[] = {
        { "song level", "songVolume", [] (vm_app::Processor& p) { p.playback().setSongVolume (0.3f); },
          [] (vm_app::EditorComponent& e) { dragAwayAndBack (anyChildNamed<juce::Slider> (e, "song level")); } },
        { "marker click level", "clickMarkerLevel", [] (vm_app::Processor& p) { p.playback().marker_level = 0.2f; },
          [] (vm_app::EditorComponent& e) { dragAwayAndBack (anyChildNamed<juce::Slider> (e, "marker click level")); } },
        { "find similar by rhythm", "similarMode", [] (vm_app::Processor& p) { p.similarSession().mode = velmora::SimilarMode::sound; },
          [] (vm_app::EditorComponent& e) { anyChildNamed<juce::Button> (e.similarPanel(), "Rhythm").onClick(); } },
        { "find similar sensitivity", "similarSensitivity", [] (vm_app::Processor& p) { p.similarSession().sensitivity = 0.9; },
          [] (vm_app::EditorComponent& e) { dragAwayAndBack (anyChildNamed<juce::Slider> (e.similarPanel(), "sensitivity")); } },
        { "export marker file kind", "exportMarkersFormat",
          [] (vm_app::Processor& p) { p.editableExportSettings().markersFormat = velmora::markers_format_cue_list; },
          [] (vm_app::EditorComponent& e) { anyChildNamed<juce::Button> (e.exportBox(), "REAPER marker CSV").onClick(); } },
        { "export sample rate", "exportWavRate",
          [] (vm_app::Processor& p) { p.editableExportSettings().ltcRate = p.editableExportSettings().clickRate = 44100; },
          [] (vm_app::EditorComponent& e) { anyChildNamed<juce::Button> (e.exportBox(), "48 kHz").onClick(); } },
        { "export pre-roll", "exportLtcPreroll", [] (vm_app::Processor& p) { p.editableExportSettings().ltcPreroll = 5.0; },
          [] (vm_app::EditorComponent& e) { typeAndReturn (anyChildNamed<juce::TextEditor> (e.exportBox(), "pre-roll"), "0"); } },
        { "export start timecode", "timecodeStart", [] (vm_app::Processor& p) { (void) p.setTimecodeStart ("01:00:00:00"); },
          [] (vm_app::EditorComponent& e) { typeAndReturn (anyChildNamed<juce::TextEditor> (e.exportBox(), "start"), "00:00:00:00"); } },
        { "side divider double-click", "layoutSideWidth",
          [] (vm_app::Processor& p) {
              // The current layout is copied and only the side width altered, so the other layout
              // values stay as they were. The double-click must then bring back the first window's
              // saved width in place of 300.
              auto wide = p.uiLayout();
              wide.sideWidth = 300;
              p.setLayout (wide, true);
          },
          [] (vm_app::EditorComponent& e) { e.sideDivider().onDoubleClick(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control);
        // Each case gets its own editor and takes the settings file from that editor's folder, so
        // a case starts from the defaults.
        EditorUnderTest a (Wrapper::wrapperType_Standalone);
        const auto file = a.folder.path() / "Velmora.settings";
        // Forces a first save, so that the file holds a value to return to before the second
        // processor is created.
        a.processor->settingsChanged();
        ASSERT_TRUE (pump_until ([&] { return ! valueIn (file, c.key).empty(); }));
        const auto held = valueIn (file, c.key);
        {
            auto other = velmora::test::make_standalone();
            ASSERT_NE (other, nullptr);
            c.otherChange (*other);
            other->settingsChanged();
        } // its save is joined
        // Without a real difference in the file the final wait would succeed at once and prove
        // nothing.
        ASSERT_NE (valueIn (file, c.key), held) << "the other program's change was not saved";

        c.setAgain (*a.editor);
        // The save runs in the background, so the file is polled until the text is again exactly
        // the one noted in held.
        EXPECT_TRUE (pump_until ([&] { return valueIn (file, c.key) == held; }))
            << "the file keeps the other program's " << valueIn (file, c.key) << " over " << held;
    }
}

} // namespace
