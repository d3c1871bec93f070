// The command line's options and errors, and the main window's frame hit test.

#include "standalone/MainWindow.h"
#include "standalone/StandaloneApp.h"

#include <gtest/gtest.h>

namespace
{

using vm_app::StandaloneApp;

// Hands parameter lists straight to the parser, and points to the frame hit test, and compares the
// results with written-out values; no test starts the program or opens a window. Each list entry
// stands for one whole argument, so nothing is split at spaces or stripped of quotes on the way.
// The error and help tests walk tables and build their arrays themselves, to name the failing row
// by its parameters; the other command line tests go through this helper.
StandaloneApp::Options parsed (std::initializer_list<const char*> parameters)
{
    juce::StringArray array;
    for (const auto* parameter : parameters)
        array.add (parameter);
    return StandaloneApp::parseCommandLine (array);
}

// One row: the arguments, and the whole error text expected, so a reworded message has to be
// changed here too.
struct ErrorCase
{
    std::vector<const char*> parameters;
    const char* error;
};

// Parsing goes on after an error and a later one replaces it, while a good option in between does
// not clear it: "--bad --size 1320x760 --other" reports --other.
TEST (CommandLine, ReportsTheLastWrongParameter)
{
    // The size rows near the limits break one limit by one and keep the other number valid: 999
    // fails on width alone, 2161 on height alone.
    const ErrorCase cases[] {
        { { "--bad" }, "The option --bad is not known." },
        { { "a.wav", "b.wav" }, "Only one file can be opened." },
        { { "--snapshot" }, "--snapshot needs a value." },
        { { "--timeout" }, "--timeout needs a value." },
        // A value that is no number is refused rather than read as 0.
        { { "--timeout", "soon" }, "--timeout needs a number." },
        { { "--at", "12s" }, "--at needs a number." },
        { { "--size", "199x760" }, "--size must be like 1320x760." },
        { { "--size", "1320" }, "--size must be like 1320x760." },
        // The editor takes 1000 x 640 to 3840 x 2160, so the program refuses what it would not.
        { { "--size", "999x760" }, "--size must be like 1320x760." },
        { { "--size", "1320x2161" }, "--size must be like 1320x760." },
        { { "--size", "8000x8000" }, "--size must be like 1320x760." },
        // As the last parameter the size error replaces the one about the missing value.
        { { "--size" }, "--size must be like 1320x760." },
        { { "--bad", "--size", "1320x760", "--other" }, "The option --other is not known." },
        { { "--other", "a.wav", "b.wav" }, "Only one file can be opened." },
    };
    for (const auto& [parameters, error] : cases)
    {
        juce::StringArray array;
        for (const auto* parameter : parameters)
            array.add (parameter);
        EXPECT_EQ (StandaloneApp::parseCommandLine (array).error, juce::String (error)) << array.joinIntoString (" ");
    }
}

TEST (CommandLine, ReadsEveryOption)
{
    // The capital X in 1600X900 is deliberate: the separator is taken in either case.
    const auto options = parsed ({ "--snapshot", "s.png", "--export-map", "m.velmora", "--export-state", "s.bin",
                                   "--script", "run.vms", "--quit", "--no-audio", "--hidden", "--size", "1600X900",
                                   "--view", "10", "--at", "30.5", "--level", "0.25", "--timeout", "60", "-song.wav" });
    EXPECT_TRUE (options.error.isEmpty()) << options.error;
    EXPECT_EQ (options.snapshot, "s.png");
    EXPECT_EQ (options.exportMap, "m.velmora");
    EXPECT_EQ (options.exportState, "s.bin");
    EXPECT_EQ (options.script, "run.vms");
    EXPECT_TRUE (options.quit && options.noAudio && options.hidden);
    EXPECT_EQ (options.width, 1600);
    EXPECT_EQ (options.height, 900);
    // These values are exact in binary, so the doubles can be compared without a tolerance.
    EXPECT_EQ (options.view, 10.0);
    EXPECT_EQ (options.at, 30.5);
    EXPECT_EQ (options.level, 0.25);
    EXPECT_EQ (options.timeout, 60.0);
    // One dash is no option: it names the file.
    EXPECT_EQ (options.file, "-song.wav");
    EXPECT_TRUE (options.scripted());
}

TEST (CommandLine, KeepsDefaultsAndQuotes)
{
    const auto none = parsed ({});
    // The defaults are repeated as numbers, so changing one in the program fails here until this
    // test follows.
    EXPECT_EQ (none.width, 1320);
    EXPECT_EQ (none.height, 760);
    EXPECT_EQ (none.timeout, 900.0);
    EXPECT_EQ (none.at, -1.0);
    EXPECT_FALSE (none.scripted());
    // The parameters are the program's arguments: a quote in one is part of the name.
    EXPECT_EQ (parsed ({ "\"my song.wav\"" }).file, "\"my song.wav\"");
    // An option that needs a value takes the next argument even if it looks like an option. "Needs
    // a value" is thus reported only when nothing follows, as in the error table.
    EXPECT_EQ (parsed ({ "--snapshot", "--quit" }).snapshot, "--quit");
}

TEST (CommandLine, TakesHelpInEitherSpellingAndNoOtherOneDashWord)
{
    struct Case
    {
        std::vector<const char*> parameters;
        bool help;
        const char* file;
    };
    // Help does not drop the file given beside it, and a one-dash word other than -h, even -H, is
    // read as a file name.
    const Case cases[] {
        { { "--help" }, true, "" },
        { { "-h" }, true, "" },
        { { "song.wav", "-h" }, true, "song.wav" },
        { { "-help" }, false, "-help" },
        { { "-H" }, false, "-H" },
        { { "--snapshot", "-h" }, false, "" }, // a value, whatever it looks like
    };
    for (const auto& [parameters, help, file] : cases)
    {
        juce::StringArray array;
        for (const auto* parameter : parameters)
            array.add (parameter);
        const auto options = StandaloneApp::parseCommandLine (array);
        EXPECT_EQ (options.help, help) << array.joinIntoString (" ");
        EXPECT_EQ (options.file, juce::String (file)) << array.joinIntoString (" ");
    }
}

TEST (MainWindowFrame, FindsEdgesAndCorners)
{
    using vm_app::FrameZone;
    struct Case
    {
        float x, y;
        FrameZone zone;
    };
    // Points in a 1000 x 700 window, chosen around the borders of the zones. A corner reaches 14
    // along the edge: at x = 3, y = 13 is still topLeft and y = 14 is left; on the far sides 986 =
    // 1000 - 14 and 686 = 700 - 14 already count as corners. The bottom edge is 6 deep, as 694 =
    // 700 - 6 is in and 693.9 is out. The top edge is thinner than the left: y = 5 is none, while
    // x = 5.9 is still left.
    const Case cases[] {
        { 10, 3, FrameZone::topLeft },     { 10, 5, FrameZone::none },       { 3, 13, FrameZone::topLeft },
        { 3, 14, FrameZone::left },        { 986, 2, FrameZone::topRight },  { 995, 13, FrameZone::topRight },
        { 13, 695, FrameZone::bottomLeft }, { 2, 686, FrameZone::bottomLeft }, { 986, 695, FrameZone::bottomRight },
        { 500, 3.9f, FrameZone::top },     { 5.9f, 300, FrameZone::left },   { 994, 300, FrameZone::right },
        { 500, 694, FrameZone::bottom },   { 500, 693.9f, FrameZone::none },
    };
    for (const auto& [x, y, zone] : cases)
        EXPECT_EQ (vm_app::frameZoneAt ({ x, y }, 1000, 700), zone) << x << ", " << y;
}

} // namespace
