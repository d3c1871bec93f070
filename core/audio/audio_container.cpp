#include "core/audio/audio_container.h"

#include <algorithm>
#include <cstring>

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

AudioContainer sniff_audio_container (std::span<const unsigned char> bytes) noexcept
{
    if (bytes.empty())
        return AudioContainer::empty;
    if (has_at (bytes, 0, "RIFF") || has_at (bytes, 0, "RIFX") || has_at (bytes, 0, "RF64") || has_at (bytes, 0, "FORM"))
        return AudioContainer::wav_or_aiff;
    if (bytes.size() >= 16 && std::memcmp (bytes.data(), wave64_identifier, 16) == 0)
        return AudioContainer::wav_or_aiff;

    const auto tag_length = id3v2_tag_length (bytes);
    if (has_at (bytes, 0, "fLaC") || (tag_length != 0 && has_at (bytes, tag_length, "fLaC")))
        return AudioContainer::flac;
    if (has_at (bytes, 0, "OggS"))
        return AudioContainer::ogg;
    if (has_at (bytes, 4, "ftyp"))
        return AudioContainer::mp4;

    const auto limit = std::min<std::uint64_t> (bytes.size(), tag_length + sync_search_bytes);
    for (auto p = tag_length; p + 1 < limit; ++p)
        if (bytes[p] == 0xFF && (bytes[p + 1] & 0xE0) == 0xE0)
            return AudioContainer::mpeg;
    return AudioContainer::unknown;
}

} // namespace velmora
