#pragma once

// The index of audio files: index/<fileSha>.json says which decoded audio a file's bytes give,
// so that a file met before is found without decoding it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm_worker
{

/** The pcmSha that the index entry of `file_sha` names. Nothing, without a report, when the entry
    is missing or unreadable, is not a JSON object, has no "pcmSha" text, or that text is not 64
    lower-case hex digits (it becomes part of a path, so nothing else is trusted). Never throws. */
[[nodiscard]] std::optional<std::string> find_index_entry (const std::filesystem::path& cache_root,
                                                           std::string_view file_sha) noexcept;

/** Writes the index entry {"pcmSha":<pcm_sha>} (compact, no line feed) whole through a temporary
    file, creating the "index" folder with its parents first.
    @throws std::filesystem::filesystem_error when the folder cannot be made, velmora::FileError
            when the entry cannot be written. */
void write_index_entry (const std::filesystem::path& cache_root, std::string_view file_sha, std::string_view pcm_sha);

/** write_index_entry, with any failure appended to `warnings` as "The index entry of this file
    could not be written (<description>). The result is in place; the next run decodes the file
    again to find it." instead of thrown. */
void record_index_entry (const std::filesystem::path& cache_root, std::string_view file_sha,
                         std::string_view pcm_sha, std::vector<std::string>& warnings);

} // namespace vm_worker
