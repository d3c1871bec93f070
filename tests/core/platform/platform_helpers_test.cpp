/*
 * Checks three small platform helpers on Linux: reading the environment, the two path forms, and
 * counting physical cores. The environment tests set real variables of this process and read them
 * back through get_env. The core count depends on the machine, so it is only held between bounds.
 */
#include "core/platform/cpu_cores.h"
#include "core/platform/environment.h"
#include "core/platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace
{

TEST (Environment, AnEmptyOrMissingVariableGivesNothing)
{
    ::setenv ("VELMORA_TEST_EMPTY", "", 1);
    ::unsetenv ("VELMORA_TEST_UNSET");
    ::setenv ("VELMORA_TEST_SET", "/data/caf\xC3\xA9", 1);

    EXPECT_EQ (velmora::get_env ("VELMORA_TEST_EMPTY"), std::nullopt);
    EXPECT_EQ (velmora::get_env ("VELMORA_TEST_UNSET"), std::nullopt);
    EXPECT_EQ (velmora::get_env ("VELMORA_TEST_SET"), std::optional<std::string> ("/data/caf\xC3\xA9"));
}

TEST (Environment, TextThatIsNotUtf8IsRefused)
{
    ::setenv ("VELMORA_TEST_BAD", "caf\xE9", 1);
    // A lone E9 opens a three-byte UTF-8 sequence that never continues.
    EXPECT_THROW ((void) velmora::get_env ("VELMORA_TEST_BAD"), std::system_error);
    // The name is checked too: this variable is not set, so an unchecked lookup would give nothing
    // instead of throwing.
    EXPECT_THROW ((void) velmora::get_env ("VELMORA_\xFF"), std::system_error);
}

TEST (Paths, LongAndDisplayFormsLeaveLinuxPathsUnchanged)
{
    const std::filesystem::path cases[] = {
        "song.wav",
        "/music/./album/../album/song.wav",
        "relative/../dir/",
        std::filesystem::path ("/") / std::string (300, 'n') / "file",
    };
    for (const auto& path : cases)
    {
        // Comparing native() checks the exact text, dots and trailing slash included.
        EXPECT_EQ (velmora::long_path (path, 0).native(), path.native());
        EXPECT_EQ (velmora::long_path (path, 30).native(), path.native());
        EXPECT_EQ (velmora::display_path (path).native(), path.native());
    }
}

TEST (PhysicalCores, AreCountedFromTheProcessorTopology)
{
    if (! std::filesystem::exists ("/sys/devices/system/cpu/cpu0/topology/core_id"))
        GTEST_SKIP() << "this system shows no processor topology";
    const int cores = velmora::physical_core_count();
    EXPECT_GE (cores, 1);
    // hardware_concurrency may give 0 for "not known", which is no upper bound.
    if (const unsigned logical = std::thread::hardware_concurrency(); logical > 0)
    {
        EXPECT_LE (static_cast<unsigned> (cores), logical);
    }
}

} // namespace
