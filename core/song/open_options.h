#pragma once

// What an open asks for, and how a song job reports how far it has come.

#include "core/version/version.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace velmora
{

/** What every open of one analysis client asks for. The processor fills one set; each job
    works on its own copy. */
struct OpenOptions
{
    std::filesystem::path helperPath;   ///< the helper program vm-worker
    std::filesystem::path cacheRoot;    ///< root folder of the analysis cache
    std::filesystem::path modelsFolder; ///< empty: the helper's own choice
    std::string model = "full";         ///< beat model word handed to the helper
    std::int32_t threads = 0;           ///< helper threads; 0 leaves the choice to the helper client
    std::string appVersion = std::string (program_version()); ///< written into a new map
    /** The song view's "Shown by" row: "Velmora <version> (<build commit>)"; the processor,
        which knows the build, sets the full text. Empty: no row. */
    std::string shownBy = "Velmora " + std::string (program_version());
    bool keepAudio = true;          ///< false: drop the decoded audio once the waveform is drawn
    bool useBesideMap = false;      ///< an opened audio file first tries the beat map beside it
    bool checkOtherVersion = false; ///< look for another version of the map beside the audio
    bool detectSections = true;     ///< detect sections during an analysis
    bool findVocals = false;        ///< ask the helper for the singing analysis
    std::int32_t views = 3;         ///< time-stretched views of the beat analysis: 1 or 3
};

/** Progress of a song job: the stage's text (UTF-8) and a whole percent, -1 when the stage has
    no percentage. The job's own stages always pass -1. Called on the job thread. */
using ProgressFn = std::function<void (const std::string& stage, int percent)>;

} // namespace velmora
