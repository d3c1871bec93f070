#pragma once

#include <filesystem>

namespace velmora
{

/** Whether two paths name the same file: no when either is empty; yes when their
    lexically normal forms are the same text; otherwise yes only when both exist and the
    file system says they are one file (links and hard links followed). Letter case is
    kept, as Linux file systems tell Song.wav from song.wav. Never throws for a path
    that cannot be inspected; that answer is no. */
[[nodiscard]] bool same_file_path (const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace velmora
