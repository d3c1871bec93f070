// The settings box: every setting by its key and text, refused texts changing nothing, the
// settings file written only on a real change, and the box as it shows on the screen.

#include "tests/app/editor/leaving_support.h"

#include "app/editor/SettingsBox.h"
#include "tests/support/window_fixture.h"

#include "tests/support/processor_maker.h"

#include <fstream>
#include <functional>
#include <iterator>

#include <sys/stat.h>

namespace
{

using velmora::test::EditorUnderTest;
using velmora::test::pump_for;
using velmora::test::pump_until;
using Wrapper = juce::AudioProcessor::WrapperType;

// One step of the table. The steps run in order on the same box, so shown is the result of all
// rows up to this one: a refused row repeats the text left by the last accepted row for that key.
// Inserting or moving a row can change what later rows must expect.
struct Row
{
    const char* key;
    juce::String text;
    bool taken;
    juce::String shown; // the setting's text afterwards
};

juce::String repeated (const juce::String& piece, int times)
{
    juce::String out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Numbers may have spaces around them, a sign and a decimal part, but no unit and no exponent:
// "2e3" is refused although 2000 would be in range. Limits apply to the typed value before any
// rounding for display, so 60000.5 fails against 60000. An unknown key such as "volume" is refused
// and has an empty text.
TEST (ApplySetting, TakesWholeNumbersInRangeAndRefusesEverythingElse)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& box = t.editor->settingsBox();
    // Each piece is one character of two UTF-8 bytes, so the 60 make 120 bytes. That they are
    // accepted and a 61st character is refused shows that the pattern's limit counts characters
    // and not bytes.
    const auto e60 = repeated (juce::String::fromUTF8 ("\xc3\xa9"), 60);
    const Row rows[] = {
        { "nudge", " 25 ", true, "25" },
        { "nudge", "25ms", false, "25" },
        { "nudge", "0.05", false, "25" },
        { "nudge", "0.1", true, "0.10" },
        { "nudge", "10000", true, "10000" },
        { "nudge", "10001", false, "10000" },
        { "nudge", "2e3", false, "10000" },
        { "nudge", "1.2.3", false, "10000" },
        { "nudge", "+-5", false, "10000" },
        { "nudge", "-", false, "10000" },
        { "nudge", ".", false, "10000" },
        { "nudge", "", false, "10000" },
        { "nudgeLarge", "60000", true, "60000" },
        { "nudgeLarge", "60000.5", false, "60000" },
        { "nudgeFine", "0.25", true, "0.25" },
        { "nudgeFine", "1001", false, "0.25" },
        { "latencyTrim", "+50", true, "50" },
        { "latencyTrim", "-1000", true, "-1000" },
        { "latencyTrim", "-1001", false, "-1000" },
        { "snapRadius", "12.6", true, "13" },
        { "snapRadius", "0.5", false, "13" },
        { "snapRadius", "101", false, "13" },
        { "namePattern", " Cue {n}", true, " Cue {n}" },
        { "namePattern", e60, true, e60 },
        { "namePattern", e60 + "x", false, e60 },
        { "timecodeFrame", " down ", true, "down" },
        { "timecodeFrame", "up", false, "down" },
        { "timecodeFrame", "nearest", true, "nearest" },
        { "showPulse", "off", true, "off" },
        { "showPulse", "no", false, "off" },
        { "detectSections", "off", true, "off" },
        { "findVocals", "off", true, "off" },
        { "fastAnalysis", "on", true, "on" },
        { "volume", "50", false, "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.key) + " <- \"" + row.text + "\"");
        EXPECT_EQ (box.applySetting (row.key, row.text), row.taken);
        EXPECT_EQ (box.settingText (row.key), row.shown);
        // Settings shown as a toggle or a choice have no text field, so a null result is expected
        // for some keys. Where a field exists, it must drop a refused text and show the value that
        // still applies.
        if (auto* field = box.fieldFor (row.key))
        {
            EXPECT_EQ (field->getText(), row.shown) << "the field shows the value in force";
        }
    }
    const auto& model = t.processor->editorModel();
    // The box works in milliseconds and the model in seconds: the last accepted nudge of 10000
    // becomes 10.0, and the latency trim of -1000 becomes -1.0.
    EXPECT_DOUBLE_EQ (model.nudgeSeconds, 10.0);
    EXPECT_DOUBLE_EQ (model.latencyTrimSeconds, -1.0);
    EXPECT_DOUBLE_EQ (model.snapRadiusPixels, 12.6) << "the radius is kept as typed and shown rounded";
    EXPECT_TRUE (t.processor->analysisFast());
    EXPECT_FALSE (box.toggleFor ("showPulse")->getToggleState());
    EXPECT_TRUE (box.toggleFor ("fastAnalysis")->getToggleState());
}

// The return value tells whether a text was accepted, not whether anything was saved. Setting what
// the file already holds returns true and must leave the file alone.
TEST (ApplySetting, WritesTheSettingsFileOnlyWhenItComesOutOtherwise)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& box = t.editor->settingsBox();
    const auto file = t.folder.path() / "Velmora.settings";
    // The file is read afresh on each call, because a save replaces it. A file that does not exist
    // yet reads as empty text, so the search just fails and the pump goes on.
    const auto holds = [&] (const char* text) {
        std::ifstream in (file);
        const std::string all { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
        return all.find (text) != std::string::npos;
    };
    // A save writes a new file in the old one's place, under a new inode.
    const auto inode = [&] {
        struct stat info {};
        // Zero stands for a file that is not there, which the assertion on written rules out
        // before the inode is used for comparison.
        return ::stat (file.c_str(), &info) == 0 ? info.st_ino : ino_t {};
    };

    ASSERT_TRUE (box.applySetting ("nudge", "25"));
    ASSERT_TRUE (pump_until ([&] { return holds ("0.025"); }));
    // Lets work still pending from the first save finish. A late write would change the inode
    // after it was noted and look like a needless save.
    pump_for (100);
    const auto written = inode();
    ASSERT_NE (written, ino_t {});

    EXPECT_TRUE (box.applySetting ("nudge", " 25 "));
    EXPECT_TRUE (box.applySetting ("namePattern", "M{n}"));
    EXPECT_TRUE (box.applySetting ("showPulse", "on"));
    EXPECT_FALSE (box.applySetting ("nudge", "99999"));
    // Saving happens in the background, so an unwanted write needs time to appear before its
    // absence proves anything.
    pump_for (300);
    EXPECT_EQ (inode(), written) << "the file holds every value already, so it was not written";

    EXPECT_TRUE (box.applySetting ("snapRadius", "20"));
    // The search text stops after 20 without the closing quote, so it matches whether the number
    // is written with a decimal part or without.
    EXPECT_TRUE (pump_until ([&] { return holds ("<VALUE name=\"snapRadiusPixels\" val=\"20"); }));
}

// The counterpart of the test above: there an unchanged value causes no write because the file
// agrees, here the same call must write because the file has moved on. Comparing only with the
// value in memory would pass the first test and fail this one.
TEST (ApplySetting, AValueChosenAgainWinsOverAnotherProgramsChange)
{
    // Window A and another program B share the file: A holds 40 ms, B saves 30 ms, and the user
    // sets 40 ms again in A's box, which still shows 40. The last choice is what the file keeps.
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& box = t.editor->settingsBox();
    const auto file = t.folder.path() / "Velmora.settings";
    const auto holds = [&] (const std::string& text) {
        std::ifstream in (file);
        const std::string all { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
        return all.find (text) != std::string::npos;
    };
    const struct
    {
        // key and mine are what the box uses, fileKey and fileMine the same setting as saved:
        // nudge "40" is nudgeSeconds "0.04", and showPulse "off" is "0".
        const char* key;
        const char* fileKey;
        const char* mine;
        const char* fileMine;
        std::function<void (vm_app::Processor&)> otherChange;
    } cases[] = {
        { "nudge", "nudgeSeconds", "40", "0.04", [] (vm_app::Processor& p) { p.editorModel().nudgeSeconds = 0.03; } },
        { "namePattern", "markerNamePattern", "Keep{n}", "Keep{n}", [] (vm_app::Processor& p) { p.editorModel().markerNamePattern = "B{n}"; } },
        { "showPulse", "showPulse", "off", "0", [] (vm_app::Processor& p) { p.setShowPulse (true); } },
    };
    for (const auto& c : cases)
    {
        // The whole element with its closing quote is searched for, so that 0.04 cannot match a
        // longer number that starts the same way.
        const auto mine = std::string ("<VALUE name=\"") + c.fileKey + "\" val=\"" + c.fileMine + "\"/>";
        ASSERT_TRUE (box.applySetting (c.key, c.mine)) << c.key;
        ASSERT_TRUE (pump_until ([&] { return holds (mine); })) << c.key;
        // The first window's save has to settle before the other program writes, or it could land
        // on top of that change and hide the conflict.
        pump_for (100);
        {
            auto other = velmora::test::make_plugin();
            ASSERT_NE (other, nullptr);
            c.otherChange (*other);
            other->settingsChanged();
        } // its save is joined
        // No pumping is needed here, since the other processor is already destroyed and its save
        // finished with it. This proves the conflict exists, and the next check that the box still
        // shows its own value.
        ASSERT_FALSE (holds (mine)) << c.key;
        EXPECT_EQ (box.settingText (c.key), c.mine) << c.key;
        EXPECT_TRUE (box.applySetting (c.key, c.mine)) << c.key;
        EXPECT_TRUE (pump_until ([&] { return holds (mine); })) << c.key << ": the file keeps the other program's value";
    }
}

TEST (SettingsBox, EscapeInAFieldShowsTheValueInForce)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& field = *t.editor->settingsBox().fieldFor ("nudge");
    // The text is set without a notification, so the 77 is only typed and not applied. Escape then
    // restores the 10 milliseconds in force, while Return on the same text applies it as 0.077
    // seconds.
    field.setText ("77", juce::dontSendNotification);
    ASSERT_TRUE (field.onEscapeKey != nullptr);
    field.onEscapeKey();
    EXPECT_EQ (field.getText(), "10");
    field.setText ("77", juce::dontSendNotification);
    field.onReturnKey();
    EXPECT_DOUBLE_EQ (t.processor->editorModel().nudgeSeconds, 0.077);
}

TEST (SettingsBox, CloseHidesItAndTurnsTheSettingsButtonOff)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& box = t.editor->settingsBox();
    auto& button = velmora::test::childNamed<vm_app::IconButton> (*t.editor, "Settings");
    t.processor->setOutputLatency (0.0125);
    t.editor->setSettingsShown (true);
    EXPECT_TRUE (box.isVisible());
    EXPECT_TRUE (button.getToggleState());
    // Showing the box a second time must leave it open: the argument states the wanted state and
    // does not toggle it.
    t.editor->setSettingsShown (true);
    EXPECT_TRUE (box.isVisible());

    velmora::test::childNamed<juce::TextButton> (box, "Close").triggerClick();
    // triggerClick delivers the click through the message queue, so the box is still visible until
    // messages have been pumped.
    pump_for (50);
    EXPECT_FALSE (box.isVisible());
    EXPECT_FALSE (button.getToggleState());
}

TEST (SettingsBox, EachDeliverableExplainsTheLiveOffsetInItsOwnParagraph)
{
    // With the embedded face both paragraphs take two lines at 672 pixels, so the boxes are
    // equally high; what differs is the paragraph drawn below y 528.
    EditorUnderTest standalone (Wrapper::wrapperType_Standalone);
    EditorUnderTest plugin (Wrapper::wrapperType_VST3);
    auto& a = standalone.editor->settingsBox();
    auto& b = plugin.editor->settingsBox();
    EXPECT_EQ (a.getWidth(), 720);
    EXPECT_GE (a.getHeight(), 528 + 2 * 12 + 22);
    EXPECT_GE (b.getHeight(), a.getHeight());
    // The area begins where the paragraph does and leaves out the 22 pixels at the bottom. It is
    // sized from the first box, and the second is at least as high, so the same rectangle lies
    // inside both.
    const juce::Rectangle<int> paragraph (24, 528, 672, a.getHeight() - 528 - 22);
    const auto first = a.createComponentSnapshot (paragraph);
    const auto second = b.createComponentSnapshot (paragraph);
    EXPECT_GT (velmora::test::countDiffering (first, second, first.getBounds()), 200);
}

TEST (SettingsBox, ShowsAccentTicksWhereOnAndTheTypedValue)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    velmora::test::WindowFixture window (*t.editor, 1320, 760);
    auto& box = t.editor->settingsBox();
    // Each setting is put into a known state first, so the pixel counts do not depend on the
    // defaults.
    ASSERT_TRUE (box.applySetting ("showPulse", "on"));
    ASSERT_TRUE (box.applySetting ("fastAnalysis", "off"));
    ASSERT_TRUE (box.applySetting ("nudge", " 25 "));
    t.editor->setSettingsShown (true);
    velmora::test::WindowFixture::pump (100);
    const auto shot = window.snapshot();
    velmora::test::keepSnapshot (shot, "settings-box");

    const auto at = box.getBounds().getTopLeft();
    const juce::Colour accent (0xff8c9effu);
    const auto tickArea = [&] (const char* key) {
        // Only the first 28 pixels of the toggle are examined, which keeps the count to the tick
        // and away from the label. The bounds are moved from the box to the window's coordinates,
        // as the snapshot shows the whole editor.
        return box.toggleFor (key)->getBounds().withWidth (28).translated (at.x, at.y);
    };
    EXPECT_GT (velmora::test::countNear (shot, tickArea ("showPulse"), accent, 8), 20);
    EXPECT_EQ (velmora::test::countNear (shot, tickArea ("fastAnalysis"), accent, 8), 0);
    EXPECT_EQ (box.fieldFor ("nudge")->getText(), "25");
    const auto field = box.fieldFor ("nudge")->getBounds().translated (at.x, at.y);
    // Reducing the field by 4 pixels leaves its outline out of the count, and the wide tolerance
    // of 60 accepts the blended edges of small digits.
    EXPECT_GT (velmora::test::countNear (shot, field.reduced (4), juce::Colour (0xffe3e6ecu), 60), 5)
        << "the field's text is drawn";
}

} // namespace
