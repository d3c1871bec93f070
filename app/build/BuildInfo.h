#pragma once

// What this build is, for the about facts and the analysis options.

#include <string>

namespace vm_app
{

struct BuildInfo
{
    std::string version;       ///< the program's version
    std::string commit;        ///< the source revision's short id, set by the build
    std::string engineVersion; ///< velmora::library_version
};

/** The one record, made on first use (safe from several threads) and kept to the end. */
[[nodiscard]] const BuildInfo& buildInfo();

/** "Velmora " + version + " (" + commit + ")". */
[[nodiscard]] std::string versionLine();

} // namespace vm_app
