#pragma once

// Finding the sound bands of a map's song in the analysis cache, so that find similar by sound
// need not run the analysis helper again.

#include <filesystem>
#include <optional>

namespace velmora
{

struct BeatMap;

/** The cache folder of an analysis of the map's song that holds "mel_bands.npy", or nothing.
    The map's own view count is tried first (1 when its engine's frontendVer is that of one
    view, else 3), then the other; a folder counts when its manifest is usable with its key
    checked and lists the band file. The map's source pcmSha256 and engine modelSha256 name
    the folder, so each is used only when it is a digest (64 lower-case hexadecimal digits):
    any other text is taken as absent and could not lead outside the cache. Nothing without
    both, or with an empty cache root. Never throws for what it finds on disk. */
[[nodiscard]] std::optional<std::filesystem::path> find_cached_sound_bands (const BeatMap& map,
                                                                            const std::filesystem::path& cache_root);

} // namespace velmora
