#include "core/audio/data_chunk.h"

#include "core/audio/audio_container.h"

#include <cstring>
#include <vector>

namespace velmora
{

namespace
{
    /** How one container lays out its chunks. */
    struct ChunkLayout
    {
        std::size_t id_bytes = 4;
        std::size_t size_bytes = 4;
        bool big_endian = false;
        bool size_counts_header = false; ///< Wave64 counts the 24 header bytes in the size
        std::uint64_t alignment = 2;
        std::size_t first_chunk = 12;
        const unsigned char* sound_id = nullptr;
        bool sound_has_offset = false;   ///< AIFF's "SSND" starts with an offset and a block size
        bool sizes_in_ds64 = false;      ///< RF64 keeps its 64-bit sizes in a "ds64" chunk
    };

    constexpr unsigned char data_id[4] = { 'd', 'a', 't', 'a' };
    constexpr unsigned char ssnd_id[4] = { 'S', 'S', 'N', 'D' };
    // Wave64 names chunks by GUID; the data chunk's is "data" followed by these twelve bytes.
    constexpr unsigned char wave64_data_id[16] = { 'd', 'a', 't', 'a', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A };

    constexpr ChunkLayout riff_layout { .sound_id = data_id };
    constexpr ChunkLayout rf64_layout { .sound_id = data_id, .sizes_in_ds64 = true };
    constexpr ChunkLayout rifx_layout { .big_endian = true, .sound_id = data_id };
    constexpr ChunkLayout aiff_layout { .big_endian = true, .sound_id = ssnd_id, .sound_has_offset = true };
    constexpr ChunkLayout wave64_layout { .id_bytes = 16, .size_bytes = 8, .size_counts_header = true, .alignment = 8,
                                          .first_chunk = 40, .sound_id = wave64_data_id };

    constexpr std::uint64_t placeholder_size = 0xFFFFFFFF;

    /** The file's bytes, read a few at a time where a chunk header lies. */
    struct ChunkBytes
    {
        AudioBytes& source;
        std::vector<unsigned char> scratch {};

        std::uint64_t size() const noexcept { return source.size(); }

        std::uint64_t number_at (std::uint64_t at, std::size_t width, bool big_endian)
        {
            const auto bytes = source.view (at, width, scratch);
            std::uint64_t value = 0;
            for (std::size_t k = 0; k < bytes.size(); ++k)
                value |= static_cast<std::uint64_t> (bytes[k]) << (8 * (big_endian ? width - 1 - k : k));
            return value;
        }

        bool is_at (std::uint64_t at, const unsigned char* id, std::size_t length)
        {
            if (at > size() || size() - at < length)
                return false;
            const auto bytes = source.view (at, length, scratch);
            return bytes.size() == length && std::memcmp (bytes.data(), id, length) == 0;
        }

        bool is_at (std::uint64_t at, const char (&id)[5]) { return is_at (at, reinterpret_cast<const unsigned char*> (id), 4); }
    };

    std::optional<std::uint64_t> unless_placeholder (std::uint64_t size) noexcept
    {
        if (size == 0 || size == placeholder_size)
            return std::nullopt;
        return size;
    }

    /** Walks the chunks from the layout's first one to the sound data chunk; a placeholder size
        found there is put in `placeholder` when it is given. */
    std::optional<std::uint64_t> walk (ChunkBytes& bytes, const ChunkLayout& layout, std::optional<PlaceholderData>* placeholder = nullptr)
    {
        const std::size_t header = layout.id_bytes + layout.size_bytes;
        std::optional<std::uint64_t> ds64_data_bytes;
        std::uint64_t at = layout.first_chunk;
        while (at <= bytes.size() && bytes.size() - at >= header)
        {
            const std::uint64_t size_field = bytes.number_at (at + layout.id_bytes, layout.size_bytes, layout.big_endian);
            if (layout.size_counts_header && size_field < header)
                return std::nullopt;
            const std::uint64_t body_bytes = layout.size_counts_header ? size_field - header : size_field;
            const std::uint64_t body = at + header;

            if (bytes.is_at (at, layout.sound_id, layout.id_bytes))
            {
                if (layout.sizes_in_ds64 && size_field == placeholder_size)
                    return ds64_data_bytes;
                if (! unless_placeholder (size_field))
                {
                    if (placeholder != nullptr)
                        *placeholder = PlaceholderData { at + layout.id_bytes, body, size_field };
                    return std::nullopt;
                }
                if (! layout.sound_has_offset)
                    return body_bytes;
                // SSND begins with the offset of the first sample and a block size, 4 bytes each.
                if (bytes.size() - body < 4)
                    return std::nullopt;
                const std::uint64_t skipped = 8 + bytes.number_at (body, 4, true);
                return body_bytes > skipped ? std::optional<std::uint64_t> (body_bytes - skipped) : std::nullopt;
            }
            if (layout.sizes_in_ds64 && bytes.is_at (at, "ds64") && body_bytes >= 16 && bytes.size() - body >= 16)
                ds64_data_bytes = unless_placeholder (bytes.number_at (body + 8, 8, false));

            // A chunk that runs past the end of the bytes hides whatever follows it.
            if (body_bytes > bytes.size() - body)
                return std::nullopt;
            const std::uint64_t padding = (layout.alignment - body_bytes % layout.alignment) % layout.alignment;
            at = body + body_bytes + padding;
        }
        return std::nullopt;
    }
} // namespace

std::optional<PlaceholderData> placeholder_data_chunk (AudioBytes& source)
{
    ChunkBytes bytes { source };
    std::optional<PlaceholderData> placeholder;
    if (bytes.is_at (0, "RIFF"))
        (void) walk (bytes, riff_layout, &placeholder);
    else if (bytes.is_at (0, "RIFX"))
        (void) walk (bytes, rifx_layout, &placeholder);
    return placeholder;
}

std::optional<std::uint64_t> declared_data_bytes (AudioBytes& source)
{
    ChunkBytes bytes { source };
    if (bytes.is_at (0, "RIFF"))
        return walk (bytes, riff_layout);
    if (bytes.is_at (0, "RF64"))
        return walk (bytes, rf64_layout);
    if (bytes.is_at (0, "RIFX"))
        return walk (bytes, rifx_layout);
    if (bytes.is_at (0, "FORM"))
        return walk (bytes, aiff_layout);
    if (bytes.is_at (0, wave64_identifier, sizeof wave64_identifier))
        return walk (bytes, wave64_layout);
    return std::nullopt;
}

} // namespace velmora
