#include "core/audio/audio_container.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace velmora
{

namespace
{
    bool has_at (std::span<const unsigned char> bytes, std::uint64_t offset, const char* tag) noexcept
    {
        const auto length = std::strlen (tag);
        return offset <= bytes.size() && bytes.size() - offset >= length
            && std::memcmp (bytes.data() + offset, tag, length) == 0;
    }

    // An MPEG sync that never shows up in the first MiB after the tag is not a song.
    constexpr std::uint64_t sync_search_bytes = 1048576;
} // namespace

std::uint64_t id3v2_tag_length (std::span<const unsigned char> bytes) noexcept
{
    if (bytes.size() < 10 || ! has_at (bytes, 0, "ID3"))
        return 0;
    std::uint64_t size = bytes[6];
    size = size * 128 | bytes[7];
    size = size * 128 | bytes[8];
    size = size * 128 | bytes[9];
    const bool has_footer = (bytes[5] & 0x10) != 0;
    return size + (has_footer ? 20 : 10);
}

AudioContainer sniff_audio_container (AudioBytes& source)
{
    if (source.size() == 0)
        return AudioContainer::empty;
    std::vector<unsigned char> scratch;
    // Every test but two looks at the first sixteen bytes; the FLAC mark after a tag and the
    // frame sync are looked for where the tag ends.
    const auto first = source.view (0, 16, scratch);
    std::array<unsigned char, 16> head {};
    std::copy (first.begin(), first.end(), head.begin());
    const std::span<const unsigned char> bytes (head.data(), first.size());
    if (has_at (bytes, 0, "RIFF") || has_at (bytes, 0, "RIFX") || has_at (bytes, 0, "RF64") || has_at (bytes, 0, "FORM"))
        return AudioContainer::wav_or_aiff;
    if (bytes.size() >= 16 && std::memcmp (bytes.data(), wave64_identifier, 16) == 0)
        return AudioContainer::wav_or_aiff;

    const auto tag_length = id3v2_tag_length (bytes);
    if (has_at (bytes, 0, "fLaC") || (tag_length != 0 && has_at (source.view (tag_length, 4, scratch), 0, "fLaC")))
        return AudioContainer::flac;
    if (has_at (bytes, 0, "OggS"))
        return AudioContainer::ogg;
    if (has_at (bytes, 4, "ftyp"))
        return AudioContainer::mp4;

    const auto limit = std::min<std::uint64_t> (source.size(), tag_length + sync_search_bytes);
    if (tag_length >= limit)
        return AudioContainer::unknown;
    const auto window = source.view (tag_length, static_cast<std::size_t> (limit - tag_length), scratch);
    for (std::size_t p = 0; p + 1 < window.size(); ++p)
        if (window[p] == 0xFF && (window[p + 1] & 0xE0) == 0xE0)
            return AudioContainer::mpeg;
    return AudioContainer::unknown;
}

AudioContainer sniff_audio_container (std::span<const unsigned char> bytes) noexcept
{
    // Memory is viewed in place, so nothing here allocates.
    MemoryBytes source (bytes);
    return sniff_audio_container (source);
}

} // namespace velmora
