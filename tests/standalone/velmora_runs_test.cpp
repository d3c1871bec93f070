// Velmora run as a user's shell runs it, under a virtual X display of its own: its return
// values, its status line, its window's title, and the main job of scripts/standalone.

#include "tests/app/state/state_map.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"

#include "core/document/beat_map_file.h"
#include "core/saving/map_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace
{

using velmora::test::shell_quoted;

// The build folder is compiled in through VELMORA_BUILD_DIR, so the tests find the programs under
// bin and the generated models under tests/worker/analysis/models whatever folder they are started
// from.
const std::filesystem::path build = VELMORA_BUILD_DIR;

class VelmoraRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The editor tests' map of eight bars, without markers, whose audio is not there.
        mapPath = folder.path() / "fixture.velmora";
        // The map is changed before it is saved, so the file on disk already names the song in
        // this test's folder.
        auto map = velmora::test::state_map();
        // SetUp writes no song.wav. A test that needs the audio makes the file at this path
        // itself; the others see the notice that song.wav was not found.
        map.source.path = (folder.path() / "song.wav").string();
        // A fatal failure in SetUp keeps the test's body from running, so no test starts the
        // program on a map that is not there.
        ASSERT_TRUE (velmora::save_map_file (map, mapPath, "", true).written);
    }

    /** Runs the program in the background under one virtual display with the shell commands
        after it, which see its window; what all of them printed comes back. */
    velmora::test::CommandOutput runBeside (const std::string& arguments, const std::string& commands)
    {
        // The quoting is nested: the inner one protects the program's path inside the sh -c
        // script, the outer one hands that whole script over as one word. The commands can use $!
        // as the program's process id. The status line goes to a file and is printed after the
        // wait, so it follows the commands' own output and does not mix with it. The exit status
        // is that of cat, so a caller that wants the program's code has to print it from its
        // commands.
        return velmora::test::run_command (
            "cd " + shell_quoted (folder.path()) + " && VELMORA_SETTINGS=off " + virtualDisplay() + " sh -c "
            + shell_quoted (shell_quoted (build / "bin/Velmora") + " --no-audio " + arguments + " >status.txt & " + commands + "; wait; cat status.txt"));
    }

    /** Runs the program with the arguments; what it printed on standard error goes to errors. */
    velmora::test::CommandOutput run (const std::string& arguments)
    {
        // The arguments go to the shell as they are, so a caller quotes paths itself. Each run
        // truncates errors.txt, which makes errors() speak of the latest run alone.
        return velmora::test::run_command (launch() + " " + arguments + " 2>" + shell_quoted (folder.path() / "errors.txt"));
    }

    /** The shell command that starts the program in the folder; environment (assignments, each
        followed by a blank) goes before it. */
    [[nodiscard]] std::string launch (const std::string& environment = {}) const
    {
        // The settings are off, so that a run neither depends on the user's settings nor changes
        // them. TakesEachSettingWithinTheBoundsTheScriptGuideGives searches this command for the
        // exact text VELMORA_SETTINGS=off and puts a file in its place; spelled otherwise here,
        // that search finds nothing and the replacement throws.
        return "cd " + shell_quoted (folder.path()) + " && " + environment + "VELMORA_SETTINGS=off VELMORA_WORKER_EXE=" + shell_quoted (build / "bin/vm-worker")
             + " " + virtualDisplay() + " " + shell_quoted (build / "bin/Velmora") + " --no-audio";
    }

    /** xvfb-run with an X authority file in the test's folder: the folder of its own that it
        makes otherwise is sometimes gone when it removes it, which ends the run with code 5. */
    [[nodiscard]] std::string virtualDisplay() const
    {
        // With -a xvfb-run looks for a free display number, so tests that run side by side do not
        // meet on one display. The screen's size is part of what is tested: the full-screen test
        // expects a window of exactly 1920 by 1080.
        return "xvfb-run -a -f " + shell_quoted (folder.path() / "Xauthority") + " -s '-screen 0 1920x1080x24'";
    }

    // Writes the text as run.vms and returns its path. A second call replaces the first script, so
    // a path is good for the run that follows it and not for an earlier text kept for later.
    std::filesystem::path script (const std::string& text)
    {
        const auto path = folder.path() / "run.vms";
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // on disk before the program is started. A std::string is written by its length, so NUL
        // bytes inside a script arrive too.
        std::ofstream (path) << text;
        return path;
    }

    // The standard error of the last run that was sent to errors.txt, line ends included. It reads
    // as empty where the file does not exist.
    [[nodiscard]] std::string errors() const
    {
        std::ifstream in (folder.path() / "errors.txt");
        return { std::istreambuf_iterator<char> (in), {} };
    }

    // A member, so it exists before SetUp builds paths from it and lasts until the test's last
    // check has read its files.
    velmora::test::TempFolder folder { "velmora-standalone" };
    std::filesystem::path mapPath;
};

// Pins the exit codes a calling shell can tell apart: 2 for a command line or script file that
// cannot be used, 3 when the time runs out, 1 when a map cannot be opened or a picture cannot be
// written. Failed script lines end with 4, which the tests further down check.
TEST_F (VelmoraRun, EndsWithTheCodeOfWhatWentWrong)
{
    struct Case
    {
        std::string arguments;
        int code;
        std::string error; ///< on standard error, or in the status line
    };
    // For the missing map the text is just the program's prefix, which leaves the wording of the
    // reason open; the code 1 carries that case.
    const Case cases[] {
        { "--bad", 2, "Velmora: The option --bad is not known.\n" },
        { "--timeout soon --quit", 2, "Velmora: --timeout needs a number.\n" },
        { "--script missing.vms --quit", 2, "missing.vms was not found." },
        { "--timeout 0 --quit fixture.velmora", 3, "\"error\": \"The time ran out.\"" },
        { "--quit missing.velmora", 1, "Velmora: " },
        { "--snapshot nowhere/picture.png fixture.velmora", 1, "\"error\": \"The picture could not be written.\"" },
    };
    for (const auto& [arguments, code, error] : cases)
    {
        const auto result = run (arguments);
        EXPECT_EQ (result.status, code) << arguments << ": " << result.output << errors();
        // Some of these errors are printed on standard error and some inside the status line, so
        // the text is looked for in both joined together.
        EXPECT_NE ((result.output + errors()).find (error), std::string::npos) << arguments << ": " << result.output << errors();
    }
}

TEST_F (VelmoraRun, SaysItNeedsADisplayWhenThereIsNone)
{
    // Both display variables are taken away, so that the desktop of whoever runs the tests does
    // not serve the program. No virtual display is started, which is why the command is written
    // out here and not taken from launch().
    const auto result = velmora::test::run_command ("cd " + shell_quoted (folder.path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY "
                                                    "VELMORA_SETTINGS=off " + shell_quoted (build / "bin/Velmora")
                                                    + " --no-audio --quit fixture.velmora 2>" + shell_quoted (folder.path() / "errors.txt"));
    EXPECT_EQ (result.status, 2) << result.output << errors();
    // Compared as a whole: the message has to be all there is on standard error, with no line from
    // a library before or after it.
    EXPECT_EQ (errors(), "Velmora: the program needs a display (X11) to show its window; to run it without one, start it under a "
                         "virtual display, for example xvfb-run -a Velmora SONG.\n");
}

TEST_F (VelmoraRun, SaysOnStandardErrorThatTheSongWillNotSoundWhenThereIsNoAudioDeviceAtAll)
{
    // ALSA reads a configuration that names no device, and no JACK server is there or started.
    std::ofstream (folder.path() / "no-devices.conf") << "# no devices\n";
    // Ends in a blank because the next assignment is joined straight to it; without the blank the
    // shell would read both as one word.
    const auto environment = "ALSA_CONFIG_PATH=" + shell_quoted (folder.path() / "no-devices.conf")
                           + " JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=velmora-test-none ";
    // The command is written out because launch() adds --no-audio, and this run has to look for a
    // device to find that there is none.
    const auto result = velmora::test::run_command (
        "cd " + shell_quoted (folder.path()) + " && " + environment + "VELMORA_SETTINGS=off VELMORA_WORKER_EXE="
        + shell_quoted (build / "bin/vm-worker") + " " + virtualDisplay() + " " + shell_quoted (build / "bin/Velmora")
        + " --quit --script " + shell_quoted (script ("expect notice No audio device was found, so the song cannot be played. "
                                                      "Choose one with Audio..., or connect one.\n"))
        + " 2>" + shell_quoted (folder.path() / "errors.txt"));
    // A missing audio device is a notice and a line on standard error, not a failure: the script's
    // expectation holds and the run still ends with 0.
    EXPECT_EQ (result.status, 0) << result.output << errors();
    // The reason in the parentheses comes from the audio system and may be any text on one line. A
    // search rather than a whole match leaves room for what the audio libraries print around it.
    const std::regex line (R"(Velmora: no audio device \([^\n]+\)\. The song will not sound\.\n)");
    EXPECT_TRUE (std::regex_search (errors(), line)) << errors();
}

/** The README's table of the desktop program's options: each row's backquoted options and what
    it says they do. */
std::vector<std::pair<std::vector<std::string>, std::string>> readmeOptions()
{
    std::ifstream in (std::filesystem::path (VELMORA_SOURCE_DIR) / "README.md");
    std::vector<std::pair<std::vector<std::string>, std::string>> rows;
    // A row counts when its first cell begins with a backquoted word that starts with a dash,
    // which passes over the table's heading, its ruler and other tables. A row reading "|
    // `--help`, `-h` | Prints the usage. |" gives the names --help and -h with the meaning "Prints
    // the usage."
    const std::regex row (R"(^\| (`-[^|]*) \| (.*) \|$)"), quoted ("`([^`]*)`");
    for (std::string line; std::getline (in, line);)
        if (std::smatch cells; std::regex_match (line, cells, row))
        {
            std::vector<std::string> names;
            // A named copy, because the iterators below point into the string they walk and the
            // submatch would give them a temporary.
            const std::string first = cells[1];
            for (std::sregex_iterator it (first.begin(), first.end(), quoted), end; it != end; ++it)
                names.push_back ((*it)[1]);
            // The backquotes are dropped from the meaning, since the usage is plain text and is
            // searched for these words as they stand.
            rows.push_back ({ names, std::regex_replace (std::string (cells[2]), std::regex ("`"), "") });
        }
    return rows;
}

// Ties the README to the program: an option renamed, added or described anew in the README fails
// here until the usage says the same.
TEST_F (VelmoraRun, PrintsTheUsageTheReadmeGivesForHelpAndEndsWithZero)
{
    const auto rows = readmeOptions();
    // A guard against an empty check. If the table's layout changed so that no row was recognised,
    // the loops over the rows would pass without comparing anything.
    ASSERT_GE (rows.size(), 11u) << "the README's option table";
    // Six runs in all, three argument lists with a display and the same three without. The last
    // list puts -h between a song and an unknown option, so help has to win over both.
    for (const bool display : { true, false })
        for (const std::string arguments : { "--help", "-h", "song.wav -h --bad" })
        {
            SCOPED_TRACE ((display ? "" : "without a display: ") + arguments);
            // Without a display too: a user reads the usage wherever the program is. A program
            // that took the word for a file to open would wait for its window to be closed.
            const auto result = velmora::test::run_command (
                "cd " + shell_quoted (folder.path()) + " && " + (display ? "" : "env -u DISPLAY -u WAYLAND_DISPLAY ")
                + "VELMORA_SETTINGS=off timeout 60 " + (display ? virtualDisplay() + " " : "") + shell_quoted (build / "bin/Velmora")
                + " " + arguments + " 2>" + shell_quoted (folder.path() / "errors.txt"));
            EXPECT_EQ (result.status, 0) << result.output << errors();
            EXPECT_EQ (errors(), "");
            // A search backwards from position 0 can match at the very start alone, so this asks
            // that the output begins with the usage.
            EXPECT_EQ (result.output.rfind ("Usage: Velmora ", 0), 0u) << result.output;
            for (const auto& [names, meaning] : rows)
            {
                for (const auto& name : names)
                    EXPECT_NE (result.output.find (name), std::string::npos) << name;
                // The meaning is searched for as one piece, so a line break put into the middle of
                // it in the usage fails as a changed word would.
                EXPECT_NE (result.output.find (meaning), std::string::npos) << meaning;
            }
            EXPECT_NE (result.output.find ("A scripted run ends with 0 when all went well"), std::string::npos);
        }
}

/** The guide's table of what `expect` can check: each target with the text of its fact. */
std::vector<std::pair<std::string, std::string>> guideFacts (std::string& paragraph)
{
    // Facts are taken from the heading "What `expect` can check" up to the next heading of the
    // same level. The example line of that section goes out through paragraph, which stays as the
    // caller had it when no such line is found.
    std::ifstream in (std::filesystem::path (VELMORA_SOURCE_DIR) / "docs/UI-SCRIPTS.md");
    std::vector<std::pair<std::string, std::string>> facts;
    bool inSection = false;
    const std::regex quoted ("`([^`]*)`");
    for (std::string line; std::getline (in, line);)
    {
        if (line.starts_with ("## "))
            inSection = line == "## What `expect` can check";
        else if (inSection && line.starts_with ("| `"))
        {
            // The cell starts after the opening bar and blank and ends before the next bar. From
            // "| `markers` | the number of markers |" come the cell "`markers`" and the fact "the
            // number of markers".
            const auto cell = line.substr (2, line.find (" |", 2) - 2);
            const auto fact = line.substr (line.find (" | ", 2) + 3);
            // A cell that names several targets yields one pair for each, all with the same fact.
            // The search from the end cuts the row's closing bar and keeps any bar inside the
            // text.
            for (std::sregex_iterator it (cell.begin(), cell.end(), quoted), end; it != end; ++it)
                facts.emplace_back ((*it)[1].str(), fact.substr (0, fact.rfind (" |")));
        }
        else if (inSection && line.starts_with ("`expect"))
            paragraph = line;
    }
    return facts;
}

/** What the guide's words allow a fact to read, as a pattern; empty where they do not say. A
    count is digits; a fact that names its values in backticks reads one of them, a capital
    standing for a number; a yes-or-no fact reads yes or no. */
std::string guideForm (const std::string& fact)
{
    // The order of these tests matters. A count is settled before the backquoted words are
    // collected, so an example value in its description does not narrow the pattern to that one
    // value.
    if (fact.starts_with ("the number of") || fact.find ("as a number") != std::string::npos)
        return "[0-9]+";
    if (fact.find ("...") != std::string::npos)
        return ""; // a list of such words, open-ended
    if (fact.starts_with ("whether") && fact.ends_with ("and how many"))
        return "yes|no|[0-9]+"; // a row of two facts
    std::vector<std::string> values;
    const std::regex quoted ("`([^`]*)`");
    for (std::sregex_iterator it (fact.begin(), fact.end(), quoted), end; it != end; ++it)
    {
        // A value that begins with "expect " is an example line and no reading of the fact, so the
        // words do not settle a form and the caller skips it.
        const auto value = (*it)[1].str();
        if (value.starts_with ("expect "))
            return "";
        // Characters with a meaning in patterns are escaped first and the capitals replaced after.
        // The other way round the plus sign of the inserted digits would be escaped as well. `A B`
        // becomes "-?[0-9]+ -?[0-9]+", and `4|4` becomes "4\|4". Only a capital standing alone is
        // a number; a word in capitals stays as it is.
        auto pattern = std::regex_replace (value, std::regex (R"([.()|+])"), "\\$&");
        values.push_back (std::regex_replace (pattern, std::regex ("\\b[A-Z]\\b"), "-?[0-9]+"));
    }
    // Without values of its own a fact that begins with "whether" is a yes or no; any other gives
    // no form and goes unchecked.
    if (values.empty())
        return fact.starts_with ("whether") ? "yes|no" : "";
    std::string form;
    // The values become alternatives of one pattern. The caller matches the whole text against it,
    // so a reading that merely begins with an allowed value does not pass.
    for (const auto& value : values)
        form += (form.empty() ? "" : "|") + value;
    return form;
}

// Asks the program for each fact the guide lists and compares the shape of the answer with the
// guide's words. The answers come out of the failure messages, since a failed expectation says
// what the fact really is.
TEST_F (VelmoraRun, AnswersEveryFactTheScriptGuideGivesInItsForm)
{
    std::string paragraph;
    const auto facts = guideFacts (paragraph);
    ASSERT_GE (facts.size(), 40u) << "the guide's table of facts";
    // A range, so that it reads as the guide shows one; a value no fact has, so that each
    // line fails with what the fact is.
    std::string text = "range 4 8\n";
    for (const auto& [target, fact] : facts)
        text += "expect " + target + " 999 nothing\n";
    // One run answers all the facts at once, from the same state of the same map, so the test
    // starts the program here a single time however long the table is.
    const auto result = run ("--quit --script " + shell_quoted (script (text)) + " fixture.velmora");
    EXPECT_EQ (result.status, 4) << result.output << errors();
    // An unknown target is answered with "cannot be expected" and an unreadable line with "not
    // understood". Neither may occur, so a target the guide names has to exist in the program.
    EXPECT_EQ (result.output.find ("cannot be expected"), std::string::npos) << result.output;
    EXPECT_EQ (result.output.find ("not understood"), std::string::npos) << result.output;
    int checked = 0;
    for (const auto& [target, fact] : facts)
    {
        const auto form = guideForm (fact);
        // The fixed text before the answer. For markers the entry reads "expect markers 999
        // nothing: markers is 0, not 999 nothing", and cutting this text off the front and the
        // refusal off the end leaves 0.
        const auto said = "\"expect " + target + " 999 nothing: " + target + " is ";
        const auto at = result.output.find (said);
        // Passed over where the guide gives no form, and where the program words its answer
        // differently, as the notice does with "the notice says".
        if (form.empty() || at == std::string::npos)
            continue;
        const auto start = at + said.size();
        const auto actual = result.output.substr (start, result.output.find (", not 999 nothing\"", start) - start);
        EXPECT_TRUE (std::regex_match (actual, std::regex (form))) << target << " is " << actual << ", where the guide says: " << fact;
        ++checked;
    }
    // Since facts can be passed over above, this floor keeps a change in the wording of the
    // messages from emptying the check unseen.
    EXPECT_GE (checked, 30);

    // The guide's own examples of expect lines pass, on this map without sections and with that
    // range.
    std::string examples = "range 4 8\n";
    // An example with a capital letter in it holds a placeholder and not a real value, so the
    // pattern leaves it out; the lines that remain can be run as they stand.
    const std::regex quoted ("`(expect [^`A-Z]*)`");
    for (std::sregex_iterator it (paragraph.begin(), paragraph.end(), quoted), end; it != end; ++it)
        examples += (*it)[1].str() + "\n";
    // The range line counts too, so four line ends mean at least three examples were found in the
    // guide.
    ASSERT_GE (std::count (examples.begin(), examples.end(), '\n'), 4) << paragraph;
    // Here the lines have to hold, so the run ends with 0, unlike the one above where every
    // expectation was meant to fail.
    const auto exampleRun = run ("--quit --script " + shell_quoted (script (examples)) + " fixture.velmora");
    EXPECT_EQ (exampleRun.status, 0) << exampleRun.output << errors();
    EXPECT_NE (exampleRun.output.find ("\"failed\": []"), std::string::npos) << examples << exampleRun.output;
}

TEST_F (VelmoraRun, ExpectsAQuestionByItsIdAndAnEmptyListByNoText)
{
    // The answer reads as the guide says: the question's id, numbers as numbers, and no text
    // for an empty list (the fixture has no sections).
    const auto result = run ("--quit --script "
                             + shell_quoted (script ("expect section-names\nexpect section-sources\nexpect prompt none\nrange 4 8\n"
                                                     "expect range 4.0 8\nexpect range 4.000 8.000\nexpect range 4.0004 8\nexpect markers 0\n"
                                                     "marker 1\nexpect markers 1.0\nexpect section-names Intro\nclose\nexpect prompt unsaved\n"))
                             + " fixture.velmora");
    // Two lines are meant to fail. The range 4.0004 is shown as different from 4.000, so numbers
    // are compared by value and not after rounding to the three decimals of the display, while 4.0
    // and 1.0 equal 4 and 1. The bracket that closes the list proves that no third line failed,
    // the question about unsaved changes among them.
    EXPECT_EQ (result.status, 4) << result.output << errors();
    EXPECT_NE (result.output.find ("\"failed\": [\"expect range 4.0004 8: range is 4.000 8.000, not 4.0004 8\", "
                                   "\"expect section-names Intro: section-names is nothing, not Intro\"]"),
               std::string::npos) << result.output;
}

TEST_F (VelmoraRun, RefusesASettingItCannotTakeWithItsReason)
{
    const auto result = run ("--quit --script "
                             + shell_quoted (script ("setting nonsense 1\nsetting snapRadius 500\nsetting nudgeFine abc\nsetting snapRadius 20\n"
                                                     "setting namePattern Cue {n}\n"))
                             + " fixture.velmora");
    // Each refusal is listed in the order of the script and with its own reason. The last two
    // lines are good ones and must be missing from the list: a refused 500 does not spoil the
    // later 20, and a value with a blank in it, such as Cue {n}, is taken whole.
    EXPECT_EQ (result.status, 4) << result.output << errors();
    EXPECT_NE (result.output.find ("\"failed\": [\"setting nonsense 1: 'nonsense' is not a setting\", "
                                   "\"setting snapRadius 500: the setting snapRadius does not take '500'\", "
                                   "\"setting nudgeFine abc: the setting nudgeFine does not take 'abc'\"]"),
               std::string::npos) << result.output;
}

TEST_F (VelmoraRun, TakesEachSettingWithinTheBoundsTheScriptGuideGives)
{
    // Each key of the guide's table takes its bounds and its words, which the settings file then
    // holds, and refuses what lies beyond them on either side. Two runs, one at the bottom bounds
    // and first words and one at the top bounds and second words: the second starts from what
    // the first left, so a key that takes a value but keeps the old one is seen.
    struct Stored
    {
        // The name under which the settings file keeps the value, which differs from the script's
        // key for some settings.
        const char* fileKey;
        // For example nudge is given in thousandths of a second and stored in seconds, so 20 in a
        // script becomes 20 * 0.001 = 0.02 in the file.
        double perUnit; ///< the file's value of one of the guide's units; 0 for words
    };
    // A key that the guide gains has to be entered here as well; the lookup in the second half of
    // the test fails for a key it does not find.
    const std::map<std::string, Stored> stored {
        { "nudge", { "nudgeSeconds", 0.001 } },         { "nudgeLarge", { "nudgeLargeSeconds", 0.001 } },
        { "nudgeFine", { "nudgeFineSeconds", 0.001 } }, { "snapRadius", { "snapRadiusPixels", 1.0 } },
        { "latencyTrim", { "latencyTrimSeconds", 0.001 } }, { "namePattern", { "markerNamePattern", 0 } },
        { "timecodeFrame", { "timecodeRounding", 0 } },  { "showPulse", { "showPulse", 0 } },
        { "detectSections", { "detectSections", 0 } },   { "findVocals", { "findVocals", 0 } },
        { "fastAnalysis", { "fastAnalysis", 0 } },
    };
    // The file's text of a word the guide gives.
    const auto inFile = [] (const std::string& word) { return word == "on" ? std::string ("1") : word == "off" ? std::string ("0") : word; };

    // One setting as the guide's table describes it, turned into the values to try.
    struct Row
    {
        std::string key;
        std::vector<std::string> taken;    ///< what each run sets, in run order
        std::vector<std::string> refused; ///< tried in each run after the value taken
    };
    std::vector<Row> rows;
    {
        std::ifstream in (std::filesystem::path (VELMORA_SOURCE_DIR) / "docs/UI-SCRIPTS.md");
        bool inTable = false;
        const std::regex quoted ("`([^`]*)`");
        const std::regex bounds (R"(from (-?[0-9.]+) to (-?[0-9.]+))");
        const std::regex longest (R"(at most ([0-9]+) characters)");
        for (std::string line; std::getline (in, line);)
        {
            if (line.starts_with ("#"))
                inTable = line == "### The settings (`setting`)";
            else if (inTable && line.starts_with ("| `"))
            {
                const auto cell = line.substr (2, line.find (" | ", 2) - 2);
                const auto takes = line.substr (line.find (" | ", 2) + 3);
                Row row;
                std::smatch match;
                // The cell's wording decides the kind of setting: a range with two bounds, a text
                // with a greatest length, or a choice of backquoted words. The test for words
                // comes last because it accepts whatever the other two did not.
                if (std::regex_search (takes, match, bounds))
                {
                    // Just below the bottom, in a step finer than any bound's.
                    std::ostringstream below;
                    below << std::stod (match[1].str()) - 0.01;
                    row.taken = { match[1].str(), match[2].str() };
                    // From "from 1 to 100" come the taken values 1 and 100 and the refused ones
                    // 0.99, 101 and abc. The whole part of the top plus one lies above the top
                    // even when that has a fraction: 2.5 gives 3.
                    row.refused = { below.str(), std::to_string (std::stoi (match[2].str()) + 1), "abc" };
                }
                else if (std::regex_search (takes, match, longest))
                {
                    const auto most = static_cast<std::size_t> (std::stoi (match[1].str()));
                    // Two different letters, so that the second run's text can be told from what
                    // the first one stored. One character more than the greatest length has to be
                    // refused.
                    row.taken = { std::string (most, 'x'), std::string (most, 'y') };
                    row.refused = { std::string (most + 1, 'z') };
                }
                else
                {
                    for (std::sregex_iterator it (takes.begin(), takes.end(), quoted), end; it != end; ++it)
                        row.taken.push_back ((*it)[1].str());
                    row.refused = { "maybe" };
                }
                // Keys that share a row in the guide share its bounds, and each becomes a row of
                // its own here.
                for (std::sregex_iterator it (cell.begin(), cell.end(), quoted), end; it != end; ++it)
                {
                    row.key = (*it)[1].str();
                    rows.push_back (row);
                }
            }
        }
    }
    ASSERT_GE (rows.size(), 11u) << "the guide's table of settings";

    const auto settings = folder.path() / "settings.xml";
    auto start = launch();
    // The path is quoted again on its own, since it takes the place of a bare word in a command
    // that is already put together.
    start.replace (start.find ("VELMORA_SETTINGS=off"), std::string ("VELMORA_SETTINGS=off").size(),
                   "VELMORA_SETTINGS=" + shell_quoted (settings));
    // The settings file is not removed between the rounds, which is what lets the second round
    // notice a key that keeps its first value.
    for (std::size_t round = 0; round < 2; ++round)
    {
        std::string text;
        std::vector<std::string> refused;
        for (const auto& row : rows)
        {
            // Both rounds index this list, and a choice of more than two words would leave some of
            // them untried, so exactly two are demanded.
            ASSERT_EQ (row.taken.size(), 2u) << row.key << ": a value for each run";
            // The good value comes first and the bad ones after it. If a refused value were stored
            // all the same, the file would no longer hold the good one and the comparison below
            // would fail.
            text += "setting " + row.key + " " + row.taken[round] + "\n";
            for (const auto& value : row.refused)
            {
                text += "setting " + row.key + " " + value + "\n";
                refused.push_back ("setting " + row.key + " " + value);
            }
        }
        const auto result = velmora::test::run_command (start + " --quit --script " + shell_quoted (script (text)) + " fixture.velmora 2>"
                                                        + shell_quoted (folder.path() / "errors.txt"));
        EXPECT_EQ (result.status, 4) << result.output << errors();
        const auto failedAt = result.output.find ("\"failed\": [");
        ASSERT_NE (failedAt, std::string::npos) << result.output;
        // The list is cut at the first closing bracket, so the reasons given in it have to be free
        // of brackets for the count to come out right.
        const auto failed = result.output.substr (failedAt, result.output.find ("]", failedAt) - failedAt);
        std::size_t count = 0;
        for (auto at = failed.find ("\"setting "); at != std::string::npos; at = failed.find ("\"setting ", at + 1))
            ++count;
        // Equal counts together with the loop below show both directions: each bad value was
        // refused, and no good one was.
        EXPECT_EQ (count, refused.size()) << failed;
        for (const auto& line : refused)
            EXPECT_NE (failed.find ("\"" + line + ": "), std::string::npos) << line << " in " << failed;

        // What the file holds: the value each key took, never one it refused after.
        std::ifstream in (settings);
        // Read after the program has ended, so the file holds what was finally saved and not a
        // state in between.
        const std::string file ((std::istreambuf_iterator<char> (in)), {});
        for (const auto& row : rows)
        {
            const auto at = stored.find (row.key);
            ASSERT_NE (at, stored.end()) << row.key << " is a key the test does not know where to find";
            const std::regex entry ("<VALUE name=\"" + std::string (at->second.fileKey) + "\" val=\"([^\"]*)\"/>");
            std::smatch match;
            ASSERT_TRUE (std::regex_search (file, match, entry)) << row.key << " in " << file;
            const auto& wanted = row.taken[round];
            // Words have to match the stored text exactly, with on and off stored as 1 and 0.
            // Numbers are compared as numbers, with a tolerance that grows with the value, because
            // the product with 0.001 may differ in its last digits. For a bound of 0 the tolerance
            // is 0 too.
            if (at->second.perUnit == 0)
                EXPECT_EQ (match[1].str(), inFile (wanted)) << "run " << round << ": setting " << row.key << " " << wanted;
            else
                EXPECT_NEAR (std::stod (match[1].str()), std::stod (wanted) * at->second.perUnit, 1e-9 * std::abs (std::stod (wanted)))
                    << "run " << round << ": setting " << row.key << " " << wanted;
        }
    }
}

/** Every line a form of the guide stands for: each `a|b` gives one line a word, each `[...]`
    one line with it and one without, `...` one line more with the value before it again, and
    each word in capitals the sample value named for it. */
std::vector<std::string> linesOfForm (const std::string& form, const std::map<std::string, std::string>& samples)
{
    // Begins with one empty line, and each token of the form then extends all lines so far. With
    // the samples 4 and Big drop the form "marker SECONDS [NAME]" grows from "marker" to "marker
    // 4" and ends as the two lines "marker 4" and "marker 4 Big drop".
    std::vector<std::string> lines { "" };
    // The sample put in most recently, which is what a following "..." repeats.
    std::string lastValue;
    std::istringstream tokens (form);
    for (std::string token; tokens >> token;)
    {
        std::vector<std::string> grown;
        if (token == "...")
        {
            for (const auto& line : lines)
            {
                grown.push_back (line);
                // Only a line that ends in that value is repeated; one in which an optional value
                // was left out has nothing to repeat. "list click ROW ..." with the sample 1 gives
                // "list click 1" and "list click 1 1".
                if (! lastValue.empty() && line.ends_with (" " + lastValue))
                    grown.push_back (line + " " + lastValue);
            }
            lines = std::move (grown);
            continue;
        }
        // The form is split at blanks, so an optional part is recognised when its two brackets
        // stand in the same token. A part such as [A B] would arrive as two tokens and be taken
        // literally.
        const bool optional = token.starts_with ("[") && token.ends_with ("]");
        const auto inner = optional ? token.substr (1, token.size() - 2) : token;
        std::vector<std::string> choices;
        // Splits the token at its bars, so "on|off" gives two choices. A token without a bar
        // passes once and leaves by the break.
        for (std::size_t at = 0;;)
        {
            const auto bar = inner.find ('|', at);
            auto word = inner.substr (at, bar == std::string::npos ? std::string::npos : bar - at);
            // A word counts as a placeholder when all its characters are capitals; one with a
            // digit, a dash or a small letter is taken literally. The cast is needed because
            // isupper is undefined for negative char values.
            if (! word.empty() && std::all_of (word.begin(), word.end(), [] (char c) { return std::isupper (static_cast<unsigned char> (c)); }))
            {
                const auto sample = samples.find (word);
                // A placeholder without a sample is reported and then left as it stands, so the
                // remaining forms are still expanded and further gaps show in the same run.
                if (sample == samples.end())
                    ADD_FAILURE() << "the guide's value " << word << " in `" << form << "` has no sample here";
                else
                    word = lastValue = sample->second;
            }
            choices.push_back (word);
            if (bar == std::string::npos)
                break;
            at = bar + 1;
        }
        // Each line so far is combined with each choice, so the number of lines multiplies: two
        // tokens of two choices make four lines.
        for (const auto& line : lines)
        {
            if (optional)
                grown.push_back (line);
            // The first token is added without a blank before it, so a command does not begin with
            // one.
            for (const auto& choice : choices)
                grown.push_back (line.empty() ? choice : line + " " + choice);
        }
        lines = std::move (grown);
    }
    return lines;
}

TEST_F (VelmoraRun, UnderstandsEveryTextCommandTheScriptGuideGives)
{
    // One sample for each word in capitals that the guide uses. They are chosen to mean something
    // on the fixture, such as times inside its eight bars and an export folder made below, so that
    // a refusal points at the words of a line and not at its values.
    const std::map<std::string, std::string> samples {
        { "SECONDS", "4" },         { "NAME", "Big drop" }, { "JSON", R"({"cmd":"AddMarker","t":2.5,"name":"Drop"})" },
        { "ID", "1" },              { "COLOUR", "#e69f00" }, { "FROM", "2" },         { "TO", "6" },
        { "PERCENT", "80" },        { "LEVEL", "0.5" },     { "LANE", "kick" },       { "PIXELS", "300" },
        { "TEXT", "M" },            { "NAMES", "M1, M2, M3 ..." }, { "TIMECODE", "01:00:00:00" }, { "RATE", "25" },
        { "OFFSET", "0" },          { "SOURCE", "user" },   { "PATTERN", "Cue {n}" }, { "BARS", "4" },
        { "MS", "50" },             { "ROW", "1" },         { "DBFS", "-20" },        { "FOLDER", (folder.path() / "exports").string() },
    };
    std::ifstream in (std::filesystem::path (VELMORA_SOURCE_DIR) / "docs/UI-SCRIPTS.md");
    std::string text;
    bool inSection = false;
    int forms = 0;
    const std::regex quoted ("`([^`]*)`");
    for (std::string line; std::getline (in, line);)
    {
        // A heading of this level opens or closes the section, while deeper headings inside it
        // leave the state alone, so all tables below "The text commands" are read.
        if (line.starts_with ("## "))
            inSection = line == "## The text commands";
        else if (inSection && line.starts_with ("| `"))
        {
            // A bar inside a table's cell is written \|.
            auto cell = line.substr (2, line.find (" | ", 2) - 2);
            // The cell was cut at a bar with blanks on both sides, which the escaped bars inside a
            // form do not have. They are turned into plain bars here, since linesOfForm splits at
            // those.
            cell = std::regex_replace (cell, std::regex (R"(\\\|)"), "|");
            // Counts the forms of the guide and not the lines made from them, which the floor
            // below is about.
            for (std::sregex_iterator it (cell.begin(), cell.end(), quoted), end; it != end; ++it, ++forms)
                for (const auto& command : linesOfForm ((*it)[1].str(), samples))
                    text += command + "\n";
        }
    }
    ASSERT_GE (forms, 90) << "the guide's tables of text commands";
    std::filesystem::create_directory (folder.path() / "exports");
    // All lines run one after another in one program, so each meets the state its predecessors
    // left. The exit code is not checked, because lines that this state refuses are expected.
    const auto result = run ("--quit --script " + shell_quoted (script (text)) + " fixture.velmora");

    // What the fixture's state refuses (no audio, no other version, not in REAPER, nothing to
    // undo) is no fault of the guide; the processor's refusals are sentences, which begin with a
    // capital. A line's words refused read otherwise: "is not understood", "'x' is not a
    // number", "tempo takes double, ...".
    const std::vector<std::string> stateRefusals {
        "there is nothing to undo", "there is nothing to redo", "there was nothing to do", "there is no other version beside the audio",
        "no question about files that are there is up", "there is no match to go to", "there is no match to play (or nothing can sound)",
        "the list of matches has no row ", "no question of the apply is up",
    };
    // The status line carries an "error" when the run as a whole broke off. Without it, the lines
    // were refused or carried out one by one.
    EXPECT_EQ (result.output.find ("\"error\""), std::string::npos) << result.output << errors();
    const auto failedAt = result.output.find ("\"failed\": [");
    const auto failed = failedAt == std::string::npos ? std::string() : result.output.substr (failedAt, result.output.find ("\"]", failedAt) - failedAt);
    // Matches one quoted string of the status line. An escaped quote does not end it, which
    // matters for the JSON sample, whose own quotes are escaped inside the list.
    const std::regex entry (R"re("([^"\\]|\\.)*")re");
    for (std::sregex_iterator it (failed.begin(), failed.end(), entry), end; it != end; ++it)
    {
        const auto quotedLine = it->str();
        if (quotedLine == "\"failed\"")
            continue;
        // The reason follows the first colon with a blank after it. The JSON sample has colons
        // too, but no blank after them, so the cut does not fall inside the command.
        const auto reason = quotedLine.substr (quotedLine.find (": ") + 2);
        // Accepted when the reason begins with a capital or with one of the known refusals. These
        // are compared from the start, so they may go on with details such as a row's number.
        const bool stateOnly = (! reason.empty() && std::isupper (static_cast<unsigned char> (reason.front())) != 0)
                               || std::any_of (stateRefusals.begin(), stateRefusals.end(),
                                               [&reason] (const std::string& refusal) { return reason.starts_with (refusal); });
        EXPECT_TRUE (stateOnly) << "the guide gives a line that is refused for its words: " << quotedLine;
    }
}

TEST_F (VelmoraRun, PrintsTheStatusLineOfAMapWithoutItsAudio)
{
    const auto result = run ("--quit fixture.velmora");
    ASSERT_EQ (result.status, 0) << errors();
    // The time taken and the app's text change from run to run, so both are replaced by fixed
    // words before the line is compared. The pattern wants two decimals, so seconds printed in
    // another form stay in the line and fail the comparison.
    const auto line = std::regex_replace (result.output, std::regex (R"("seconds": [0-9]+\.[0-9]{2}, "app": "[^"]*")"), "SECONDS APP");
    // The whole line is compared, order of the fields included, since scripts read it. The
    // fixture's eight bars of four beats give the 32 beats.
    EXPECT_EQ (line, "{\"ok\": true, \"song\": true, \"beats\": 32, \"bars\": 8, \"audio\": false, \"analysed\": false, "
                     "\"fromCache\": false, \"mapFile\": \"fixture.velmora\", \"notice\": \"The audio of this beat map (song.wav) "
                     "was not found. The map is shown without waveform and without sound: use Find audio.\", \"keyboard\": \"scripted\", "
                     "SECONDS APP}\n");
}

TEST_F (VelmoraRun, RepeatsOnlyTheStartOfALongFailedLine)
{
    // A megabyte-long line is still reported, as its start and a mark that it was cut.
    const std::string word (1 << 20, 'x');
    const auto result = run ("--quit --script " + shell_quoted (script ("marker 1\nmarker " + word + "\n")) + " fixture.velmora");
    EXPECT_EQ (result.status, 4) << errors();
    EXPECT_LT (result.output.size(), 3000u);
    // The failed line is cut after 200 characters: the 7 of "marker " and 193 of the word. The
    // good line before it is missing from the list, so the long one spoils only itself.
    EXPECT_NE (result.output.find ("\"failed\": [\"marker " + word.substr (0, 193) + "...: "), std::string::npos)
        << result.output.substr (0, 3000);
}

TEST_F (VelmoraRun, ReportsFailedScriptLines)
{
    const auto result = run ("--quit --script " + shell_quoted (script ("# four markers, then a check that fails\nmarker 0.5\nmarker 1\nmarker 1.5\nmarker 2\nexpect markers 3\n\nexpect markers 4\n")) + " fixture.velmora");
    EXPECT_EQ (result.status, 4);
    EXPECT_NE (result.output.find ("\"failed\": [\"expect markers 3: markers is 4, not 3\"]"), std::string::npos) << result.output;
    // Counts the lines that were run: four markers and two expectations. The comment and the empty
    // line are not among them, and the failed check did not keep the last line from running.
    EXPECT_NE (result.output.find ("\"lines\": 6"), std::string::npos) << result.output;
}

/** The text in UTF-16 with its byte-order mark, in little- or big-endian order. */
std::string utf16 (std::u16string_view text, bool littleEnd)
{
    // The mark is the character U+FEFF in the byte order that follows it, and tells the reader
    // which order that is.
    std::string bytes = littleEnd ? "\xFF\xFE" : "\xFE\xFF";
    // Works on single 16-bit units without joining pairs, so half of a pair is written as it
    // stands. The test of unreadable scripts needs that to make its broken text.
    for (const char16_t unit : text)
    {
        const char low = static_cast<char> (unit & 0xFF);
        const char high = static_cast<char> (unit >> 8);
        // The braces build a string of two characters; with parentheses the first would be taken
        // as a count. The letter m becomes 6D 00 in little-endian and 00 6D in big-endian order.
        bytes += littleEnd ? std::string { low, high } : std::string { high, low };
    }
    return bytes;
}

TEST_F (VelmoraRun, RefusesAScriptFileThatIsNotTextBeforeRunningAnyOfIt)
{
    // A script file given byte by byte, with the message it has to cause.
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string problem; ///< after the script's path
    };
    using namespace std::string_literals;
    // Texts with a NUL carry the s suffix, because a plain literal turned into a std::string would
    // end at the first NUL and the case would test a shorter, valid script. The byte pair C0 AF is
    // an overlong form that UTF-8 forbids. The m added after the UTF-16 text makes the number of
    // bytes odd.
    const Case cases[] {
        { "a NUL in a name", "marker 1\nmarker 2 a\0b\nmarker 3\nmarker 4\nexpect markers 99\n"s,
          " is not text: line 2 holds a NUL byte." },
        { "a NUL on a line of its own", "marker 1\n\0\nexpect markers 1\n"s, " is not text: line 2 holds a NUL byte." },
        { "a character cut short", "marker 1 \xE2\x82\nexpect markers 1\n", " is not UTF-8 text: line 1 holds bytes that are not UTF-8." },
        { "Latin-1", "marker 1\r\nmarker 2 Caf\xE9\r\n", " is not UTF-8 text: line 2 holds bytes that are not UTF-8." },
        { "UTF-8 after its byte-order mark", "\xEF\xBB\xBFmarker 1\nmarker 2 \xC0\xAF\n",
          " is not UTF-8 text: line 2 holds bytes that are not UTF-8." },
        { "UTF-16 with half of a character pair", utf16 (u"marker 1 \xD83D\nexpect markers 1\n", true),
          " is not text: it begins as UTF-16 but holds half of a character pair." },
        { "UTF-16 with a NUL", utf16 (u"marker 1\nmarker 2\nmarker 3 a"s + u'\0' + u"b\n", false),
          " is not text: line 3 holds a NUL byte." },
        { "UTF-16 cut in half a character", utf16 (u"marker 1\n", true) + "m",
          " is not text: it begins as UTF-16 but ends in half a character." },
    };
    for (const auto& c : cases)
    {
        const auto path = script (c.bytes);
        const auto result = run ("--quit --script " + shell_quoted (path) + " fixture.velmora");
        // The code is 2, as for a bad command line, and not 4: the file is refused as a whole. The
        // first case would otherwise add markers and fail its last check, and the empty output
        // shows that it did neither.
        EXPECT_EQ (result.status, 2) << c.name << ": " << result.output;
        EXPECT_EQ (result.output, "") << c.name << ": no line may run, so there is no status line";
        EXPECT_EQ (errors(), "Velmora: the script " + path.string() + c.problem + "\n") << c.name;
    }
}

TEST_F (VelmoraRun, ReadsAScriptFileInUtf8OrUtf16)
{
    // A name outside ASCII shows whether the text arrived as it was written.
    const std::u16string text = u"marker 1 Caf\u00e9 \u266b\r\n# a comment\n\nexpect cue-source Caf\u00e9 \u266b user\nexpect markers 1\n";
    // The same text as above with its characters written out as UTF-8 bytes, so the check does not
    // depend on the encoding in which this source file is read.
    const std::string utf8 = "marker 1 Caf\xC3\xA9 \xE2\x99\xAB\r\n# a comment\n\nexpect cue-source Caf\xC3\xA9 \xE2\x99\xAB user\nexpect markers 1\n";
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // All four hold the same script, so the expectations in the loop are the same for each: the
    // encoding must make no difference to what is run.
    const Case cases[] {
        { "UTF-8", utf8 },
        { "UTF-8 after its byte-order mark", "\xEF\xBB\xBF" + utf8 },
        { "UTF-16, little-endian", utf16 (text, true) },
        { "UTF-16, big-endian", utf16 (text, false) },
    };
    for (const auto& c : cases)
    {
        const auto result = run ("--quit --script " + shell_quoted (script (c.bytes)) + " fixture.velmora");
        EXPECT_EQ (result.status, 0) << c.name << ": " << result.output << errors();
        EXPECT_NE (result.output.find ("\"ok\": true"), std::string::npos) << c.name << ": " << result.output;
        // The marker and the two expectations. The comment and the empty line do not count, and
        // the carriage return that ends the first line must not have become part of the marker's
        // name.
        EXPECT_NE (result.output.find ("\"lines\": 3"), std::string::npos) << c.name << ": " << result.output;
        EXPECT_NE (result.output.find ("\"failed\": []"), std::string::npos) << c.name << ": " << result.output;
    }
}

TEST_F (VelmoraRun, AsksAboutUnsavedChangesBeforeClosing)
{
    // Without --quit the run ends once the window is closed, and a save answers the question.
    const auto vms = script ("marker 1\nclose\nexpect closed no\nexpect prompt unsaved\nanswer Save\n");
    // The marker makes the map differ from its file, so closing asks first and the window is still
    // open at the next line. The answer Save then writes the map and lets the window close, and
    // with that the run ends by itself.
    const auto result = run ("--script " + shell_quoted (vms) + " fixture.velmora");
    EXPECT_EQ (result.status, 0) << result.output << errors();
    // The list of prompts keeps a question that has been answered, so the status line shows that
    // it was asked once, and the window is reported as closed.
    EXPECT_NE (result.output.find ("\"failed\": [], \"prompts\": [\"unsaved\"], \"closed\": true}"), std::string::npos) << result.output;
    EXPECT_NE (result.output.find ("\"modified\": false, \"saves\": 1"), std::string::npos) << result.output;
}

TEST_F (VelmoraRun, EndsWhenTheUserClosesTheWindowAfterAScriptedRun)
{
    // Without --quit the run leaves the window open for ordinary use once its picture is
    // written; a later click on the close button must still end the program.
    const auto vms = script ("expect markers 0\n");
    // On a loaded machine the window may not take the first click yet, so the click is made again
    // (ten times at most) while the program still runs.
    const std::string clickClose =
        "pid=$!; i=0; while [ ! -f picture.png ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; sleep 0.5; "
        "n=0; while kill -0 $pid 2>/dev/null && [ $n -lt 10 ]; do n=$((n+1)); "
        "set -- $(xwininfo -root -tree | sed -n 's/.*\"fixture.velmora - Velmora\".* \\([0-9]*\\)x[0-9]*+\\([0-9]*\\)+\\([0-9]*\\) .*/\\1 \\2 \\3/p' | head -1); "
        "[ $# -eq 3 ] && " + shell_quoted (VELMORA_X_POINTER) + " click $(($2 + $1 - 20)) $(($3 + 12)); "
        "i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 20 ]; do sleep 0.1; i=$((i+1)); done; done; "
        "if kill -0 $pid 2>/dev/null; then echo 'still running'; kill $pid; fi; wait $pid; echo \"ended with $?\"";
    // The commands wait up to 30 s for the picture, find the window by its title and click 20
    // pixels in from its right edge and 12 below its top. After each click they give the program
    // up to 2 s to end. They print its exit code themselves, because runBeside returns the status
    // of its own last command.
    const auto result = runBeside ("--snapshot picture.png --script " + shell_quoted (vms) + " fixture.velmora", clickClose);
    EXPECT_EQ (result.output.find ("still running"), std::string::npos) << result.output;
    EXPECT_NE (result.output.find ("ended with 0"), std::string::npos) << result.output;
}

TEST_F (VelmoraRun, DrivesTheTimelineAndTheListThroughTheirOwnGestures)
{
    // The seven steps to undo are the first two markers, the rename, the drag to 5.2, the click
    // with the tool at 10, the marker at 12 and the time typed in the list. Selecting, the range,
    // the tool and the setting add none, nor do the two refused lines.
    const auto vms = script ("marker 1\nmarker 3\nlist click 1\nexpect selected 1\nrename Intro hit\ndrag 1 5.2\ndrag 99 1\n"
                             "drag-range 6 8\nexpect range 6.000 8.000\ntool on\nclick 10\ntool off\n"
                             "setting namePattern Cue {n}\nmarker 12\nlist touch 1 section\nlist touch 2\nlist time 1 2.5\n"
                             "expect undo 7\n");
    const auto result = run ("--quit --export-map out.velmora --script " + shell_quoted (vms) + " fixture.velmora");
    // The lines after a refused one still run, so the exported map below shows the result of the
    // whole script.
    EXPECT_EQ (result.status, 4) << result.output << errors();
    EXPECT_NE (result.output.find ("\"failed\": [\"drag 99 1: there is no marker 99\", "
                                   "\"list touch 1 section: that cell of the list cannot be edited\"]"), std::string::npos) << result.output;
    // The exported map is read back from disk, so the positions are checked as they are saved and
    // not as the script reports them.
    const auto map = velmora::read_beat_map_file (folder.path() / "out.velmora");
    // Fatal, since the checks below index four markers.
    ASSERT_EQ (map.cues.size(), 4u);
    // A drag or a click lands within a pixel of its time; a time typed in the list exactly.
    EXPECT_EQ (map.cues[0].name, "M2");
    EXPECT_EQ (map.cues[0].t, 2.5);
    EXPECT_EQ (map.cues[1].name, "Intro hit");
    EXPECT_NEAR (map.cues[1].t, 5.2, 0.02);
    EXPECT_NEAR (map.cues[2].t, 10.0, 0.02);
    // The first two markers got the names M1 and M2; this one was made after the name pattern was
    // set, and its number starts at 1 for the new pattern.
    EXPECT_EQ (map.cues[3].name, "Cue 1");
}

TEST_F (VelmoraRun, ChecksFactsOfTheMapTheEditorAndItsPanels)
{
    // The lines describe the editor as it starts on the fixture and are meant to hold, apart from
    // four at the end. A text after notice passes when it is a part of the notice, as "was not
    // found" is.
    const auto vms = script ("expect bar-beats 4|4|4|4|4|4|4|4\nexpect off-grid-sections 0\nexpect user-tempo 0\n"
                             "expect structure no\nexpect vocals-block no\nexpect passages 0\nexpect start 00:00:00:00\n"
                             "expect speed 100\nexpect volume 0.70\nexpect click-markers off\nexpect side shown\n"
                             "expect auto hidden\nexpect floating no\nexpect other no\nexpect range none\nexpect hits shown\n"
                             "expect sensitivity 50 50\nexpect notice was not found\nexpect fullscreen no\n"
                             "expect show-counter 1\nexpect notice nothing\nexpect notice\nexpect colour red\n");
    const auto result = run ("--quit --script " + shell_quoted (vms) + " fixture.velmora");
    EXPECT_EQ (result.status, 4) << errors();
    // The notice alone expects no notice, which is not what a shown one says.
    const std::string notice = "'The audio of this beat map (song.wav) was not found. The map is shown without waveform and without "
                               "sound: use Find audio.'";
    // The list is compared up to its closing bracket, so exactly these four lines fail and all the
    // others have passed.
    EXPECT_NE (result.output.find ("\"failed\": [\"expect show-counter 1: Show mode is off\", \"expect notice nothing: the notice says "
                                   + notice + ", not 'nothing'\", \"expect notice: the notice says " + notice
                                   + ", not ''\", \"expect colour red: 'colour' cannot be expected\"]"),
               std::string::npos) << result.output;
}

TEST_F (VelmoraRun, ChecksWhatTheEnergyAndVocalsRowsShow)
{
    // A map without beats beside the fixture, and the demo song analysed with the generated test
    // models, once with the vocal model and once without it.
    auto bare = velmora::test::state_map (0);
    // The map shares its tempo as a constant object, so it is copied, changed and put back as a
    // new one.
    auto tempo = *bare.tempo;
    tempo.segments.clear();
    bare.tempo = std::make_shared<const velmora::Tempo> (std::move (tempo));
    bare.lanes = std::make_shared<const velmora::Lanes> (velmora::test::hit_lanes ({ { "kick", {} } }));
    bare.source.path = (folder.path() / "song.wav").string();
    // The song must be long enough for the evidence's two seconds of frames, or the map is not written.
    bare.source.durationSec = 2.0;
    ASSERT_TRUE (velmora::save_map_file (bare, folder.path() / "bare.velmora", "", true).written);
    ASSERT_EQ (velmora::test::run_command (shell_quoted (std::filesystem::path (VELMORA_SOURCE_DIR) / "scripts/demo-song") + " "
                                           + shell_quoted (folder.path() / "demo.wav")).status, 0);
    const auto models = build / "tests/worker/analysis/models";
    // A models folder with the beat models alone, which makes the program look for a vocal model
    // and not find one.
    std::filesystem::create_directory (folder.path() / "beat-models-only");
    for (const auto& entry : std::filesystem::directory_iterator (models))
        if (entry.path().filename().string().starts_with ("beat_this"))
            std::filesystem::copy_file (entry.path(), folder.path() / "beat-models-only" / entry.path().filename());

    // One run of the program: the models it may use, the song or map it opens and the script lines
    // that have to hold.
    struct Case
    {
        const char* name;
        std::filesystem::path models;
        const char* song;
        const char* lines;
    };
    // Four reasons for a row without a curve are told apart here: the audio is missing, the map
    // has no beats, the row or the search is switched off, or the vocal model was not found.
    const Case cases[] {
        { "a map without its audio", models, "fixture.velmora",
          "expect energy message\nexpect vocals message\nenergy off\nvocals off\nexpect energy none\nexpect vocals none\n"
          "energy on\nvocals on\nsetting findVocals off\nexpect vocals off\nexpect energy message\n" },
        { "a map without beats", models, "bare.velmora", "expect energy no-beats\nexpect vocals no-beats\n" },
        { "an analysed song", models, "demo.wav", "expect energy curve\nexpect vocals curve\nenergy off\nexpect energy none\n" },
        { "an analysed song without the vocal model", folder.path() / "beat-models-only", "demo.wav",
          "expect vocals not-found\nexpect energy curve\n" },
    };
    for (const auto& c : cases)
    {
        // Each case has a cache of its own. Two of them analyse the same demo song, and with a
        // shared cache the run without the vocal model could show what the run before it had
        // found. The standard error is joined to the output, so a failure is printed with its
        // reason.
        const auto result = velmora::test::run_command (
            launch ("VELMORA_MODELS=" + shell_quoted (c.models) + " VELMORA_CACHE=" + shell_quoted (folder.path() / "cache" / c.name) + " ")
            + " --quit --script " + shell_quoted (script (c.lines)) + " " + c.song + " 2>&1");
        EXPECT_EQ (result.status, 0) << c.name << ": " << result.output;
        EXPECT_NE (result.output.find ("\"failed\": []"), std::string::npos) << c.name << ": " << result.output;
    }
}

/** A map of 40 s beside audio of 20 s: beats, hits, energy and singing all the way, the
    energy and singing at `late` past 20 s. */
velmora::BeatMap longerThanItsAudio (const std::filesystem::path& audio, std::uint8_t late)
{
    auto map = velmora::test::state_map (19);
    map.source.path = audio.string();
    map.source.durationSec = 40.0;
    // Evidence, like tempo, is shared as a constant, so a copy is changed. The number of frames
    // and the length of both byte arrays have to agree: 2000 frames for 40 s, which is 50 a
    // second.
    auto evidence = *map.evidence;
    evidence.nFrames = 2000;
    evidence.beat.bytes.assign (2000, 17);
    evidence.downbeat.bytes.assign (2000, 3);
    map.evidence = std::make_shared<const velmora::Evidence> (std::move (evidence));
    velmora::Curve curve;
    // One point a second from 0 to 40, 41 in all. Up to and including 20 s the value is 128, and
    // from 21 s on it is late, so maps made with different values of late are equal as far as the
    // audio goes.
    for (int t = 0; t <= 40; ++t)
    {
        curve.t.push_back (t);
        curve.v.bytes.push_back (t <= 20 ? 128 : late);
    }
    velmora::Structure structure;
    structure.version = 1;
    structure.energy = curve;
    map.structure = std::make_shared<const velmora::Structure> (std::move (structure));
    // The same curve serves as singing and as energy, so both rows change together with late. The
    // fields about the model describe none that was run; they are filled with values of the right
    // form.
    velmora::Vocals vocals;
    vocals.version = 1;
    vocals.model = "test";
    vocals.modelSha256 = std::string (64, 'a');
    vocals.modelId = "aaaaaaaa";
    vocals.rules = "vocals-1";
    vocals.sure = 0.9;
    vocals.singing = curve;
    map.vocals = std::make_shared<const velmora::Vocals> (std::move (vocals));
    // Two hits inside the 20 s of audio and two beyond, at 30 s and 34 s.
    map.lanes = std::make_shared<const velmora::Lanes> (velmora::test::hit_lanes ({ { "kick", { 2.0, 6.0, 30.0, 34.0 } } }));
    return map;
}

TEST_F (VelmoraRun, SaysThatAMapLongerThanItsAudioRunsOnPastItsEndAsTheScreenShows)
{
    ASSERT_EQ (velmora::test::run_command (shell_quoted (std::filesystem::path (VELMORA_SOURCE_DIR) / "scripts/demo-song") + " "
                                           + shell_quoted (folder.path() / "song.wav")).status, 0);
    // Two maps that differ only past the audio's end, both shown from 28 s to 38 s.
    const auto vms = script ("expect notice its beats, markers and hits and its Energy and Vocals rows run on past the audio's end\n"
                             "expect energy curve\nexpect vocals curve\n");
    for (const auto& [name, late] : { std::pair { "low", std::uint8_t (10) }, std::pair { "high", std::uint8_t (250) } })
    {
        // Of one name, so that only what they hold tells the pictures apart.
        std::filesystem::create_directory (folder.path() / name);
        ASSERT_TRUE (velmora::save_map_file (longerThanItsAudio (folder.path() / "song.wav", late), folder.path() / name / "song.velmora",
                                             "", true).written);
        // The view of 10 s lies wholly past the audio's end at 20 s, so what the pictures show
        // there can come only from the map.
        const auto result = run ("--quit --at 30 --view 10 --snapshot " + std::string (name) + ".png --script " + shell_quoted (vms) + " "
                                 + name + "/song.velmora");
        EXPECT_EQ (result.status, 0) << result.output << errors();
        EXPECT_NE (result.output.find ("\"failed\": []"), std::string::npos) << result.output;
        // The hits at 30 s and 34 s are drawn past the audio's end.
        EXPECT_NE (result.output.find ("\"laneRows\": 1, \"hits\": 2,"), std::string::npos) << result.output;
    }
    // The Energy and Vocals rows draw what the map holds past the audio's end.
    const auto differing = velmora::test::run_command ("cd " + shell_quoted (folder.path()) + " && compare -metric AE low.png high.png null: 2>&1");
    EXPECT_NE (differing.output, "0") << differing.output;
    // Asks for a digit other than 0, so a message without a count does not pass for a difference.
    EXPECT_NE (differing.output.find_first_of ("123456789"), std::string::npos) << differing.output;
}

TEST_F (VelmoraRun, TitlesTheWindowWithTheSongAndItsUnsavedChangesAndTheBrandMark)
{
    // The marker leaves the map unsaved, which the title shows as a star. The wait keeps the
    // window open while the commands beside it, which start after 2 s, look at it.
    const auto vms = script ("marker 3\nwait 4000\n");
    // The window's id is cut from the line of the tree whose title begins with the star, so
    // without the star xprop gets no id and the check of the icon fails as well.
    const auto result = runBeside ("--quit --script " + shell_quoted (vms) + " fixture.velmora",
                                   "sleep 2; xwininfo -root -tree; xprop -id $(xwininfo -root -tree | sed -n 's/^ *\\(0x[0-9a-f]*\\) \"\\* fixture.*/\\1/p') _NET_WM_ICON | head -2");
    EXPECT_NE (result.output.find ("\"* fixture.velmora - Velmora\""), std::string::npos) << result.output;
    EXPECT_NE (result.output.find ("Icon (32 x 32)"), std::string::npos) << result.output;
}

TEST_F (VelmoraRun, ShowsTheScreenItsPictureShows)
{
    // The screen is taken during the wait, the picture after it: nothing moved in between.
    const auto result = runBeside ("--quit --snapshot picture.png --script " + shell_quoted (script ("wait 4000\n")) + " fixture.velmora",
                                   "sleep 2; import -window root screen.png");
    std::smatch window;
    // The size is part of the pattern: 1320 by 760 for the editor and one pixel of frame on each
    // side make 1322 by 762. The two captured numbers are the window's place on the screen.
    ASSERT_TRUE (std::regex_search (result.output, window, std::regex (R"("window": "([0-9]+) ([0-9]+) 1322 762")"))) << result.output;
    // The editor lies inside the window's 1-pixel frame. A region repainted on the screen can
    // round a faint line one level apart from the picture's whole paint, which is no difference
    // a person sees.
    const auto crop = "1320x760+" + std::to_string (std::stoi (window[1]) + 1) + "+" + std::to_string (std::stoi (window[2]) + 1);
    // The cropped part keeps its offset until +repage drops it, so that both pictures start at the
    // same corner. The tolerance of 1% covers one level of 255, about 0.4%, and no visible
    // difference in colour.
    const auto differing = velmora::test::run_command ("cd " + shell_quoted (folder.path()) + " && convert screen.png -crop " + crop
                                                       + " +repage shown.png && compare -metric AE -fuzz 1% shown.png picture.png null: 2>&1");
    EXPECT_EQ (differing.output, "0") << result.output;
}

TEST_F (VelmoraRun, KeepsTheFullScreenOfShowModeWhenAnotherProgramTakesTheFocus)
{
    // The window loses its active state after both keys, and the two expectations come after that,
    // so they check what is left and not what the keys had just set.
    const auto vms = script ("key f shift\nkey f11\ninactive\nexpect show yes\nexpect fullscreen yes\n");
    const auto result = run ("--quit --script " + shell_quoted (vms) + " fixture.velmora");
    EXPECT_EQ (result.status, 0) << result.output << errors();
    EXPECT_NE (result.output.find ("\"failed\": []"), std::string::npos) << result.output;
    // The whole virtual screen as virtualDisplay() sets it up; another size there has to be
    // followed here.
    EXPECT_NE (result.output.find ("\"window\": \"0 0 1920 1080\""), std::string::npos) << result.output;
}

TEST_F (VelmoraRun, WritesThePictureBesideWhatWasThere)
{
    // A file of the same name that is no picture, which the new one has to replace.
    std::ofstream (folder.path() / "picture.png") << "old";
    const auto result = run ("--quit --snapshot picture.png --size 1000x640 fixture.velmora");
    ASSERT_EQ (result.status, 0) << errors();
    EXPECT_NE (result.output.find ("\"snapshot\": {\"width\": 1000, \"height\": 640, \"markers\": 0, "), std::string::npos) << result.output;
    // Eight bars of four beats are 32 beats: 8 of them are drawn as bar lines and the other 24 as
    // beat lines.
    EXPECT_NE (result.output.find ("\"barLines\": 8, \"beatLines\": 24, \"barNumbers\": 8"), std::string::npos) << result.output;
    // Another program reads the file, so the size is that of a real, complete picture and not just
    // what the status line claims.
    const auto size = velmora::test::run_command ("identify -format '%w %h' " + shell_quoted (folder.path() / "picture.png"));
    EXPECT_EQ (size.output, "1000 640");
    // No temporary file may be left beside the picture once the run is over.
    EXPECT_FALSE (std::filesystem::exists (folder.path() / "picture.png.tmp"));
}

TEST_F (VelmoraRun, StartsAndSavesWhateverTheSettingsFileHolds)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    // Two ways to nest 50,000 deep: one as plain elements of the file, the other escaped inside a
    // value, where it is text until something parses that value again.
    std::string deepMarkup, deepElements;
    for (int i = 0; i < 50000; ++i)
        deepMarkup += "&lt;a&gt;";
    for (int i = 0; i < 50000; ++i)
        deepElements += "<a>";
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        // JUCE's reader looped on this for ever at the start.
        { "an ampersand before a comment", "<PROPERTIES>&<!--;<?" "?>--></PROPERTIES>" },
        // JUCE's writer parsed the value as XML at every save and ran out of stack.
        { "escaped deep markup in a value", declaration + "<PROPERTIES>\r\n  <VALUE name=\"zz\" val=\"" + deepMarkup + "\"/>\r\n</PROPERTIES>\r\n" },
        { "50,000 nested elements", declaration + "<PROPERTIES>" + deepElements + "</PROPERTIES>" },
    };
    const auto settings = folder.path() / "Velmora.settings";
    const auto vms = script ("setting nudge 20\n");
    for (const auto& c : cases)
    {
        // Binary, so the line ends stay as given, and truncated, so nothing of the case before is
        // left behind the new text.
        std::ofstream (settings, std::ios::binary | std::ios::trunc) << c.text;
        // After 60 s timeout asks the program to stop, and 5 s later it kills it, which also ends
        // a program caught in a loop. Such a run has another status than 0.
        const auto result = velmora::test::run_command (
            "cd " + shell_quoted (folder.path()) + " && VELMORA_SETTINGS=" + shell_quoted (settings) + " timeout -k 5 60 " + virtualDisplay()
            + " " + shell_quoted (build / "bin/Velmora") + " --hidden --no-audio --quit --script " + shell_quoted (vms)
            + " fixture.velmora 2>" + shell_quoted (folder.path() / "errors.txt"));
        EXPECT_EQ (result.status, 0) << c.name << ": " << result.output << errors();
        EXPECT_NE (result.output.find ("\"failed\": []"), std::string::npos) << c.name << ": " << result.output;
        std::ifstream in (settings, std::ios::binary);
        const std::string saved { std::istreambuf_iterator<char> (in), {} };
        // Starting is not enough: the nudge of 20 thousandths of a second has to arrive in the
        // file as 0.02, so the damaged or odd content did not stop the save.
        EXPECT_NE (saved.find ("<VALUE name=\"nudgeSeconds\" val=\"0.02\"/>"), std::string::npos) << c.name;
        // The key of no one's is kept as it stood; a damaged file is kept beside the new one.
        EXPECT_EQ (saved.find ("zz") != std::string::npos, c.text.find ("zz") != std::string::npos) << c.name;
        // Taken away so that each case starts without a damaged file kept from the one before.
        std::filesystem::remove (folder.path() / "Velmora.settings.damaged");
    }
}

TEST_F (VelmoraRun, KeepsNoSettingsWithoutAHomeFolder)
{
    // A user the password database does not know, without HOME, as a bare uid in a container.
    constexpr const char* stranger = "54321";
    // Changing to another user takes root's rights and the setpriv program. Without them the case
    // cannot be set up, so it is skipped and not failed.
    if (::geteuid() != 0 || ! velmora::test::program_present ("setpriv"))
        GTEST_SKIP() << "only root can run the program as a user without a home folder";
    if (velmora::test::run_command (std::string ("getent passwd ") + stranger + " >/dev/null").status == 0)
        GTEST_SKIP() << "user " << stranger << " has an entry in the password database";
    // The program runs as a user who does not own this folder, yet the X authority file and the
    // program's own files belong in it.
    std::filesystem::permissions (folder.path(), std::filesystem::perms::all);
    // All three variables that could name a place for settings are removed, and the user has no
    // entry that could name a home folder.
    const auto result = velmora::test::run_command (
        "cd " + shell_quoted (folder.path()) + " && env -u HOME -u XDG_CONFIG_HOME -u VELMORA_SETTINGS setpriv --reuid=" + stranger
        + " --regid=" + stranger + " --clear-groups " + virtualDisplay() + " " + shell_quoted (build / "bin/Velmora")
        + " --hidden --no-audio --quit --script " + shell_quoted (script ("setting nudge 20\n")) + " fixture.velmora 2>"
        + shell_quoted (folder.path() / "errors.txt"));
    EXPECT_EQ (result.status, 0) << result.output << errors();
    EXPECT_NE (result.output.find ("\"failed\": []"), std::string::npos) << result.output;
    // A path built from an empty home folder would be relative and so end up in the folder the
    // command changed to, which is where this looks.
    EXPECT_FALSE (std::filesystem::exists (folder.path() / ".config")) << "the settings were written where the program started";
}

TEST_F (VelmoraRun, StartsAtOnceWhenTheSettingsPathIsNoFileAndWritesNothingThrough)
{
    const auto settings = folder.path() / "Velmora.settings";
    // Things other than a file that can stand at the settings path. Opening a pipe for reading
    // blocks until somebody writes to it, and a folder cannot be written as a file.
    const struct
    {
        const char* name;
        std::filesystem::file_type type;
    } cases[] = { { "a named pipe", std::filesystem::file_type::fifo }, { "a folder", std::filesystem::file_type::directory } };
    const auto vms = script ("expect notice kept only until Velmora closes\nsetting nudge 20\n");
    for (const auto& c : cases)
    {
        // Removes what the case before left, be it a pipe or a folder with content; on the first
        // pass there is nothing, which is no error.
        std::filesystem::remove_all (settings);
        if (c.type == std::filesystem::file_type::fifo)
            ASSERT_EQ (::mkfifo (settings.c_str(), 0600), 0);
        else
            std::filesystem::create_directory (settings);
        // A start that waits on the pipe runs into the time limit and ends with 124.
        const auto result = velmora::test::run_command (
            "cd " + shell_quoted (folder.path()) + " && VELMORA_SETTINGS=" + shell_quoted (settings) + " timeout -k 5 60 " + virtualDisplay()
            + " " + shell_quoted (build / "bin/Velmora") + " --hidden --no-audio --quit --script " + shell_quoted (vms)
            + " fixture.velmora 2>" + shell_quoted (folder.path() / "errors.txt"));
        EXPECT_EQ (result.status, 0) << c.name << ": " << result.output << errors();
        EXPECT_NE (result.output.find ("\"failed\": []"), std::string::npos) << c.name << ": " << result.output;
        // Looks at the entry itself without following links. A save that writes a new file and
        // moves it into place would have turned the pipe into a regular file.
        EXPECT_EQ (std::filesystem::symlink_status (settings).type(), c.type) << c.name << ": written through";
    }
}

TEST_F (VelmoraRun, LeavesASettingsFileItCannotReadAsItIs)
{
    // Root reads a file of mode 000; another user, as whom the program runs here, cannot.
    constexpr const char* stranger = "54321";
    if (::geteuid() != 0 || ! velmora::test::program_present ("setpriv"))
        GTEST_SKIP() << "only root can run the program as another user";
    std::filesystem::permissions (folder.path(), std::filesystem::perms::all);
    const auto settings = folder.path() / "Velmora.settings";
    const std::string stored = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                               "  <VALUE name=\"songVolume\" val=\"0.3\"/>\r\n  <VALUE name=\"markerNamePattern\" val=\"Cue {n}\"/>\r\n"
                               "  <VALUE name=\"exportFolder\" val=\"/music/out\"/>\r\n</PROPERTIES>\r\n";
    std::ofstream (settings, std::ios::binary) << stored;
    // Done after the content is written. The folder itself stays open to all, so the program could
    // replace the file although it cannot read it, and that is what must not happen.
    std::filesystem::permissions (settings, std::filesystem::perms::none);
    // The first notice belongs to the start. The setting then gives the program something to save,
    // and the wait leaves time for the attempt before the second notice is expected.
    const auto vms = script ("expect notice Velmora started with its default settings and leaves the settings file as it is\n"
                             "setting nudge 20\nwait 500\nexpect notice The settings could not be saved\n");
    const auto result = velmora::test::run_command (
        "cd " + shell_quoted (folder.path()) + " && env VELMORA_SETTINGS=" + shell_quoted (settings) + " setpriv --reuid=" + stranger
        + " --regid=" + stranger + " --clear-groups timeout -k 5 60 " + virtualDisplay() + " " + shell_quoted (build / "bin/Velmora")
        + " --hidden --no-audio --quit --script " + shell_quoted (vms) + " fixture.velmora 2>" + shell_quoted (folder.path() / "errors.txt"));
    EXPECT_EQ (result.status, 0) << result.output << errors();
    EXPECT_NE (result.output.find ("\"failed\": []"), std::string::npos) << result.output;
    std::ifstream in (settings, std::ios::binary);
    // The test runs as root here, so it can read the file in spite of its mode. The content is
    // compared byte by byte.
    EXPECT_EQ (std::string (std::istreambuf_iterator<char> (in), {}), stored) << "the user's values were replaced";
    // A file written anew would have other permissions, so this also notices a replacement with
    // the same content.
    EXPECT_EQ (std::filesystem::status (settings).permissions(), std::filesystem::perms::none);
}

// The script works in a run folder, and a song named from inside that folder has to survive it. It
// is refused with code 2 before anything is done.
TEST (MainJob, RefusesASongInsideItsOwnRunFolder)
{
    velmora::test::TempFolder out { "velmora-main-job" };
    const auto run = out.path() / "run";
    const auto song = run / "song" / "mine.wav";
    std::filesystem::create_directories (song.parent_path());
    // Four bytes are enough, since the refusal rests on where the song lies and not on what it
    // holds.
    std::ofstream (song) << "RIFF";

    const auto result = velmora::test::run_command (
        "VELMORA_BUILT=1 VELMORA_BUILD=" + shell_quoted (build) + " VELMORA_STANDALONE=" + shell_quoted (run) + " "
        + shell_quoted (std::filesystem::path (VELMORA_SOURCE_DIR) / "scripts/standalone") + " " + shell_quoted (song) + " 2>&1");
    EXPECT_EQ (result.status, 2) << result.output;
    EXPECT_NE (result.output.find ("lies in the run folder"), std::string::npos) << result.output;
    EXPECT_TRUE (std::filesystem::exists (song)) << "the song the user named stays";
}

// The two songs share a file name but not their content, and the three runs share one build folder
// and cache. So the second run meets the first one's map under the name it would use itself.
TEST (AnalyseScript, KeepsTheMapOfAnotherSongOfTheSameName)
{
    velmora::test::TempFolder out { "velmora-analyse" };
    const auto source = std::filesystem::path (VELMORA_SOURCE_DIR);
    std::filesystem::create_directories (out.path() / "a");
    std::filesystem::create_directories (out.path() / "b");
    ASSERT_EQ (velmora::test::run_command (shell_quoted (source / "scripts/demo-song") + " " + shell_quoted (out.path() / "a/song.wav")).status, 0);
    // Another song of the same name: the demo a little louder.
    ASSERT_EQ (velmora::test::run_command ("sox " + shell_quoted (out.path() / "a/song.wav") + " " + shell_quoted (out.path() / "b/song.wav")
                                           + " vol 0.8").status, 0);
    // Analyses the song of folder a or b into the test's own build folder, with the generated
    // models. The maps land in build/maps there, away from those of the real build.
    const auto analyse = [&] (const char* which) {
        return velmora::test::run_command ("VELMORA_BUILT=1 VELMORA_BUILD=" + shell_quoted (out.path() / "build") + " VELMORA_CACHE="
                                           + shell_quoted (out.path() / "cache") + " VELMORA_MODELS=" + shell_quoted (build / "tests/worker/analysis/models")
                                           + " " + shell_quoted (source / "scripts/analyse") + " " + shell_quoted (out.path() / which / "song.wav") + " 2>&1");
    };
    // The script's build folder holds only the programs it runs.
    std::filesystem::create_directories (out.path() / "build");
    // A link to the real programs, so nothing is copied and the script still writes its maps
    // beside the link in the test's folder.
    std::filesystem::create_directory_symlink (build / "bin", out.path() / "build/bin");

    const auto first = analyse ("a");
    ASSERT_EQ (first.status, 0) << first.output;
    const auto second = analyse ("b");
    ASSERT_EQ (second.status, 0) << second.output;
    EXPECT_NE (second.output.find ("is the map of another song of the same name, so it was kept"), std::string::npos) << second.output;
    // The third run tells the two reasons apart: a map of the same song is replaced without a
    // word, a map of another song is kept.
    const auto again = analyse ("a");
    ASSERT_EQ (again.status, 0) << again.output;
    EXPECT_EQ (again.output.find ("another song"), std::string::npos) << "the same song replaces its own map: " << again.output;

    std::vector<std::filesystem::path> maps;
    for (const auto& entry : std::filesystem::directory_iterator (out.path() / "build/maps"))
        maps.push_back (entry.path());
    // Two after three runs: one for each song, since the repeated one did not add a third.
    ASSERT_EQ (maps.size(), 2u);
    for (const auto& map : maps)
    {
        const auto read = velmora::read_beat_map_file (map);
        // The first song keeps the plain name and the second got another. The source path inside
        // each map proves which song it came from.
        const auto from = map.filename() == "song.velmora" ? out.path() / "a/song.wav" : out.path() / "b/song.wav";
        EXPECT_EQ (read.source.path, from.string()) << map;
    }
}

// Runs the whole script without naming a song, so it takes the demo song through analysis,
// editing, export and saving, and then checks the lines the script prints about each stage.
TEST (MainJob, AnalysesEditsExportsAndSavesTheDemoSong)
{
    velmora::test::TempFolder out { "velmora-main-job" };
    // A file the run did not make stays in its folder.
    std::filesystem::create_directories (out.path() / "run");
    // The run folder exists before the script starts and holds a stranger's file, so a script that
    // cleared the folder as a whole would be noticed at the end.
    std::ofstream (out.path() / "run" / "notes.txt") << "mine";
    const auto result = velmora::test::run_command (
        "VELMORA_BUILT=1 VELMORA_BUILD=" + shell_quoted (build) + " VELMORA_STANDALONE=" + shell_quoted (out.path() / "run")
        + " VELMORA_CACHE=" + shell_quoted (out.path() / "cache") + " " + shell_quoted (std::filesystem::path (VELMORA_SOURCE_DIR) / "scripts/standalone"));
    EXPECT_EQ (result.status, 0) << result.output;
    EXPECT_NE (result.output.find ("\"ok\": true"), std::string::npos) << result.output;
    EXPECT_NE (result.output.find ("velmora-demo.wav.velmora (no rule is broken)"), std::string::npos) << result.output;
    EXPECT_NE (result.output.find ("Exports (8 files): "), std::string::npos) << result.output;
    EXPECT_NE (result.output.find ("screenshot.png (1320 × 760)"), std::string::npos) << result.output;
    EXPECT_TRUE (std::filesystem::exists (out.path() / "run" / "notes.txt"));
}

} // namespace
