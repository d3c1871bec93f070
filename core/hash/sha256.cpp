/*
 * Feeds bytes of any amount through SHA-256 and writes the result as hexadecimal text. Whole
 * blocks go straight to sha256_blocks, while a remainder waits in the state until later bytes
 * complete it. The final padding takes the same route as message bytes, and the free functions
 * each run one fresh state from start to digest.
 */
#include "core/hash/sha256.h"

#include "core/hash/sha256_blocks.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>

namespace velmora
{

namespace
{

constexpr std::array<std::uint32_t, 8> initial_hash {
    0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au, 0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u,
};

constexpr std::size_t block_size = 64;
constexpr std::size_t file_piece_size = 1 << 20;

} // namespace

Sha256::Sha256() noexcept : hash (initial_hash) {}

void Sha256::compress (const std::uint8_t* data) noexcept
{
    sha256_blocks (hash.data(), data, 1);
}

void Sha256::update (const void* data, std::size_t count) noexcept
{
    if (count == 0)
        return;

    auto bytes = static_cast<const std::uint8_t*> (data);
    length += count;

    // Pending bytes come earlier in the message, so they must be completed and compressed first.
    // With 60 pending and 100 new bytes, 4 complete the block, 64 are compressed directly and 32
    // are kept.
    if (filled > 0)
    {
        const auto taken = std::min (count, block_size - filled);
        std::memcpy (block.data() + filled, bytes, taken);
        filled += taken;
        bytes += taken;
        count -= taken;

        if (filled < block_size)
            return;

        compress (block.data());
        filled = 0;
    }

    // All whole blocks in one call, so the state stays in registers across them.
    const auto whole = count / block_size;
    sha256_blocks (hash.data(), bytes, whole);
    bytes += whole * block_size;
    count -= whole * block_size;

    if (count > 0)
        std::memcpy (block.data(), bytes, count);
    filled = count;
}

std::string Sha256::hex_digest()
{
    // Taken before the padding, because update adds the padding bytes to length as well.
    const std::uint64_t bit_count = length * 8;

    const std::uint8_t marker = 0x80;
    update (&marker, 1);

    const std::uint8_t zero = 0;
    // Stops with 8 bytes free for the bit count. A 3-byte message gets 52 zeros; a 60-byte one has
    // 61 bytes pending after the marker, so 3 zeros finish that block and 56 more go into a
    // second.
    while (filled != 56)
        update (&zero, 1);

    std::array<std::uint8_t, 8> count_bytes {};
    // Most significant byte first, as SHA-256 requires. These 8 bytes fill the block, so the
    // update below compresses it and leaves the hash final.
    for (std::size_t i = 0; i < 8; ++i)
        count_bytes[i] = std::uint8_t (bit_count >> (56 - 8 * i));
    update (count_bytes.data(), count_bytes.size());

    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve (64);
    for (const auto word : hash)
        for (int shift = 28; shift >= 0; shift -= 4)
            text.push_back (digits[(word >> shift) & 0xfu]);
    return text;
}

std::string sha256_hex (const void* data, std::size_t count)
{
    Sha256 state;
    state.update (data, count);
    return state.hex_digest();
}

std::string sha256_hex (std::span<const unsigned char> bytes)
{
    return sha256_hex (bytes.data(), bytes.size());
}

std::string sha256_hex (std::string_view bytes)
{
    return sha256_hex (bytes.data(), bytes.size());
}

bool is_sha256_hex (std::string_view text) noexcept
{
    return text.size() == 64
        && std::all_of (text.begin(), text.end(), [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<std::string> sha256_file (const std::filesystem::path& path, const std::atomic<bool>* cancel)
{
    // Paths need no long form on Linux, so the path is opened as given.
    std::ifstream stream (path, std::ios::in | std::ios::binary);
    if (! stream.is_open())
        return std::nullopt;

    struct AlignedDelete
    {
        // Memory from the aligned operator new[] must be released by the delete with the same
        // alignment, which the default deleter would not call.
        void operator() (char* p) const noexcept { ::operator delete[] (p, std::align_val_t (32)); }
    };
    const std::unique_ptr<char[], AlignedDelete> buffer (
        static_cast<char*> (::operator new[] (file_piece_size, std::align_val_t (32), std::nothrow)));
    if (buffer == nullptr)
        return std::nullopt;

    Sha256 state;
    // An empty file still passes through once: the read gives 0 bytes, update ignores them and the
    // digest is that of an empty message.
    while (stream.good())
    {
        if (cancel != nullptr && cancel->load())
            return std::nullopt;

        stream.read (buffer.get(), std::streamsize (file_piece_size));
        state.update (buffer.get(), std::size_t (stream.gcount()));
    }

    // A short last piece sets eof and fail; only bad marks a real read error.
    if (stream.bad())
        return std::nullopt;
    return state.hex_digest();
}

} // namespace velmora
