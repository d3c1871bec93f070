#pragma once

// Analysis folders written by the tests themselves: small .npy files and a manifest that lists
// them with their sizes, as the helper program publishes them.

#include "core/json/json.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace decoder_test
{

/** A version-1 .npy file of one dimension: the header padded with spaces to a multiple of 64
    bytes, then the little-endian values. */
[[nodiscard]] std::string npy_file (const std::string& descr, std::uint64_t count, const std::string& data);

/** .npy files of 32-bit floats, of half-precision bit patterns and of 64-bit floats. */
[[nodiscard]] std::string npy_f4 (const std::vector<float>& values);
[[nodiscard]] std::string npy_f2 (const std::vector<std::uint16_t>& bits);
[[nodiscard]] std::string npy_f8 (const std::vector<double>& values);

/** A folder <temp>/analysis-<random>/pcm-ab12/<key>, removed with everything in it at the end. */
class AnalysisFolder
{
public:
    AnalysisFolder();
    ~AnalysisFolder();
    AnalysisFolder (const AnalysisFolder&) = delete;
    AnalysisFolder& operator= (const AnalysisFolder&) = delete;

    static constexpr const char* key = "cfe2-cft5-0123abcd";

    /** Writes one file into the folder, replacing it. */
    void put (const std::string& name, const std::string& bytes) const;

    /** Writes manifest.json: the given members (an object), then "analysisKey" unless given,
        then "files" listing each named file with its size on disk. */
    void put_manifest (velmora::Json members, const std::vector<std::string>& listed) const;

    /** The four arrays (beat, downbeat and onset as 32-bit floats, onset_low as half precision)
        and a manifest listing them, with "views" 1. */
    void put_standard() const;

    std::filesystem::path root;
    std::filesystem::path folder;
};

/** The four array names in the folder's order. */
inline const std::vector<std::string> array_names { "beat_logits.npy", "downbeat_logits.npy", "onset.npy",
                                                    "onset_low.npy" };

} // namespace decoder_test
