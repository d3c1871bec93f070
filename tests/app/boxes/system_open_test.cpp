// Handing a target to the desktop's opener: xdg-open from PATH, given the target as it is, and
// started so that nothing of this process waits for it.

#include "app/boxes/SystemOpen.h"
#include "app/build/Resources.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

/** A stand-in xdg-open in a folder of its own: it writes its parent's process id and its
    argument into "report" beside itself (through a .tmp, so a report that is there is whole). */
class StandInOpener
{
public:
    StandInOpener()
    {
        const auto script = folder.path() / "xdg-open";
        const auto report = (folder.path() / "report").string();
        std::ofstream (script) << "#!/bin/sh\n{ echo \"$PPID\"; printf '%s' \"$1\"; } > '" << report << ".tmp'\n"
                               << "/bin/mv '" << report << ".tmp' '" << report << "'\n";
        fs::permissions (script, fs::perms::owner_all);
    }

    [[nodiscard]] std::string folderText() const { return folder.path().string(); }

    /** The report once it is there; empty when none came within 30 s. */
    [[nodiscard]] std::string report() const
    {
        const auto path = folder.path() / "report";
        for (int i = 0; i < 600 && ! fs::exists (path); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        std::ifstream in (path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    velmora::test::TempFolder folder;
};

TEST (SystemOpen, TheOpenerGetsTheTargetAsItIsAndIsNoChildOfThisProcess)
{
    const StandInOpener opener;
    const velmora::test::ScopedEnv path ("PATH", opener.folderText().c_str());
    const std::string target = "/tmp/a folder/with \"quotes\" and $(word).txt";
    ASSERT_TRUE (vm_app::openWithSystem (target));

    std::istringstream report (opener.report());
    std::string parent;
    std::getline (report, parent);
    std::string argument;
    std::getline (report, argument);
    ASSERT_FALSE (parent.empty()) << "the opener did not run";
    // Only a parent can wait for a program; one that is not ours is adopted by the system.
    EXPECT_NE (parent, std::to_string (::getpid()));
    EXPECT_EQ (argument, target);
}

TEST (SystemOpen, NoOpenerOnThePathOrNoTargetStartsNothing)
{
    const velmora::test::TempFolder empty;
    {
        const velmora::test::ScopedEnv path ("PATH", empty.path().string().c_str());
        EXPECT_FALSE (vm_app::openWithSystem ("/tmp/x.txt"));
    }
    const StandInOpener opener;
    const velmora::test::ScopedEnv path ("PATH", opener.folderText().c_str());
    EXPECT_FALSE (vm_app::openWithSystem (""));
}

TEST (SystemOpen, AnAboutFileIsOpenedOrSaysWhetherItWasThere)
{
    // The test program itself is a file beside the program.
    const auto besideUs = vm_app::moduleFolder();
    std::string present;
    for (const auto& entry : fs::directory_iterator (besideUs))
        if (entry.is_regular_file() && entry.path().filename().string().starts_with ("test_app_boxes"))
            present = entry.path().filename().string();
    ASSERT_FALSE (present.empty());

    const StandInOpener opener;
    const velmora::test::TempFolder empty;
    struct Case { const char* name; std::string file; std::string path; vm_app::FileOpening answer; };
    const Case cases[] = {
        { "opened", present, opener.folderText(), vm_app::FileOpening::opened },
        { "not there", "no-such-document.txt", opener.folderText(), vm_app::FileOpening::notFound },
        { "no opener", present, empty.path().string(), vm_app::FileOpening::notStarted },
    };
    for (const auto& c : cases)
    {
        const velmora::test::ScopedEnv path ("PATH", c.path.c_str());
        EXPECT_EQ (vm_app::openAboutFile (c.file), c.answer) << c.name;
    }
    std::istringstream report (opener.report());
    std::string line;
    std::getline (report, line);
    std::getline (report, line);
    EXPECT_EQ (fs::path (line), besideUs / present);
}

} // namespace
