#pragma once

// The files of a result folder: each written as a new file and listed in its manifest's "files"
// object with its size and SHA-256, so that a reader can tell a complete folder from a broken one.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vm_worker
{

/** The helper's version text: the core library's version followed by "+cpp". */
[[nodiscard]] std::string worker_version();

/** The model id: the first 8 characters of a SHA-256 text (all of it when shorter). */
[[nodiscard]] std::string model_id (std::string_view sha256);

/** Writes the bytes as the new file folder / name and appends the entry name: {"size": <bytes>,
    "sha256": <64 hex digits>} to `files`.
    @throws velmora::FileError "<P> is already there." or another sentence of the new-file
            writer; `files` is then unchanged. */
void write_result_file (const std::filesystem::path& folder, const std::string& name,
                        std::span<const unsigned char> bytes, nlohmann::ordered_json& files);

/** Writes the manifest as folder / "manifest.json": indented by 2, non-ASCII characters as they
    are, no line feed after the closing brace, whole through a temporary file.
    @throws velmora::FileError when it cannot be written. */
void write_manifest (const std::filesystem::path& folder, const nlohmann::ordered_json& manifest);

} // namespace vm_worker
