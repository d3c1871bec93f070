/*
 * Gathers version texts and analysis identifiers from the core library, the build's macros and
 * JUCE into one record, which buildInfo makes on its first call. The text functions read that
 * record, while siteUrl returns its macro directly.
 */
#include "app/build/BuildInfo.h"

#include "app/build/build_commit.h"

#include "core/analysis/analysis_folder.h"
#include "core/document/migration.h"
#include "core/lanes/lane_params.h"
#include "core/params/decoder_params.h"
#include "core/song/open_options.h"
#include "core/version/version.h"

#include <juce_core/juce_core.h>

namespace vm_app
{

namespace
{

/** The features' version as the analysis key carries it: "<frontend>-<features>-<model>". */
std::string featuresVersion()
{
    // The middle part is cut out by the frontend's length, so a "-" inside the frontend's version
    // does no harm, but one inside the features' version would end it early. With frontend "ab"
    // and key "ab-cd-ef", start is 3, the next "-" is at 5 and "cd" is returned.
    const auto key = velmora::analysis_key ("", 3);
    const auto start = velmora::frontend_version (3).size() + 1;
    return key.substr (start, key.find ('-', start) - start);
}

BuildInfo makeBuildInfo()
{
    BuildInfo info;
    info.version = std::string (velmora::program_version());
    info.maker = VELMORA_MAKER;
    info.commit = VELMORA_COMMIT;
    info.engineVersion = std::string (velmora::library_version());
    // The argument is the number of views: 3 for the normal analysis, 1 for the fast one. The
    // decoder and frontend of a pair must be asked for with the same number.
    info.decoderParams = velmora::params_id_for_views (3);
    info.hitsParams = velmora::LaneParams {}.paramsId;
    info.frontend = velmora::frontend_version (3);
    info.decoderParamsFast = velmora::params_id_for_views (1);
    info.frontendFast = velmora::frontend_version (1);
    info.features = featuresVersion();
    info.mapVersion = static_cast<int> (velmora::beat_map_schema_version);
    info.frameworkVersion = std::to_string (JUCE_MAJOR_VERSION) + "." + std::to_string (JUCE_MINOR_VERSION) + "."
                            + std::to_string (JUCE_BUILDNUMBER);
    // The helper loads exactly this version of ONNX Runtime and refuses any other.
    info.runtimeVersion = "1.30.0";
    return info;
}

} // namespace

const BuildInfo& buildInfo()
{
    static const BuildInfo info = makeBuildInfo();
    return info;
}

std::string appVersionText()
{
    const auto& info = buildInfo();
    return "Velmora " + info.version + " (" + info.commit + ")";
}

std::string versionLine()
{
    return appVersionText();
}

std::string siteUrl()
{
    return VELMORA_SITE_URL;
}

} // namespace vm_app
