#pragma once

#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora
{

/** The audio a map was made from. */
struct Source
{
    std::string path;                      ///< the audio file's path, UTF-8
    std::optional<std::string> fileSha256; ///< SHA-256 of the file's bytes, 64 lower-case hex digits
    std::optional<std::string> pcmSha256;  ///< SHA-256 of the decoded audio
    double durationSec = 0.0;              ///< length of the decoded audio; the track runs from 0 to this
    std::int64_t sampleRate = 0;           ///< Hz
    std::int64_t channels = 0;
    std::string decoder;                   ///< the decoder and its version
    std::int64_t decoderOffsetSamples = 0; ///< frames the decoding dropped at the start
    bool timingVerified = false;           ///< whether that offset is known rather than assumed
    double projectOffsetSec = 0.0;         ///< where the song's time 0 lies in a host project
    KeptMembers extras;                    ///< members the reader did not consume ("convertedFrom" ...)

    /** "path", "fileSha256", "pcmSha256" (null when absent), "durationSec", "sampleRate",
        "channels", "decoder", "decoderOffsetSamples", "timingVerified", "projectOffsetSec",
        then extras. */
    [[nodiscard]] Json to_json() const;
};

/** Reads the document's "source" (path "source"); every member required, kinds only judged.
    @throws SchemaError */
[[nodiscard]] Source source_from_json (Json value, std::string_view path);

/** Refuses texts or kept members that are not UTF-8 (a path from a file name that is not
    UTF-8, for one). @throws SchemaError */
void check_writable (const Source& source, std::string_view path);

} // namespace velmora
