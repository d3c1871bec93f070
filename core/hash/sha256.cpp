#include "core/hash/sha256.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>

namespace velmora
{

namespace
{

constexpr std::array<std::uint32_t, 64> round_constants {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u,
};

constexpr std::array<std::uint32_t, 8> initial_hash {
    0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au, 0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u,
};

constexpr std::size_t block_size = 64;
constexpr std::size_t file_piece_size = 1 << 20;

constexpr std::uint32_t rotr (std::uint32_t x, int n) noexcept
{
    return (x >> n) | (x << (32 - n));
}

} // namespace

Sha256::Sha256() noexcept : hash (initial_hash) {}

void Sha256::compress (const std::uint8_t* data) noexcept
{
    std::array<std::uint32_t, 64> w {};
    for (std::size_t t = 0; t < 16; ++t)
        w[t] = (std::uint32_t (data[4 * t]) << 24) | (std::uint32_t (data[4 * t + 1]) << 16)
             | (std::uint32_t (data[4 * t + 2]) << 8) | std::uint32_t (data[4 * t + 3]);

    for (std::size_t t = 16; t < 64; ++t)
    {
        const auto s0 = rotr (w[t - 15], 7) ^ rotr (w[t - 15], 18) ^ (w[t - 15] >> 3);
        const auto s1 = rotr (w[t - 2], 17) ^ rotr (w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }

    auto a = hash[0], b = hash[1], c = hash[2], d = hash[3];
    auto e = hash[4], f = hash[5], g = hash[6], h = hash[7];

    for (std::size_t t = 0; t < 64; ++t)
    {
        const auto big_sigma1 = rotr (e, 6) ^ rotr (e, 11) ^ rotr (e, 25);
        const auto choose = (e & f) ^ (~e & g);
        const auto t1 = h + big_sigma1 + choose + round_constants[t] + w[t];
        const auto big_sigma0 = rotr (a, 2) ^ rotr (a, 13) ^ rotr (a, 22);
        const auto majority = (a & b) ^ (a & c) ^ (b & c);
        const auto t2 = big_sigma0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }

    hash[0] += a;
    hash[1] += b;
    hash[2] += c;
    hash[3] += d;
    hash[4] += e;
    hash[5] += f;
    hash[6] += g;
    hash[7] += h;
}

void Sha256::update (const void* data, std::size_t count) noexcept
{
    if (count == 0)
        return;

    auto bytes = static_cast<const std::uint8_t*> (data);
    length += count;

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

    for (; count >= block_size; bytes += block_size, count -= block_size)
        compress (bytes);

    if (count > 0)
        std::memcpy (block.data(), bytes, count);
    filled = count;
}

std::string Sha256::hex_digest()
{
    const std::uint64_t bit_count = length * 8;

    const std::uint8_t marker = 0x80;
    update (&marker, 1);

    const std::uint8_t zero = 0;
    while (filled != 56)
        update (&zero, 1);

    std::array<std::uint8_t, 8> count_bytes {};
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

std::optional<std::string> sha256_file (const std::filesystem::path& path, const std::atomic<bool>* cancel)
{
    // Paths need no long form on Linux, so the path is opened as given.
    std::ifstream stream (path, std::ios::in | std::ios::binary);
    if (! stream.is_open())
        return std::nullopt;

    struct AlignedDelete
    {
        void operator() (char* p) const noexcept { ::operator delete[] (p, std::align_val_t (32)); }
    };
    const std::unique_ptr<char[], AlignedDelete> buffer (
        static_cast<char*> (::operator new[] (file_piece_size, std::align_val_t (32), std::nothrow)));
    if (buffer == nullptr)
        return std::nullopt;

    Sha256 state;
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
