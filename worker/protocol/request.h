#pragma once

// The request line of the "run" command: one JSON object naming the audio file, the cache or
// output folder and the analysis settings, checked member by member in a fixed order.

#include "core/hash/sha256.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vm_worker
{

/** A checked request. Paths are absolute; `cacheRoot` is empty exactly when `outDir` is set. */
struct Request
{
    std::string requestId;
    std::filesystem::path in;                         // the audio file
    std::filesystem::path cacheRoot;                  // the analysis cache, or empty with outDir
    std::string model;                                // "full", "small" or "dsp"
    std::int32_t threads = 0;                         // 0 = chosen automatically, else 1..1024
    bool lanes = true;
    std::optional<std::filesystem::path> outDir;      // write here instead of the cache
    std::optional<std::filesystem::path> modelDir;
    std::optional<std::string> fileSha;               // 64 lower-case hex digits when given
    bool vocals = false;
    std::int32_t views = 3;                           // 1 or 3
};

/** The request text as one JSON object, read by the library's strict parser (no comments,
    nothing but white space around the one value, invalid UTF-8 refused; a later duplicate key
    replaces the earlier value).
    @throws RequestError "The request is not one line of JSON." or
            "The request must be a JSON object.". */
[[nodiscard]] nlohmann::ordered_json parse_request_json (std::string_view text);

/** Whether the text is a SHA-256 as the helper writes one (velmora::is_sha256_hex). */
using velmora::is_sha256_hex;

/** The checked request. Members are checked in the order protocol, cmd, requestId, in, model,
    threads, lanes, modelDir, vocals, views, fileSha, then outDir when present, else cacheRoot;
    members not listed are ignored.
    @throws RequestError with the first failing member's sentence. */
[[nodiscard]] Request request_from_json (const nlohmann::ordered_json& object);

/** The member `key` of the object as a text that is not empty.
    @throws RequestError "\"<key>\" must be a text that is not empty." when it is missing, not a
            text, or empty. */
[[nodiscard]] std::string text_field (const nlohmann::ordered_json& object, std::string_view key);

/** The member `key` as an absolute path (one that begins at the root folder). A text holding a
    NUL character names no file and counts as not absolute.
    @throws RequestError as text_field does, or "\"<key>\" must be an absolute path.". */
[[nodiscard]] std::filesystem::path path_field (const nlohmann::ordered_json& object, std::string_view key);

} // namespace vm_worker
