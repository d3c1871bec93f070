/*
 * Builds small folder trees in a temporary directory and checks which path the resource lookup
 * returns for a file name and a module folder. The order of the candidates is compared too, since
 * it decides which copy wins when both places hold the file.
 */
#include "app/build/Resources.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

namespace fs = std::filesystem;

void writeFile (const fs::path& path)
{
    fs::create_directories (path.parent_path());
    std::ofstream (path) << "notice\n";
}

// A tree shaped like the plug-in bundle: Contents/<module folder> beside Contents/Resources.
TEST (FindResource, TakesTheModuleFolderFirstThenTheResourcesAboveIt)
{
    const velmora::test::TempFolder temp;
    const auto module = temp.path() / "Contents" / "x86_64-linux";
    const auto resources = temp.path() / "Contents" / "Resources";
    fs::create_directories (module);
    writeFile (module / "both.txt");
    writeFile (resources / "both.txt");
    writeFile (resources / "above.txt");
    // A folder of this name stands in both places, so a lookup that only asked whether the path
    // exists would return one of them instead of an empty path.
    fs::create_directories (module / "folder.txt");
    fs::create_directories (resources / "folder.txt");

    struct Case { const char* name; const char* file; fs::path expected; };
    const Case cases[] = {
        { "beside the module wins", "both.txt", module / "both.txt" },
        { "only in Resources", "above.txt", resources / "above.txt" },
        { "a folder of that name is no document", "folder.txt", {} },
        { "nowhere", "missing.txt", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::findResource (c.file, module), c.expected) << c.name;

    const auto candidates = vm_app::resourceCandidates (module, "x.txt");
    EXPECT_EQ (candidates[0], module / "x.txt");
    EXPECT_EQ (candidates[1], resources / "x.txt");
}

TEST (FindResource, WithoutAFolderLooksBesideTheRunningProgram)
{
    // On Linux /proc/self/exe links to the running program, and canonical follows that link.
    EXPECT_EQ (vm_app::moduleFolder(), fs::canonical ("/proc/self/exe").parent_path());
}

} // namespace
