#include "core/audio/data_chunk.h"

#include "core/audio/audio_container.h"

#include <algorithm>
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
        bool placeholders = false;       ///< a data size may be a streaming writer's placeholder
    };

    constexpr unsigned char data_id[4] = { 'd', 'a', 't', 'a' };
    constexpr unsigned char ssnd_id[4] = { 'S', 'S', 'N', 'D' };
    // Wave64 names chunks by GUID; the data chunk's is "data" followed by these twelve bytes.
    constexpr unsigned char wave64_data_id[16] = { 'd', 'a', 't', 'a', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A };

    constexpr ChunkLayout riff_layout { .sound_id = data_id, .placeholders = true };
    constexpr ChunkLayout rf64_layout { .sound_id = data_id, .sizes_in_ds64 = true, .placeholders = true };
    constexpr ChunkLayout rifx_layout { .big_endian = true, .sound_id = data_id, .placeholders = true };
    constexpr ChunkLayout aiff_layout { .big_endian = true, .sound_id = ssnd_id, .sound_has_offset = true };
    constexpr ChunkLayout wave64_layout { .id_bytes = 16, .size_bytes = 8, .size_counts_header = true, .alignment = 8,
                                          .first_chunk = 40, .sound_id = wave64_data_id };

    constexpr std::uint64_t placeholder_size = 0xFFFFFFFF;

    // libsndfile keeps every chunk header it reads before the sound data in a header buffer of
    // 64 KiB and refuses a file whose headers outgrow it: no file it reads has more than 8184
    // chunks before its sound data, so the walk goes no further either.
    constexpr std::size_t most_chunks = 8192;

    // Chunk headers are read a block at a time: a file of many small chunks costs a read per
    // block, not two per chunk.
    constexpr std::size_t block_bytes = std::size_t { 1 } << 16;

    /** The file's bytes, read a block at a time where chunk headers lie. */
    struct ChunkBytes
    {
        AudioBytes& source;
        std::uint64_t reads = 0;
        std::vector<unsigned char> scratch {};
        std::span<const unsigned char> block {};
        std::uint64_t block_at = 0;

        std::uint64_t size() const noexcept { return source.size(); }

        /** The bytes [at, at + count), fewer where the file ends. */
        std::span<const unsigned char> bytes_at (std::uint64_t at, std::size_t count)
        {
            if (at >= size())
                return {};
            count = static_cast<std::size_t> (std::min<std::uint64_t> (count, size() - at));
            if (at < block_at || at + count > block_at + block.size())
            {
                ++reads;
                block_at = at;
                block = source.view (at, std::max (count, block_bytes), scratch);
            }
            return block.subspan (static_cast<std::size_t> (at - block_at), std::min (count, block.size()));
        }

        std::uint64_t number_at (std::uint64_t at, std::size_t width, bool big_endian)
        {
            const auto bytes = bytes_at (at, width);
            std::uint64_t value = 0;
            for (std::size_t k = 0; k < bytes.size(); ++k)
                value |= static_cast<std::uint64_t> (bytes[k]) << (8 * (big_endian ? width - 1 - k : k));
            return value;
        }

        bool is_at (std::uint64_t at, const unsigned char* id, std::size_t length)
        {
            const auto bytes = bytes_at (at, length);
            return bytes.size() == length && std::memcmp (bytes.data(), id, length) == 0;
        }

        bool is_at (std::uint64_t at, const char (&id)[5]) { return is_at (at, reinterpret_cast<const unsigned char*> (id), 4); }

        /** Whether the four bytes at `at` are a chunk name libsndfile walks past: printable
            characters. It stops at any other name (a run of zeros among them). */
        bool named_at (std::uint64_t at)
        {
            const auto bytes = bytes_at (at, 4);
            return bytes.size() == 4 && std::all_of (bytes.begin(), bytes.end(), [] (unsigned char c) { return c >= 0x20 && c < 0x7F; });
        }
    };

    std::optional<std::uint64_t> unless_placeholder (std::uint64_t size) noexcept
    {
        if (size == 0 || size == placeholder_size)
            return std::nullopt;
        return size;
    }

    /** Walks the chunks from the layout's first one to the sound data chunk. */
    DataChunk walk (ChunkBytes& bytes, const ChunkLayout& layout)
    {
        DataChunk found;
        const std::size_t header = layout.id_bytes + layout.size_bytes;
        std::optional<std::uint64_t> ds64_data_bytes;
        std::optional<std::uint64_t> ds64_size_at;
        std::uint64_t at = layout.first_chunk;
        for (std::size_t chunks = 0; chunks < most_chunks && at <= bytes.size() && bytes.size() - at >= header; ++chunks)
        {
            if (layout.id_bytes == 4 && ! bytes.named_at (at))
                return found;
            const std::uint64_t size_field = bytes.number_at (at + layout.id_bytes, layout.size_bytes, layout.big_endian);
            if (layout.size_counts_header && size_field < header)
                return found;
            const std::uint64_t body_bytes = layout.size_counts_header ? size_field - header : size_field;
            const std::uint64_t body = at + header;

            if (bytes.is_at (at, layout.sound_id, layout.id_bytes))
            {
                found.body_at = body;
                if (layout.sizes_in_ds64 && size_field == placeholder_size)
                {
                    found.declared_bytes = ds64_data_bytes;
                    if (! ds64_data_bytes && ds64_size_at)
                        found.placeholder = PlaceholderData { *ds64_size_at, 8, body, 0 };
                    return found;
                }
                if (layout.placeholders && ! unless_placeholder (size_field))
                {
                    if (! layout.sizes_in_ds64)
                        found.placeholder = PlaceholderData { at + layout.id_bytes, 4, body, size_field };
                    return found;
                }
                if (! layout.sound_has_offset)
                {
                    found.declared_bytes = body_bytes;
                    return found;
                }
                // SSND begins with the offset of the first sample and a block size, 4 bytes each.
                if (bytes.size() - body < 4)
                    return found;
                const std::uint64_t skipped = 8 + bytes.number_at (body, 4, true);
                if (body_bytes > skipped)
                    found.declared_bytes = body_bytes - skipped;
                return found;
            }
            if (layout.sizes_in_ds64 && bytes.is_at (at, "ds64") && body_bytes >= 16 && bytes.size() - body >= 16)
            {
                ds64_size_at = body + 8;
                ds64_data_bytes = unless_placeholder (bytes.number_at (body + 8, 8, false));
            }

            // A chunk that runs past the end of the bytes hides whatever follows it.
            if (body_bytes > bytes.size() - body)
                return found;
            const std::uint64_t padding = (layout.alignment - body_bytes % layout.alignment) % layout.alignment;
            at = body + body_bytes + padding;
        }
        return found;
    }
} // namespace

DataChunk find_data_chunk (AudioBytes& source)
{
    ChunkBytes bytes { source };
    DataChunk found;
    if (bytes.is_at (0, "RIFF"))
        found = walk (bytes, riff_layout);
    else if (bytes.is_at (0, "RF64"))
        found = walk (bytes, rf64_layout);
    else if (bytes.is_at (0, "RIFX"))
        found = walk (bytes, rifx_layout);
    else if (bytes.is_at (0, "FORM"))
        found = walk (bytes, aiff_layout);
    else if (bytes.is_at (0, wave64_identifier, sizeof wave64_identifier))
        found = walk (bytes, wave64_layout);
    found.reads = bytes.reads;
    return found;
}

} // namespace velmora
