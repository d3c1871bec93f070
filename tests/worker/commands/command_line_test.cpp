// The program's command line: which word runs what, the usage text, the version line, and the
// request errors that the run command refuses before any analysis.

#include "worker_process.h"

#include "worker/commands/entry.h"
#include "worker/commands/final_event.h"
#include "worker/protocol/events.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace
{

using namespace commands_test;

// The command word must match exactly and stand alone: letter case, a trailing space or a second
// word each lead to exit code 2. The usage text then goes to standard error, leaving standard
// output, where the JSON lines go, empty.
TEST (CommandLine, AnythingButOneCommandWordGetsTheUsageText)
{
    struct Case { const char* name; std::vector<std::string> arguments; };
    const Case cases[] = {
        { "no argument", {} },
        { "two arguments", { "run", "run" } },
        { "a word in other letter case", { "RUN" } },
        { "an option in other letter case", { "--Version" } },
        { "an unknown word", { "analyse" } },
        { "an empty word", { "" } },
        { "a word with a trailing space", { "pcm " } },
    };
    // Written out in full instead of taken from the program's constant, so that a change to the
    // wording has to be made here as well.
    const std::string usage =
        "Use: vm-worker --version\n"
        "     vm-worker run     (one JSON request line on standard input;\n"
        "                        docs/ARCHITECTURE.md section 2.1)\n"
        "     vm-worker pcm     (for tests; docs/worker-cpp.md)\n"
        "     vm-worker vocals  (for tests; docs/worker-cpp.md)\n";
    EXPECT_EQ (std::string (vm_worker::usage_text), usage);
    for (const auto& c : cases)
    {
        const Outcome outcome = run_worker (c.arguments);
        EXPECT_EQ (outcome.exit_code, 2) << c.name;
        EXPECT_EQ (outcome.out, "") << c.name;
        EXPECT_EQ (outcome.err, usage) << c.name;
    }
}

// Asking for help is a success, so the same text goes to the other stream and the exit code is 0.
TEST (CommandLine, HelpGetsTheUsageTextOnStandardOutput)
{
    for (const char* word : { "--help", "-h" })
    {
        const Outcome outcome = run_worker ({ word });
        EXPECT_EQ (outcome.exit_code, 0) << word;
        EXPECT_EQ (outcome.out, std::string (vm_worker::usage_text)) << word;
        EXPECT_EQ (outcome.err, "") << word;
    }
}

TEST (CommandLine, VersionLineHasItsMembersInOrder)
{
    // The version line includes the ONNX Runtime version, so the program must be able to load that
    // library; without it the test is skipped, not failed.
    if (! VELMORA_HAVE_ONNX_RUNTIME)
        GTEST_SKIP() << "ONNX Runtime was not installed by scripts/setup.";
    const Outcome outcome = run_worker ({ "--version" });
    EXPECT_EQ (outcome.exit_code, 0);
    EXPECT_EQ (outcome.err, "");
    ASSERT_FALSE (outcome.out.empty());
    // The first line feed is also the last character, which rules out both a second line and a
    // missing end of line.
    EXPECT_EQ (outcome.out.find ('\n'), outcome.out.size() - 1) << "exactly one line";

    const auto line = nlohmann::ordered_json::parse (outcome.out);
    std::vector<std::string> keys;
    for (const auto& [key, value] : line.items())
        keys.push_back (key);
    EXPECT_EQ (keys, (std::vector<std::string> { "workerVer", "protocol", "frontendVer", "featuresVer", "ortVersion", "resampler",
                                                 "frontendVers", "defaultViews" }));
    EXPECT_EQ (line["workerVer"], "0.0.1+cpp");
    EXPECT_EQ (line["ortVersion"], "1.30.0");
    // The resampler text differs between builds, so it is read from the output, checked at its
    // start and end, and then used to build the full expected line.
    const std::string resampler = line["resampler"];
    EXPECT_EQ (resampler.rfind ("libsoxr-", 0), 0u) << resampler;
    EXPECT_EQ (resampler.substr (resampler.size() - 3), " HQ") << resampler;
    // The whole line, with the two texts that depend on the build put back in.
    EXPECT_EQ (outcome.out, "{\"workerVer\":\"0.0.1+cpp\",\"protocol\":1,\"frontendVer\":\"cfe3\",\"featuresVer\":\"cft5\","
                            "\"ortVersion\":\"1.30.0\",\"resampler\":\"" + resampler + "\",\"frontendVers\":{\"1\":\"cfe2\",\"3\":\"cfe3\"},"
                            "\"defaultViews\":3}\n");
}

// Copies the program alone into an empty folder, so the runtime library that should lie beside it
// is missing. The version command must report that as an error event with exit code 1, not die in
// the loader.
TEST (CommandLine, VersionWithoutTheProgramsOwnRuntimeIsAModelError)
{
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/vm-worker-alone-XXXXXX";
    ASSERT_NE (::mkdtemp (name), nullptr);
    const std::filesystem::path folder = name;
    const auto program = folder / "vm-worker";
    std::filesystem::copy_file (worker_program(), program);
    std::filesystem::permissions (program, std::filesystem::perms::owner_all);

    const Outcome outcome = run_worker ({ "--version" }, {}, program);
    // The message names the full path where the library was expected, which is known only after
    // the folder has been made.
    const std::string library = (folder / "libonnxruntime.so.1").string();
    EXPECT_EQ (outcome.exit_code, 1);
    EXPECT_EQ (outcome.out, "{\"ev\":\"error\",\"code\":\"E_MODEL\",\"msg\":\"ONNX Runtime 1.30.0, which this program needs, could not be loaded: "
                                + library + " is missing. It comes with the program and belongs in the program's own folder; "
                                            "installing the program again puts it back.\"}\n");
    EXPECT_EQ (outcome.err, "");

    // The same copy without its library, now with a wrong word: the argument check must come
    // before any attempt to load the runtime.
    const Outcome wrong = run_worker ({ "Run" }, {}, program);
    EXPECT_EQ (wrong.exit_code, 2) << "a wrong word still gets the usage text, never the load problem";
    EXPECT_EQ (wrong.out, "");
    std::filesystem::remove_all (folder);
}

TEST (RunCommand, RefusesABadRequestBeforeAnyAnalysis)
{
    struct Case { const char* name; std::string input; std::string message; };
    // The last request has two bad members, an empty requestId and a number for "in"; just the
    // first is reported. Its quotes are escaped because the message is compared inside the raw
    // JSON line.
    const Case cases[] = {
        { "standard input closed at once", "", "No request arrived on standard input." },
        { "an empty line", "\n", "The request is not one line of JSON." },
        { "not an object", "[1, 2]\n", "The request must be a JSON object." },
        { "the first failing member", "{\"protocol\":1,\"cmd\":\"analyze\",\"requestId\":\"\",\"in\":5}\n",
          "\\\"requestId\\\" must be a text that is not empty." },
    };
    for (const auto& c : cases)
    {
        // The last argument is true just for the case with no input, which keeps a closed standard
        // input apart from an empty line; the two give different messages.
        const Outcome outcome = run_worker ({ "run" }, c.input, worker_program(), c.input.empty());
        EXPECT_EQ (outcome.exit_code, 2) << c.name;
        EXPECT_EQ (outcome.out, "{\"ev\":\"error\",\"code\":\"E_REQUEST\",\"msg\":\"" + c.message + "\"}\n") << c.name;
        EXPECT_EQ (outcome.err, "") << c.name;
    }
}

TEST (FinalEvent, AnEventThatCouldNotBeWrittenNeverEndsWithSuccess)
{
    struct Case { const char* name; std::string line; int chosen; int expected; };
    const Case cases[] = {
        { "the stand-in line after a success", std::string (vm_worker::unwritable_event_line), 0, 1 },
        { "the stand-in line after a request error", std::string (vm_worker::unwritable_event_line), 2, 2 },
        { "the stand-in line after an error", std::string (vm_worker::unwritable_event_line), 1, 1 },
        { "a done line", "{\"ev\":\"done\"}\n", 0, 0 },
        { "an error line the command wrote itself", "{\"ev\":\"error\",\"code\":\"E_IO\",\"msg\":\"x\"}\n", 1, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_worker::final_exit_code (c.line, c.chosen), c.expected) << c.name;
}

} // namespace
