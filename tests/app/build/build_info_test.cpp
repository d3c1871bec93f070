#include "app/build/BuildInfo.h"

#include "core/version/version.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{

TEST (BuildInfo, NamesTheVersionAndTheSourceRevision)
{
    const auto& info = vm_app::buildInfo();
    EXPECT_EQ (&info, &vm_app::buildInfo()) << "one record for the program's life";
    EXPECT_FALSE (info.version.empty());
    EXPECT_EQ (info.engineVersion, velmora::library_version());
    EXPECT_TRUE (std::regex_match (info.commit, std::regex ("[0-9a-f]{12}|unknown"))) << info.commit;
    EXPECT_EQ (vm_app::versionLine(), "Velmora " + info.version + " (" + info.commit + ")");
}

} // namespace
