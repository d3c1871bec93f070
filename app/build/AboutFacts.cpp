/*
 * Turns the build record into the label and text rows of the about box, in the order they are
 * listed. Only the third-party row carries a file name; the others leave it empty and so stay
 * plain.
 */
#include "app/build/AboutFacts.h"

#include "app/build/BuildInfo.h"

namespace vm_app
{

std::vector<AboutFact> aboutFacts()
{
    const auto& info = buildInfo();
    // A std::string is needed here, since the texts below join it to literals with +, which two
    // character pointers do not allow.
    const std::string notices = thirdPartyNoticesFile;
    return {
        { "Version", info.version, {} },
        { "Commit", info.commit, {} },
        { "Engine", "libvelmora " + info.engineVersion, {} },
        { "Beat and bar decoder", info.decoderParams + " (" + info.decoderParamsFast + " with Fast analysis)", {} },
        { "Hits", info.hitsParams, {} },
        { "Audio frontend",
          info.frontend + ", three passes (" + info.frontendFast + " with Fast analysis), features " + info.features,
          {} },
        { "Beat map format", "velmora.beatmap, version " + std::to_string (info.mapVersion), {} },
        { "Model runtime", "ONNX Runtime " + info.runtimeVersion + " (in the helper vm-worker)", {} },
        { "User interface", "JUCE " + info.frameworkVersion, {} },
        { "Copyright", "\xc2\xa9 " VELMORA_RIGHTS_YEAR " " + info.maker + ". All rights reserved.", {} },
        { "Third-party software",
          "Velmora contains software of others, each under its own licence. Click to read the notices (" + notices
              + ").",
          notices },
        // The helper links the system's shared libsoxr, which the user may swap for a build of
        // their own, as the LGPL allows.
        { "libsoxr",
          "The helper vm-worker resamples audio with libsoxr, under the GNU Lesser General Public License 2.1 or "
          "later. It uses the system's libsoxr.so.0, which you may replace with a build of your own; its licence "
          "and where to find its source are in the notices (" + notices + ").",
          {} },
    };
}

} // namespace vm_app
