/*
 * Tests how a processor takes its settings from a file, writes them back and finds that file.
 * Tests of the file put text at path, build a processor as standalone or plug-in, and read the
 * result from its models. To test a save they call settingsChanged; where the processor's scope
 * then ends, its destructor has joined the save job before the file is read. The path tests set
 * environment variables with ScopedEnv first and then ask settingsPath. The timecode tests switch
 * the file off and count listener calls instead.
 */
#include "tests/app/processor/settings_fixture.h"

#include "tests/support/command_output.h"

#include "core/time/timecode_text.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace
{

using velmora::test::make_plugin;
using velmora::test::make_standalone;
using velmora::test::ScopedEnv;

using Settings = velmora::test::SettingsFile;

// A new processor is built for each case after its text is stored, so the value compared comes
// from that text or from the default. The defaults are 0.01 for the nudge, 0.7f for the volume,
// shown for the pulse and 0 for the side width.
TEST_F (Settings, ValuesOutOfRangeOrNotOfTheirKindTakeTheDefault)
{
    struct Case
    {
        const char* key;
        const char* stored;
        double expected; ///< what the processor holds: the value read, or the key's default
    };
    // The four readers return double so that one table and one comparison serve floats, flags and
    // integers alike.
    const auto nudge = [] (vm_app::Processor& p) { return p.editorModel().nudgeSeconds; };
    const auto volume = [] (vm_app::Processor& p) { return static_cast<double> (p.playback().songVolume()); };
    const auto pulse = [] (vm_app::Processor& p) { return p.pulseShown() ? 1.0 : 0.0; };
    const auto side = [] (vm_app::Processor& p) { return static_cast<double> (p.uiLayout().sideWidth); };
    const struct
    {
        const char* name;
        std::function<double (vm_app::Processor&)> read;
        // Some cases are chosen so that a lax reader would give a believable wrong number.
        // 4294967608 is 2^32 + 312, so a 32-bit wrap would yield a width of 312 where 0 is
        // expected. "8.12e2" equals 812, yet an integer key takes no exponent, while the nudge
        // does accept "2.5e-1". The volume is held as a float, so its expected values are floats
        // widened to double and can be compared exactly.
        std::vector<Case> cases;
    } groups[] = {
        { "nudge", nudge,
          { { "nudgeSeconds", "0.00005", 0.01 }, { "nudgeSeconds", "11", 0.01 }, { "nudgeSeconds", "x", 0.01 },
            { "nudgeSeconds", "inf", 0.01 }, { "nudgeSeconds", "1e99999999999", 0.01 }, { "nudgeSeconds", "0.25", 0.25 },
            { "nudgeSeconds", "2.5e-1", 0.25 } } },
        // JUCE's number reader wraps a long exponent round: the first read as 0 (a muted
        // song), the second as 0.1; the nearest number to the second is 0.
        { "volume", volume,
          { { "songVolume", "1e2147483648", static_cast<double> (0.7f) }, { "songVolume", "1e-4294967297", 0.0 },
            { "songVolume", "0.3", static_cast<double> (0.3f) } } },
        { "pulse", pulse, { { "showPulse", "0", 0.0 }, { "showPulse", "yes", 1.0 }, { "showPulse", "2", 1.0 } } },
        { "side", side,
          { { "layoutSideWidth", "812", 812.0 }, { "layoutSideWidth", "4294967608", 0.0 }, { "layoutSideWidth", "8.12e2", 0.0 } } },
    };
    for (const auto& group : groups)
        for (const auto& c : group.cases)
        {
            store ({ { c.key, c.stored } });
            const auto processor = make_standalone();
            ASSERT_NE (processor, nullptr);
            EXPECT_EQ (group.read (*processor), c.expected) << c.key << " " << c.stored;
        }
}

/** A settings file of the keys given, then elements nested depth deep, as raw text. */
std::string nestedSettings (int depth)
{
    // The valid 0.5 stands before the nesting. A reader that kept what it had found before giving
    // up would show 0.5, not the default 0.01.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"nudgeSeconds\" val=\"0.5\"/>\n";
    // The tags are closed again below, so the text is well formed and depth is its one oddity: a
    // depth of 2 gives <a><a></a></a>.
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "\n</PROPERTIES>\n";
}

// Runs in two rounds per text. The first shows that loading alone gives the default and leaves the
// file as it was; the second shows that a save moves the damaged text aside and starts a new file.
TEST_F (Settings, AFileExpatRefusesIsDamagedAndTheNextSaveKeepsItAsideAndBeginsAnew)
{
    const struct
    {
        const char* name;
        // In the ampersand case the literal is split between the two question marks, because
        // together with the bracket they would form a trigraph for a compiler that still replaces
        // those.
        std::string text;
    } cases[] = {
        { "50,000 nested elements", nestedSettings (50000) },
        // JUCE's reader looped on this for ever.
        { "an ampersand before a comment", "<PROPERTIES><VALUE name=\"nudgeSeconds\" val=\"0.5\"/>&<!--;<?" "?>--></PROPERTIES>" },
        { "a document type", "<!DOCTYPE PROPERTIES><PROPERTIES><VALUE name=\"nudgeSeconds\" val=\"0.5\"/></PROPERTIES>" },
        { "a broken sequence", "<PROPERTIES><VALUE name=\"nudgeSeconds\" val=\"0.5\"/><VALUE name=\"a\xe2\x82\"/></PROPERTIES>" },
    };
    const juce::File file (juce::String (path.string()));
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size())) << c.name;
        for (const bool plugin : { false, true })
        {
            const auto p = plugin ? make_plugin() : make_standalone();
            ASSERT_NE (p, nullptr) << c.name;
            EXPECT_DOUBLE_EQ (p->editorModel().nudgeSeconds, 0.01) << c.name << ", plug-in " << plugin;
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            EXPECT_EQ (bytes.toString().toStdString(), c.text) << c.name << ": left as it was";
        }
        for (const bool plugin : { false, true })
        {
            {
                // The inner braces end the writer's life before the file is read again. Without
                // them the check below could run ahead of the save.
                auto writer = plugin ? make_plugin() : make_standalone();
                // 0.25 differs from both the default 0.01 and the 0.5 in the damaged text, so
                // reading it back proves that the new file was written and is readable.
                writer->editorModel().nudgeSeconds = 0.25;
                writer->settingsChanged();
            } // the destructor joins the save job
            EXPECT_DOUBLE_EQ (make_plugin()->editorModel().nudgeSeconds, 0.25) << c.name << ", plug-in " << plugin;
            juce::MemoryBlock kept;
            // The standalone runs first and leaves ".damaged" behind. The plug-in finds that name
            // taken, so its copy goes to ".damaged-2" and the earlier one is not overwritten.
            ASSERT_TRUE (juce::File (juce::String (path.string() + (plugin ? ".damaged-2" : ".damaged"))).loadFileAsData (kept)) << c.name;
            EXPECT_EQ (kept.toString().toStdString(), c.text) << c.name << ", plug-in " << plugin;
            // Puts the damaged text back over the file just saved. Otherwise the plug-in's turn
            // would start from a good file and have nothing to set aside.
            ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size())) << c.name;
        }
        // Clears both copies so that the next text starts again at ".damaged"; a leftover would
        // shift the numbering.
        for (const char* aside : { ".damaged", ".damaged-2" })
            std::filesystem::remove (path.string() + aside);
    }
}

TEST_F (Settings, ASaveNeverParsesAValueAgain)
{
    // The escaped markup of 50,000 nested elements under a key of no one's and under one of
    // ours: JUCE's writer parsed every value as XML and recursed until the stack ran out.
    std::string deep;
    // Each piece is "<a>" once unescaped, so the decoded value is 150,000 characters of opening
    // tags that are never closed.
    for (int i = 0; i < 50000; ++i)
        deep += "&lt;a&gt;";
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n  <VALUE name=\"zz\" val=\"" + deep
                    + "\"/>\r\n  <VALUE name=\"exportFolder\" val=\"" + deep + "\"/>\r\n  <VALUE name=\"showPulse\" val=\"0\"/>\r\n</PROPERTIES>\r\n";
    const juce::File file (juce::String (path.string()));
    for (const bool plugin : { false, true })
    {
        // Restores the text for each kind of processor, since the save in the previous turn
        // rewrote the file.
        ASSERT_TRUE (file.replaceWithText (text));
        {
            const auto p = plugin ? make_plugin() : make_standalone();
            ASSERT_NE (p, nullptr);
            // The pulse is shown by default, so a hidden pulse proves that the file was read and
            // not refused as damaged.
            EXPECT_FALSE (p->pulseShown()) << "the plain value beside them is read";
            // The decoded markup is far longer than the 4096 bytes a folder may have, so the
            // setting stays empty although the key is one the program knows.
            EXPECT_EQ (p->storedExportSettings().folder, std::filesystem::path()) << "plug-in " << plugin;
            p->settingsChanged();
        } // the destructor joins the save job
        // Both values, which this program did not change, are written back as they stood.
        const auto saved = file.loadFileAsString();
        EXPECT_TRUE (saved.contains ("<VALUE name=\"showPulse\" val=\"0\"/>")) << "plug-in " << plugin;
        // The comparison uses the escaped form. A save that decoded the value and wrote it
        // differently would fail here even if its meaning were unchanged.
        EXPECT_TRUE (saved.contains ("<VALUE name=\"zz\" val=\"" + deep + "\"/>")) << "plug-in " << plugin;
        EXPECT_TRUE (saved.contains ("<VALUE name=\"exportFolder\" val=\"" + deep + "\"/>")) << "plug-in " << plugin;
    }
}

TEST_F (Settings, SnapModeOutsideTheModesKeepsTheEditorsOwn)
{
    store ({ { "snapMode", "3" } });
    EXPECT_EQ (make_standalone()->editorModel().snapMode, 3);
    store ({});
    EXPECT_EQ (make_standalone()->editorModel().snapMode, 0);
    // 7 is no mode. The result is compared with a fresh EditorModel and not with a number, so the
    // test still holds if that model's initial mode changes.
    store ({ { "snapMode", "7" } });
    EXPECT_EQ (make_standalone()->editorModel().snapMode, velmora::EditorModel().snapMode);
}

TEST_F (Settings, WavRateAndBitsTakeOnlyTheirTwoValues)
{
    // 96000 is refused and becomes 48000, while 24 bits is accepted: one bad value does not spoil
    // its neighbour. A single key sets both the LTC and the click field.
    store ({ { "exportWavRate", "96000" }, { "exportWavBits", "24" } });
    const auto high = make_standalone()->storedExportSettings();
    EXPECT_EQ (high.ltcRate, 48000u);
    EXPECT_EQ (high.clickRate, 48000u);
    EXPECT_EQ (high.ltcBits, 24);
    EXPECT_EQ (high.clickBits, 24);
    store ({ { "exportWavRate", "44100" } });
    EXPECT_EQ (make_standalone()->storedExportSettings().clickRate, 44100u);
}

TEST_F (Settings, TimecodeRateReadsDisplayNamesAndFallsToThirty)
{
    struct Case
    {
        const char* stored;
        // An index into the list of rates, not frames per second: "25" is 1 and "29.97 DF" is 2.
        // The unknown "31" falls to 4.
        int rate;
    };
    for (const Case c : { Case { "29.97 DF", 2 }, Case { "31", 4 }, Case { "25", 1 } })
    {
        store ({ { "timecodeRate", c.stored } });
        EXPECT_EQ (make_standalone()->markerListModel().timecode.rate, c.rate) << c.stored;
    }
}

TEST_F (Settings, UnusableNamePatternBecomesTheDefault)
{
    // One character past the limit of 200, so this is the shortest pattern refused for its length.
    const juce::String tooLong = juce::String::repeatedString ("n", 201);
    for (const juce::String& stored : { juce::String ("A\tB"), tooLong, juce::String ("x\x7f") })
    {
        store ({ { "markerNamePattern", stored } });
        EXPECT_EQ (make_standalone()->editorModel().markerNamePattern, "M{n}") << stored;
    }
    // The counterpart to the refusals: a character of two bytes in UTF-8 is no control character
    // and must come through unchanged.
    store ({ { "markerNamePattern", juce::String::fromUTF8 ("Cue \xc3\xa9 {n}") } });
    EXPECT_EQ (make_standalone()->editorModel().markerNamePattern, "Cue \xc3\xa9 {n}");
}

TEST_F (Settings, MarkerClickKeysAreReadOnlyByTheStandaloneProgram)
{
    store ({ { "clickMarkers", "1" }, { "clickMarkerLevel", "0.5" } });
    const auto standalone = make_standalone();
    // Built from the same file as the standalone, so the difference in click_markers comes from
    // the kind of processor and not from the stored text.
    const auto plugin = make_plugin();
    ASSERT_TRUE (standalone != nullptr && plugin != nullptr);
    EXPECT_TRUE (standalone->playback().click_markers);
    EXPECT_FLOAT_EQ (standalone->playback().marker_level, 0.5f);
    EXPECT_FALSE (plugin->playback().click_markers);
}

TEST (SettingsPath, OnlyExactlyOffSwitchesTheFileOff)
{
    // Fixes the folder that the default path is built on, so the cases without a usable value have
    // a known answer on any machine.
    const ScopedEnv home ("XDG_CONFIG_HOME", "/tmp/velmora-config");
    struct Case
    {
        const char* value;
        // Empty means that no settings file is used. Apart from the exact word "off", text is
        // taken as a path just as it stands, so "OFF" and " off" name files; an empty variable
        // counts as unset.
        std::optional<std::filesystem::path> path;
    };
    const Case cases[] = {
        { "off", std::nullopt },
        { "OFF", "OFF" },
        { " off", " off" },
        { "", "/tmp/velmora-config/Velmora/Velmora.settings" },
        { nullptr, "/tmp/velmora-config/Velmora/Velmora.settings" },
    };
    for (const Case& c : cases)
    {
        const ScopedEnv env ("VELMORA_SETTINGS", c.value);
        EXPECT_EQ (vm_app::settingsPath(), c.path) << (c.value == nullptr ? "unset" : c.value);
    }
}

TEST (SettingsPath, RelativeOrUnsetConfigFolderMeansDotConfig)
{
    const ScopedEnv settings ("VELMORA_SETTINGS", nullptr);
    const ScopedEnv homeDir ("HOME", "/home/tester");
    // The cast gives both list elements the type const char*. With a bare nullptr the list would
    // have no common type and the loop would not compile.
    for (const char* value : { "relative/config", static_cast<const char*> (nullptr) })
    {
        const ScopedEnv home ("XDG_CONFIG_HOME", value);
        EXPECT_EQ (vm_app::settingsPath(), std::filesystem::path ("/home/tester/.config/Velmora/Velmora.settings"));
    }
}

TEST (SettingsPath, WithoutHomeTheHomeFolderIsThePasswordDatabasesOne)
{
    // Field 6 of a passwd entry is the home folder, which gives an expected value obtained
    // independently of settingsPath.
    const auto entry = velmora::test::run_command ("getent passwd \"$(id -u)\" | cut -d: -f6");
    ASSERT_EQ (entry.status, 0);
    // Cuts the line end off the command's output. If there were none, find would return npos and
    // substr would keep the whole text.
    const auto home = entry.output.substr (0, entry.output.find ('\n'));
    ASSERT_FALSE (home.empty());
    const ScopedEnv settings ("VELMORA_SETTINGS", nullptr);
    const ScopedEnv config ("XDG_CONFIG_HOME", nullptr);
    const ScopedEnv unset ("HOME", nullptr);
    EXPECT_EQ (vm_app::settingsPath(), std::filesystem::path (home) / ".config" / "Velmora" / "Velmora.settings");
}

TEST (SettingsPath, AVariableThatIsNotUtf8IsUnsetAndTurnsTheSettingsOff)
{
    // Declared before the processors so that it is destroyed after them; these tests have no
    // fixture to hold it.
    const juce::ScopedJuceInitialiser_GUI juce;
    struct Case
    {
        const char* name;
        // Null leaves a variable unset. The search goes from VELMORA_SETTINGS to XDG_CONFIG_HOME
        // to HOME, so each case leaves the ones before the bad variable unset; otherwise the bad
        // one would not be reached. The byte 0xff occurs nowhere in UTF-8, and 0xc3 opens a
        // two-byte sequence that the end of the string cuts short.
        const char* settings;
        const char* config;
        const char* home;
    };
    const Case cases[] = {
        { "VELMORA_SETTINGS", "/tmp/velmora-\xff.settings", "/tmp/velmora-config", "/home/tester" },
        { "XDG_CONFIG_HOME", nullptr, "/tmp/velmora-\xc3", "/home/tester" },
        { "HOME", nullptr, nullptr, "/home/\xff" },
    };
    for (const Case& c : cases)
    {
        const ScopedEnv settings ("VELMORA_SETTINGS", c.settings);
        const ScopedEnv config ("XDG_CONFIG_HOME", c.config);
        const ScopedEnv home ("HOME", c.home);
        EXPECT_EQ (vm_app::settingsPath(), std::nullopt) << c.name;
        EXPECT_EQ (vm_app::envPath (c.name), std::filesystem::path()) << c.name;
        // Lives outside the macro's statement so that the processor can still be examined after
        // the check for exceptions.
        std::unique_ptr<vm_app::Processor> made;
        EXPECT_NO_THROW (made = make_plugin()) << c.name;
        ASSERT_NE (made, nullptr) << c.name;
        EXPECT_EQ (made->settingsFile(), nullptr) << c.name;
    }
}

TEST (SettingsOff, OpensNoFile)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const ScopedEnv env ("VELMORA_SETTINGS", "off");
    EXPECT_EQ (make_standalone()->settingsFile(), nullptr);
}

} // namespace

namespace
{

using SettingsWriting = Settings;

TEST_F (SettingsWriting, EverySettingReadsBackEqual)
{
    store ({ { "nudgeSeconds", "0.125" }, { "snapMode", "4" }, { "markerNamePattern", "Cue {n}" },
             { "songVolume", "0.3" }, { "clickMarkers", "1" }, { "similarMode", "sound" },
             { "timecodeRate", "25" }, { "timecodeOffsetSeconds", "3600" }, { "timecodeRounding", "down" },
             { "exportMarkersFormat", "magicq" }, { "exportSemicolons", "1" }, { "exportFolder", "/tmp/out" },
             { "exportMidiProfile", "generic" }, { "exportLtcLevel", "-20.5" }, { "exportWavRate", "44100" },
             { "exportWavBits", "24" }, { "fastAnalysis", "1" }, { "listFloating", "1" } });
    {
        auto writer = make_standalone();
        ASSERT_TRUE (writer != nullptr);
        // The writer has already loaded the values, so with the file gone the second processor can
        // see just what the save produced. Leaving it would let unsaved settings pass, because
        // their old text would still be there.
        std::filesystem::remove (path);
        writer->settingsChanged();
    } // the destructor joins the save job

    const auto again = make_standalone();
    ASSERT_TRUE (again != nullptr);
    EXPECT_DOUBLE_EQ (again->editorModel().nudgeSeconds, 0.125);
    EXPECT_EQ (again->editorModel().snapMode, 4);
    EXPECT_EQ (again->editorModel().markerNamePattern, "Cue {n}");
    EXPECT_FLOAT_EQ (again->playback().songVolume(), 0.3f);
    EXPECT_TRUE (again->playback().click_markers);
    EXPECT_EQ (again->similarSession().mode, velmora::SimilarMode::sound);
    EXPECT_TRUE (again->analysisFast());
    EXPECT_TRUE (again->markerListFloating());
    const auto& tc = again->markerListModel().timecode;
    // The stored names come back as model values: "25" as rate index 1 here, and the semicolon
    // flag as the character ';' further down.
    EXPECT_EQ (tc.rate, 1);
    EXPECT_DOUBLE_EQ (tc.offset, 3600.0);
    EXPECT_EQ (tc.rounding, velmora::timecode_rounding_down);
    const auto& e = again->storedExportSettings();
    EXPECT_EQ (e.markersFormat, velmora::markers_format_magicq);
    EXPECT_EQ (e.separator, ';');
    EXPECT_EQ (e.folder, std::filesystem::path ("/tmp/out"));
    EXPECT_EQ (e.midiProfile, velmora::MidiProfile::generic);
    EXPECT_DOUBLE_EQ (e.ltcLevel, -20.5);
    EXPECT_EQ (e.clickRate, 44100u);
    EXPECT_EQ (e.ltcBits, 24);

}

TEST_F (SettingsWriting, PluginKeepsTheKeysOnlyTheStandaloneWrites)
{
    store ({});
    const auto plugin = make_plugin();
    ASSERT_TRUE (plugin != nullptr);
    // Changes the file after the plug-in has loaded it. The save must therefore merge with the
    // file as it is now; writing out the state from loading would lose both keys.
    store ({ { "layoutSideWidth", "321" }, { "clickMarkers", "1" } }); // another process
    plugin->settingsChanged();
    // The plug-in stays alive, so no destructor waits for the job. The loop polls for
    // nudgeSeconds, a key that neither store call wrote, for at most 500 times 5 ms, or 2.5 s. On
    // a timeout it simply ends and the checks below fail.
    for (int i = 0; i < 500 && ! juce::File (juce::String (path.string())).loadFileAsString().contains ("nudgeSeconds"); ++i)
        juce::Thread::sleep (5);

    juce::PropertiesFile::Options options;
    juce::PropertiesFile file (juce::File (juce::String (path.string())), options);
    EXPECT_EQ (file.getIntValue ("layoutSideWidth"), 321);
    EXPECT_TRUE (file.getBoolValue ("clickMarkers"));
    EXPECT_TRUE (file.containsKey ("nudgeSeconds"));
}

TEST (SettingsOffWriting, ChangesWriteNothing)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const velmora::test::TempFolder folder;
    const ScopedEnv env ("VELMORA_SETTINGS", "off");
    // Points the default location at an empty folder, so a file written there despite "off" would
    // be found by the last check.
    const ScopedEnv home ("XDG_CONFIG_HOME", folder.path().c_str());
    {
        const auto processor = make_standalone();
        processor->settingsChanged();
        EXPECT_EQ (processor->jobCount(), 0u);
    }
    EXPECT_TRUE (std::filesystem::is_empty (folder.path()));
}

} // namespace

namespace
{

// Fixture with the settings file off, which listens to its own processor and counts the
// notifications.
class TimecodeSetters : public ::testing::Test, private vm_app::Processor::Listener
{
protected:
    TimecodeSetters() { processor->addListener (this); }
    // Runs before the members are destroyed, so the processor still exists and does not keep a
    // pointer to a dead listener.
    ~TimecodeSetters() override { processor->removeListener (this); }

    // Formats the start from the stored model, so a test compares what was kept and not the text
    // it passed in.
    [[nodiscard]] std::string start() const
    {
        const auto& tc = processor->markerListModel().timecode;
        return velmora::format_timecode (velmora::start_timecode (tc), tc.rate);
    }

    // The order of these members matters. JUCE must be up and the variable set to "off" before
    // make_standalone runs, and on the way out the processor goes first.
    juce::ScopedJuceInitialiser_GUI juce;
    ScopedEnv env { "VELMORA_SETTINGS", "off" };
    std::unique_ptr<vm_app::Processor> processor = make_standalone();
    int told = 0;

private:
    void processorChanged() override { ++told; }
};

TEST_F (TimecodeSetters, RateChangeKeepsTheStartWithItsFrameCapped)
{
    // Frame 29 exists at the initial rate but not at 25 fps, whose last frame is 24. Changing the
    // rate therefore keeps hours, minutes and seconds and lowers the frame from 29 to 24.
    ASSERT_TRUE (processor->setTimecodeStart ("01:00:00:29"));
    EXPECT_EQ (start(), "01:00:00:29");
    processor->setTimecodeRate (1); // 25 fps
    EXPECT_EQ (processor->markerListModel().timecode.rate, 1);
    EXPECT_EQ (start(), "01:00:00:24");
}

TEST_F (TimecodeSetters, SameRoundingDoesNotSaveAndAnotherKeepsTheStart)
{
    ASSERT_TRUE (processor->setTimecodeStart ("00:59:58:10"));
    // Taken after the start is set, so a notification from that call is not counted. Nearest is
    // already the initial rounding, which is why setting it must tell nobody.
    const int before = told;
    processor->setTimecodeRounding (velmora::timecode_rounding_nearest);
    EXPECT_EQ (told, before);
    processor->setTimecodeRounding (velmora::timecode_rounding_down);
    EXPECT_EQ (told, before + 1);
    EXPECT_EQ (processor->markerListModel().timecode.rounding, velmora::timecode_rounding_down);
    EXPECT_EQ (start(), "00:59:58:10");
}

TEST_F (TimecodeSetters, BadStartReturnsFalseAndChangesNothing)
{
    ASSERT_TRUE (processor->setTimecodeStart ("10:00:00:00"));
    const auto before = processor->markerListModel().timecode;
    const int toldBefore = told;
    // Text that is no timecode, a frame one past the last at the initial rate, and an empty
    // string. None may move the offset or notify the listener.
    for (const char* text : { "later", "10:00:00:30", "" })
    {
        EXPECT_FALSE (processor->setTimecodeStart (text)) << text;
        EXPECT_DOUBLE_EQ (processor->markerListModel().timecode.offset, before.offset) << text;
    }
    EXPECT_EQ (told, toldBefore);
}

} // namespace

namespace
{

TEST_F (SettingsWriting, ListFloatingIsSavedOnlyWhenItChanges)
{
    store ({});
    {
        const auto processor = make_standalone();
        ASSERT_TRUE (processor != nullptr);
        // With an empty file the list does not float, so this call changes nothing and must queue
        // no save. The next one does change it and queues exactly one.
        processor->setListFloating (false);
        EXPECT_EQ (processor->jobCount(), 0u);
        processor->setListFloating (true);
        EXPECT_EQ (processor->jobCount(), 1u);
    }
    EXPECT_TRUE (make_standalone()->markerListFloating());
}

} // namespace
