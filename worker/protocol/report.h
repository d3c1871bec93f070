#pragma once

// What one analysis gives back: the run command turns it into the done event, and the cache
// fills in what it finds.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vm_worker
{

/** The vocals part of a result, present when the request asked for vocals. */
struct VocalsResult
{
    std::optional<std::filesystem::path> cacheDir;    // the folder holding singing.npy, when there is one
    bool published = false;                           // that folder is at its place in the cache
    bool fromCache = false;                           // it was already there
    std::string key;                                  // the vocals key, "cvo1-" and 8 hex digits
    std::string modelSha256;                          // SHA-256 of the singing model file
    std::string missing;                              // why no vocals were found; empty when none went wrong
};

/** The result of one analysis. */
struct Report
{
    std::filesystem::path cacheDir;                   // the folder holding the features result, display form
    bool published = false;                           // it is at its place in the cache
    bool fromCache = false;                           // it was already there and nothing was computed
    std::string fileSha;                              // SHA-256 of the audio file's bytes
    std::string pcmSha;                               // SHA-256 of the decoded audio
    std::string analysisKey;
    std::uint32_t views = 3;
    std::uint64_t viewsAtOnce = 0;                    // 0 when the model did not run
    std::map<std::string, double> seconds;            // stage timings in seconds, sorted by name
    std::vector<std::string> warnings;                // in the order they arose
    std::optional<VocalsResult> vocals;
};

} // namespace vm_worker
