#pragma once

// What this build is: its version, maker and source revision, and the identifiers of the
// analysis stages and formats it uses, for the about facts, the analysis options, the status
// output and the feedback message.

#include <string>

namespace vm_app
{

/** The build facts, made once and never changed. */
struct BuildInfo
{
    std::string version;           ///< the program's version, "1.3.1"
    std::string maker;             ///< the maker's legal name
    std::string commit;            ///< the source revision's short id (12 hex digits), set at each build
    std::string engineVersion;     ///< the core library's version text
    std::string decoderParams;     ///< the bar decoder's parameter set of a three-view analysis
    std::string hitsParams;        ///< the drum-hit lanes' parameter set
    std::string frontend;          ///< the analysis frontend of three views
    std::string decoderParamsFast; ///< the parameter set of the one-view (fast) analysis
    std::string frontendFast;      ///< the frontend of one view
    std::string features;          ///< the features' version
    int mapVersion = 0;            ///< the beat-map document's schema version
    std::string frameworkVersion;  ///< the user-interface framework's version, as built
    std::string runtimeVersion;    ///< the model runtime's version (in the helper vm-worker)
};

/** The one record, made on first use (safe from several threads at once) and kept to the end. */
[[nodiscard]] const BuildInfo& buildInfo();

/** "Velmora " + version + " (" + commit + ")". */
[[nodiscard]] std::string appVersionText();

/** The same text as appVersionText, under the name the status line and the song view use. */
[[nodiscard]] std::string versionLine();

/** The base address of the maker's website, a setting of the build (VELMORA_SITE_URL). */
[[nodiscard]] std::string siteUrl();

} // namespace vm_app
