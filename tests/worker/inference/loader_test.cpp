/*
 * Checks how the ONNX Runtime library is found, opened and accepted, and the exact text a user
 * gets when that fails. Most tests give a fresh OnnxRuntimeBinding a folder and then read its
 * state: a temporary folder for missing or broken files, or one of the prebuilt fake libraries for
 * a wrong export or version. Failures up to finding the entry function are returned by load
 * itself; a wrong version lets load succeed and is reported by the binding afterwards. The last
 * two tests use the real library and a binding that was not loaded at all.
 */
#include "worker/inference/onnx_runtime_loader.h"

#include "inference_test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

// The common beginning of the messages that load returns. The tests compare whole texts, so a
// change of wording in the loader has to be repeated here.
const std::string needed = "ONNX Runtime 1.30.0, which this program needs,";

fs::path fake_folder (const std::string& name)
{
    return fs::path (VELMORA_FAKE_ONNX_RUNTIMES) / ("fake-" + name);
}

// The loader's messages quote the full path, so the tests build it in the same way, from the
// folder and the library's fixed file name.
std::string library_in (const fs::path& folder)
{
    return (folder / "libonnxruntime.so.1").string();
}

/** A fresh empty folder under the system's temporary folder, removed at the end. */
class TempFolder
{
public:
    // The process id keeps test programs running at the same time apart, and the counter does so
    // for folders within one process.
    TempFolder()
        : path (fs::temp_directory_path() / ("velmora-loader-" + std::to_string (getpid()) + "-" + std::to_string (next++)))
    {
        // An earlier process with the same id may have ended without its destructor running, so
        // what it left is cleared first.
        fs::remove_all (path);
        fs::create_directories (path);
    }
    ~TempFolder() { fs::remove_all (path); }

    const fs::path path;

private:
    static inline int next = 0;
};

TEST (OnnxRuntimeLoading, ProgramFolderUnknownSaysSo)
{
    vm_worker::OnnxRuntimeBinding binding;
    // An empty optional stands for a program folder that could not be determined. There is then no
    // path to try, which is why library_path_text stays empty below.
    const auto problem = binding.load (std::nullopt);
    const std::string expected = needed + " could not be loaded: Linux did not say where this program is, so its own "
                                          "libonnxruntime.so.1 could not be found.";
    ASSERT_TRUE (problem.has_value());
    EXPECT_EQ (*problem, expected);
    EXPECT_EQ (binding.runtime_problem(), expected);
    EXPECT_EQ (binding.library_path_text(), "");
}

TEST (OnnxRuntimeLoading, NoRegularFileBesideTheProgramIsMissing)
{
    struct Case
    {
        const char* name;
        void (*prepare) (const fs::path& library);
    };
    // In the last two cases the name exists but does not lead to a regular file. A test for mere
    // existence would let the folder through and give a different message.
    const Case cases[] = {
        { "no file", [] (const fs::path&) {} },
        { "a folder of that name", [] (const fs::path& library) { fs::create_directory (library); } },
        { "a link to nothing", [] (const fs::path& library) { fs::create_symlink ("nowhere.so", library); } },
    };
    for (const auto& c : cases)
    {
        const TempFolder folder;
        c.prepare (folder.path / "libonnxruntime.so.1");
        // A new binding for each case, so that no state from the case before can satisfy the
        // checks.
        vm_worker::OnnxRuntimeBinding binding;
        const auto problem = binding.load (folder.path);
        const std::string path = library_in (folder.path);
        const std::string expected = needed + " could not be loaded: " + path
                                     + " is missing. It comes with the program and belongs in the program's own "
                                       "folder; installing the program again puts it back.";
        ASSERT_TRUE (problem.has_value()) << c.name;
        EXPECT_EQ (*problem, expected) << c.name;
        EXPECT_EQ (binding.runtime_problem(), expected) << c.name;
        EXPECT_EQ (binding.library_path_text(), path) << c.name;
    }
}

TEST (OnnxRuntimeLoading, FileThatIsNoLibraryGivesTheSystemsReason)
{
    const TempFolder folder;
    std::ofstream (folder.path / "libonnxruntime.so.1") << "not a shared library\n";
    vm_worker::OnnxRuntimeBinding binding;
    const auto problem = binding.load (folder.path);
    const std::string path = library_in (folder.path);
    ASSERT_TRUE (problem.has_value());
    const std::string start = needed + " could not be loaded from " + path + ": ";
    const std::string end = ". Installing the program again puts it back.";
    // Strictly longer than both parts together, so that there is a reason between them and the
    // subtraction below cannot wrap around.
    ASSERT_GT (problem->size(), start.size() + end.size()) << *problem;
    EXPECT_EQ (problem->substr (0, start.size()), start);
    // The search after this starts behind the fixed beginning, because that part already contains
    // the path and would make the check pass by itself.
    EXPECT_EQ (problem->substr (problem->size() - end.size()), end);
    // The reason in between is the system's own, here naming the file it refused.
    EXPECT_NE (problem->find (path, start.size()), std::string::npos) << *problem;
}

TEST (OnnxRuntimeLoading, LibraryWithoutTheEntryIsNotOnnxRuntimeAndIsUnloaded)
{
    const fs::path folder = fake_folder ("no-export");
    const std::string path = library_in (folder);
    // Without the fake in place, load would report a missing file, and the test would fail for a
    // reason that has nothing to do with the export.
    ASSERT_TRUE (fs::is_regular_file (path));
    vm_worker::OnnxRuntimeBinding binding;
    const auto problem = binding.load (folder);
    ASSERT_TRUE (problem.has_value());
    EXPECT_EQ (*problem, needed + " could not be loaded: " + path
                             + " is not an ONNX Runtime library. Installing the program again puts the right one back.");
    // RTLD_NOLOAD opens nothing; it gives a handle only if the library is already in the process.
    // A null result therefore shows that load closed the library after refusing it.
    EXPECT_EQ (dlopen (path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library was left loaded";
}

TEST (OnnxRuntimeLoading, OnlyVersionOnePointThirtyGetsItsTable)
{
    struct Case
    {
        const char* name;
        const char* folder;
        const char* version;       // what the library says
        const char* in_problem;    // as the version problem names it
        const char* in_runtime;    // as the runtime problem names it
    };
    // The version text has to match in full: neither "1.30" nor "1.30.0" with a space after it
    // will do. Empty text and a null pointer both count as unknown, worded differently in the two
    // messages. The last row has the right version but gets no interface table, and is reported
    // just like a wrong version.
    const Case cases[] = {
        { "older", "1.29.0", "1.29.0", "1.29.0", "1.29.0" },
        { "newer", "1.31.0", "1.31.0", "1.31.0", "1.31.0" },
        { "two numbers", "1.30", "1.30", "1.30", "1.30" },
        { "a space after it", "1.30.0-space", "1.30.0 ", "1.30.0 ", "1.30.0 " },
        { "empty text", "empty", "", "unknown", "of an unknown version" },
        { "no text", "null", "", "unknown", "of an unknown version" },
        { "right version without table 30", "1.30.0-no-table", "1.30.0", "1.30.0", "1.30.0" },
    };
    for (const auto& c : cases)
    {
        const fs::path folder = fake_folder (c.folder);
        const std::string path = library_in (folder);
        vm_worker::OnnxRuntimeBinding binding;
        // These fakes do export the entry function, so load reports nothing; the refusal shows in
        // the calls below and in the null api().
        EXPECT_EQ (binding.load (folder), std::nullopt) << c.name;
        EXPECT_EQ (binding.version_problem(),
                   std::string ("The ONNX Runtime library that was loaded is version ") + c.in_problem
                       + ", but this program needs 1.30.0. The right one is the onnxruntime library that comes with "
                         "the program and belongs in the program's own folder; without it there, the system's own, "
                         "older one is loaded.")
            << c.name;
        EXPECT_EQ (binding.runtime_problem(), "ONNX Runtime 1.30.0, which this program needs, could not be loaded: "
                                                  + path + " is ONNX Runtime " + c.in_runtime
                                                  + ". Installing the program again puts the right one back.")
            << c.name;
        EXPECT_EQ (binding.loaded_version(), c.version) << c.name;
        EXPECT_EQ (binding.api(), nullptr) << c.name;
    }
}

TEST (OnnxRuntimeLoading, ProgramsOwnLibraryPassesEveryCheck)
{
    REQUIRE_ONNX_RUNTIME();
    EXPECT_EQ (vm_worker::onnx_runtime_problem(), std::nullopt);
    EXPECT_EQ (vm_worker::onnx_version_problem(), std::nullopt);
    EXPECT_EQ (vm_worker::loaded_onnx_version(), "1.30.0");
    const auto own = vm_worker::own_module_path();
    ASSERT_TRUE (own.has_value());
    // The path is that of the running program, here the test program, and it is what leads to the
    // library beside it.
    EXPECT_EQ (own->filename(), "test_worker_inference");
}

TEST (OnnxRuntimeLoadingDeathTest, UseWithoutTheLibraryStopsTheProgram)
{
    // In this style the child process starts the test program afresh and runs only this test, so
    // it does not inherit a fork of a process in which other threads may be running.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // load is deliberately not called on this binding. The pattern is anchored at both ends
    // because an unanchored one would also accept additional output on the error stream.
    EXPECT_EXIT (
        {
            vm_worker::OnnxRuntimeBinding binding;
            (void) binding.version_problem();
        },
        testing::ExitedWithCode (1),
        "^vm-worker: ONNX Runtime was called although the program's own library is not loaded; stopping.\n$");
}

} // namespace
