// The project object over REAPER's functions: what it reads back through REAPER's buffers and
// answers, against the stand-in REAPER.

#include "app/reaper/ReaperBridge.h"
#include "core/reaper/project.h"
#include "tests/app/reaper/connected_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm_app
{
namespace
{

using velmora::test::StandInReaper;

// Connected from the start.
struct Scene : test::ConnectedBridge
{
    // Tests that remove a REAPER function call connect() again afterwards, because the functions
    // were already looked up here.
    Scene() { connect(); }

    /** The extended-state reads REAPER saw, in order. */
    [[nodiscard]] std::vector<std::string> extStateReads() const
    {
        std::vector<std::string> reads;
        for (const auto& call : reaper.calls)
            if (call.starts_with ("GetProjExtState("))
                reads.push_back (call);
        return reads;
    }
};

// The reader starts with a buffer of 65536 bytes and reads again with a larger one when the answer
// may have been cut. The table fixes how many reads that takes under both ways of answering.
TEST (ReaperProjectOf, ReadsExtendedStateOfAnyLengthWhicheverLengthREAPERAnswers)
{
    // REAPER may answer a value's whole length or only what it copied; the reads differ, the
    // value read may not.
    struct Case
    {
        const char* name;
        std::size_t length;
        std::size_t readsWhole;  ///< when REAPER answers the whole length
        std::size_t readsCopied; ///< when it answers what it copied
        const char* lastReadWhole;
    };
    // One byte goes to the closing null, so 65534 fits with room to spare, while 65535 fills the
    // buffer and could be a cut value, which calls for a read at 131072. A whole length beyond the
    // buffer sets the next size directly, plus 1024: 100000 gives 101024. Copied lengths can only
    // double: 188877 needs 65536, 131072 and 262144, three reads.
    const Case cases[] = {
        {"short", 10, 1, 1, "GetProjExtState(Velmora, key, 65536)"},
        {"one below the first buffer's limit", 65534, 1, 1, "GetProjExtState(Velmora, key, 65536)"},
        {"at the limit", 65535, 2, 2, "GetProjExtState(Velmora, key, 131072)"},
        {"the first buffer's size", 65536, 2, 2, "GetProjExtState(Velmora, key, 131072)"},
        {"longer", 100000, 2, 2, "GetProjExtState(Velmora, key, 101024)"},
        {"a three-hour song's tempo map", 188877, 2, 3, "GetProjExtState(Velmora, key, 189901)"},
        {"its history of eight", 8 * 188878, 2, 6, "GetProjExtState(Velmora, key, 1512048)"},
    };
    for (const bool whole : {true, false})
        for (const auto& c : cases)
        {
            const auto name = std::string (c.name) + (whole ? ", whole length" : ", length copied");
            Scene scene;
            scene.reaper.extStateAnswersWholeLength = whole;
            std::string value (c.length, 'x');
            // A different last character makes a lost or overwritten end visible, which a run of
            // equal characters could hide.
            value.back() = 'y';
            scene.reaper.current().state.extState["Velmora"]["key"] = value;
            EXPECT_EQ (scene.project().ext_state ("key"), value) << name;
            const auto reads = scene.extStateReads();
            ASSERT_EQ (reads.size(), whole ? c.readsWhole : c.readsCopied) << name;
            EXPECT_EQ (reads.front(), "GetProjExtState(Velmora, key, 65536)") << name;
            // Only a whole length lets the reader pick the next size exactly, so the last read's
            // size is checked for that way alone.
            if (whole)
            {
                EXPECT_EQ (reads.back(), c.lastReadWhole) << name;
            }
        }

    Scene scene;
    // A key that was never written reads as empty text, not as an error.
    EXPECT_EQ (scene.project().ext_state ("never written"), "");
    scene.project().set_ext_state ("songs", "a;b");
    EXPECT_EQ (scene.reaper.current().state.extState["Velmora"]["songs"], "a;b");
}

// The cap counts the closing null, so the longest value that can be read is 8388607 characters.
// One more makes ext_state throw instead of returning a shortened text.
TEST (ReaperProjectOf, ReadsAValueAtThe8MiBCapWholeAndOnePastItNotAtAll)
{
    // The apply reads several values on the message thread; a shared project's value of 64 MiB
    // once blocked it for 25 s. A real record's longest value is about a fifth of this. A value
    // past the cap is no record the apply can use: cut, it would read as a shorter one.
    constexpr std::size_t limit = 8 * 1024 * 1024;
    struct Case
    {
        const char* name;
        std::size_t length;
        bool whole;
        std::size_t reads;
    };
    // Copied lengths double the buffer from 64 KiB: 8 reads to reach 8 MiB, then one at a byte
    // more tells a value at the cap from one past it.
    const Case cases[] = {{"at the cap, whole length", limit - 1, true, 2},
                          {"at the cap, length copied", limit - 1, false, 9},
                          {"one past, whole length", limit, true, 1},
                          {"one past, length copied", limit, false, 9},
                          {"far past, whole length", 4 * limit, true, 1},
                          {"far past, length copied", 4 * limit, false, 9}};
    for (const auto& c : cases)
    {
        Scene scene;
        scene.reaper.extStateAnswersWholeLength = c.whole;
        scene.reaper.current().state.extState["Velmora"]["markers:k"] = std::string (c.length, 'x');
        // The last buffer of 8388609 bytes has room for 8388608 characters. A copied length of
        // 8388607 leaves room and is whole, while 8388608 fills it and is refused.
        if (c.length < limit)
        {
            EXPECT_EQ (scene.project().ext_state ("markers:k").size(), c.length) << c.name;
        }
        else
        {
            try
            {
                (void) scene.project().ext_state ("markers:k");
                // Reached only if ext_state returned, so a value that was cut without a word fails
                // the test here.
                ADD_FAILURE() << c.name << ": a value past the cap was read";
            }
            catch (const velmora::reaper::ExtStateTooLong& error)
            {
                const std::string text = error.what();
                // The message names the key in quotes, so whoever reads it can tell which value
                // was too long.
                EXPECT_NE (text.find ("\"markers:k\""), std::string::npos) << c.name << ": " << text;
                EXPECT_EQ (text.back(), '.') << c.name;
            }
        }
        const auto reads = scene.extStateReads();
        ASSERT_EQ (reads.size(), c.reads) << c.name;
        // Where REAPER answers the whole length, a value past the cap is refused after the first
        // read and no large buffer is asked for. The other cases end with a read at the cap plus
        // one byte.
        if (c.reads > 1)
        {
            EXPECT_EQ (reads.back(), "GetProjExtState(Velmora, markers:k, 8388609)") << c.name;
        }
    }
}

// The order of the reads matters: 70000 x's fill the kept buffer, 60000 y's cover most of it, and
// then a single z is read over what they left.
TEST (ReaperProjectOf, ShortValuesReadAfterALongOneAreTheirOwn)
{
    // The first buffer is kept between reads; what one value left in it must not show in the next.
    Scene scene;
    auto& values = scene.reaper.current().state.extState["Velmora"];
    values["long"] = std::string (70000, 'x');
    values["middle"] = std::string (60000, 'y');
    values["short"] = "z";
    for (const bool whole : {true, false})
    {
        scene.reaper.extStateAnswersWholeLength = whole;
        EXPECT_EQ (scene.project().ext_state ("long"), values["long"]);
        EXPECT_EQ (scene.project().ext_state ("middle"), values["middle"]);
        EXPECT_EQ (scene.project().ext_state ("short"), "z");
        EXPECT_EQ (scene.project().ext_state ("never written"), "");
        // Now the reads cannot lean on a closing null in the buffer. The end of the short value
        // has to be found without one, or the remains of the long value would follow the z.
        scene.reaper.terminateTexts = false;
        EXPECT_EQ (scene.project().ext_state ("long"), values["long"]);
        EXPECT_EQ (scene.project().ext_state ("short"), "z");
        // Set back so that the second round starts under the same conditions as the first.
        scene.reaper.terminateTexts = true;
    }
}

// The measure is the text before the first dot of REAPER's position, and it is kept only if it is
// a whole number, with or without a leading minus. Anything else, such as the 1:23 of a minutes
// display, gives empty text.
TEST (ReaperProjectOf, FormatsTheMeasureAsReapersDisplayShowsIt)
{
    struct Case
    {
        const char* name;
        std::string display;
        std::string expected;
    };
    const Case cases[] = {{"measures and beats", "", "13"},      {"negative", "-3.2.00", "-3"},
                          {"no dot", "7", "7"},                   {"minutes", "1:23.000", ""},
                          {"a dash inside", "1-2.1.00", ""},      {"nothing before the dot", ".5", ""}};
    for (const auto& c : cases)
    {
        Scene scene;
        scene.reaper.current().measureOffset = 10;
        scene.reaper.current().positionDisplay = c.display;
        EXPECT_EQ (scene.project().format_position (2), c.expected) << c.name;
    }

    // The display belongs to REAPER's current project, so for another project the answer is empty.
    // Once that project is made current, measure 2 reads as 3, with no offset.
    Scene other;
    auto& own = other.reaper.addProject ("own.rpp");
    other.reaper.parentProject = &own;
    EXPECT_EQ (other.project().format_position (2), "") << "not REAPER's current project";
    other.reaper.makeCurrent (own);
    EXPECT_EQ (other.project().format_position (2), "3");

    Scene without;
    // The function may be absent. The bridge has to connect again to notice that, and the measure
    // then comes back empty.
    without.reaper.remove ("format_timestr_pos");
    without.connect();
    EXPECT_EQ (without.project().format_position (2), "");
}

// A native colour has red in the lowest byte, then green, then blue, with 0x1000000 set on top:
// 255, 128, 1 becomes 0x10180ff. The extra bit keeps black from being 0.
TEST (ReaperProjectOf, MarkersAndColours)
{
    Scene scene;
    auto& project = scene.project();
    EXPECT_EQ (project.native_colour (0, 0, 0), 0x1000000);
    EXPECT_EQ (project.native_colour (255, 128, 1), 0x10180ff);

    const int number = project.add_marker (true, 1.0, 5.0, "Verse", project.native_colour (1, 2, 3));
    EXPECT_EQ (number, 1);
    ASSERT_EQ (project.count_markers(), 1);
    const auto region = project.marker (0);
    EXPECT_TRUE (region.region);
    EXPECT_EQ (region.start, 1.0);
    EXPECT_EQ (region.end, 5.0);
    EXPECT_EQ (region.name, "Verse");
    EXPECT_EQ (region.number, 1);
    EXPECT_EQ (region.colour, 0x1030201);
    EXPECT_EQ (region.guid, scene.reaper.current().state.markers[0].guid);
    EXPECT_FALSE (region.guid.empty());

    // An index past the last marker is answered with an empty marker, so callers need no range
    // check of their own, but they must not take number 0 for a real one.
    const auto past = project.marker (1);
    EXPECT_FALSE (past.region);
    EXPECT_EQ (past.name, "");
    EXPECT_EQ (past.guid, "");
    EXPECT_EQ (past.number, 0);
}

TEST (ReaperProjectOf, RefusalsComeBackAsDefaults)
{
    Scene scene;
    auto& project = scene.project();
    ASSERT_TRUE (project.add_tempo_marker (0, 0.0, 90.0, 3, 4));
    // Read once before the refusal, so the 120 below is known to be the default and not the stored
    // tempo.
    EXPECT_EQ (project.tempo_marker (0).bpm, 90.0);
    scene.reaper.refuse ("GetTempoTimeSigMarker");
    const auto refused = project.tempo_marker (0);
    EXPECT_EQ (refused.bpm, 120.0);
    EXPECT_EQ (refused.time, 0.0);
    // A time signature of 0/0 stands for none given, so a refused read does not pass for a change
    // to some real signature.
    EXPECT_EQ (refused.numerator, 0);
    EXPECT_EQ (refused.denominator, 0);
    EXPECT_FALSE (refused.linear);
    // The marker goes in as a new one, index -1, placed by measure and beat: the time is passed as
    // -1.0 and measure 0, beat 0.0 decide.
    EXPECT_TRUE (scene.reaper.called ("SetTempoTimeSigMarker(handle, -1, -1.0, 0, 0.0, 90.0, 3, 4, false)"));
}

TEST (ReaperProjectOf, CommandsUndoAndTimebase)
{
    Scene scene;
    auto& project = scene.project();
    int runs = 0;
    scene.reaper.addAction (40000, "Known action", [&] (StandInReaper::Project&) { ++runs; });
    EXPECT_TRUE (project.has_command (40000));
    EXPECT_FALSE (project.has_command (12345));
    project.run_command (40000);
    EXPECT_EQ (runs, 1);

    project.begin_undo();
    // Written between begin_undo and end_undo, so the value belongs to the undo step and one undo
    // takes it away again.
    project.set_ext_state ("k", "v");
    project.end_undo ("Velmora: apply map");
    EXPECT_TRUE (scene.reaper.called ("Undo_EndBlock2(handle, Velmora: apply map, 13)"));
    EXPECT_EQ (project.undo_label(), "Velmora: apply map");
    EXPECT_TRUE (project.undo());
    EXPECT_EQ (project.ext_state ("k"), "");

    // REAPER holds this setting as a floating-point number, and the project object hands it on as
    // an integer.
    scene.reaper.current().state.timebaseFlags = 3.0;
    scene.reaper.current().state.timebase = 1.0;
    EXPECT_EQ (project.timebase_flags(), 3);
    EXPECT_EQ (project.timebase(), 1.0);

    // The action is still registered, but without this function it cannot be looked up.
    // has_command then answers false, so an unknown state counts as a missing command.
    scene.reaper.remove ("kbd_getTextFromCmd");
    scene.connect();
    EXPECT_FALSE (project.has_command (40000));
}

} // namespace
} // namespace vm_app
