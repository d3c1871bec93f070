/*
 * Applies the SHA-256 compression function to whole 64-byte blocks, in portable C++ or with the
 * x86 SHA instructions. The choice is made at run time from what the processor reports. Both ways
 * read and leave the eight state words in the same order, a to h, so they can be mixed between
 * calls on one state. Padding and partial blocks are the caller's work, and a count of 0 leaves
 * the state unchanged.
 */
#include "core/hash/sha256_blocks.h"

#include <array>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELMORA_SHA256_X86 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define VELMORA_SHA256_X86 0
#endif

namespace velmora
{

namespace
{

// The alignment is needed by the aligned vector load in blocks_sha_instructions, which takes four
// constants at a time.
alignas (16) constexpr std::array<std::uint32_t, 64> round_constants {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u,
};

constexpr std::size_t block_size = 64;

// n must lie from 1 to 31, since 0 would shift by the full width of 32, which is undefined. rotr
// (1, 7) gives 0x02000000.
constexpr std::uint32_t rotr (std::uint32_t x, int n) noexcept
{
    return (x >> n) | (x << (32 - n));
}

void compress_portable (std::uint32_t* hash, const std::uint8_t* data) noexcept
{
    // Words are put together byte by byte, so data needs no alignment and the host's byte order
    // does not matter: 01 02 03 04 becomes 0x01020304.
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

    // The rounds work on copies, because the incoming state is added back at the end.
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
        // The order matters: each variable takes its neighbour's old value before that is
        // overwritten. In particular, e must read d before d becomes c.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }

    // Adding the old state chains this block to the ones before it. Unsigned addition wraps modulo
    // 2^32, as the algorithm demands.
    hash[0] += a;
    hash[1] += b;
    hash[2] += c;
    hash[3] += d;
    hash[4] += e;
    hash[5] += f;
    hash[6] += g;
    hash[7] += h;
}

#if VELMORA_SHA256_X86

// The round instruction keeps the state as two halves, {a, b, e, f} and {c, d, g, h}, with
// a and c in the top lane; each call does two rounds and the halves trade places, since after
// two rounds the old a, b, e, f are the new c, d, g, h.
__attribute__ ((target ("sha,sse4.1"))) void blocks_sha_instructions (std::uint32_t* hash,
                                                                        const std::uint8_t* data,
                                                                        std::size_t count) noexcept
{
    // Message words are big-endian; this reverses the bytes of each 32-bit lane.
    const __m128i byte_swap = _mm_set_epi8 (12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);

    // _mm_set_epi32 names the top lane first, so a and c land in lane 3, as the round instruction
    // expects.
    __m128i abef = _mm_set_epi32 (int (hash[0]), int (hash[1]), int (hash[4]), int (hash[5]));
    __m128i cdgh = _mm_set_epi32 (int (hash[2]), int (hash[3]), int (hash[6]), int (hash[7]));

    for (; count > 0; --count, data += block_size)
    {
        const __m128i abef_before = abef;
        const __m128i cdgh_before = cdgh;

        // Four message words per vector, the earliest in lane 0; a ring of the last sixteen.
        __m128i w[4];
#pragma GCC unroll 16
        for (std::size_t group = 0; group < 16; ++group)
        {
            // From group 4 on, this slot still holds the four words from sixteen back, which are
            // the oldest input of the recurrence. Group 5 reuses w[1], written by group 1, and
            // overwrites it with the new words.
            auto& current = w[group % 4];
            if (group < 4)
            {
                current = _mm_shuffle_epi8 (
                    _mm_loadu_si128 (reinterpret_cast<const __m128i*> (data + 16 * group)), byte_swap);
            }
            else
            {
                // w[t] = w[t-16] + s0(w[t-15]) + w[t-7] + s1(w[t-2]), four at a time.
                const __m128i back4 = w[(group + 3) % 4];   // w[t-4 .. t-1]
                const __m128i back8 = w[(group + 2) % 4];   // w[t-8 .. t-5]
                const __m128i back12 = w[(group + 1) % 4];  // w[t-12 .. t-9]
                // Joins the upper three words of back8 with the lowest of back4, giving w[t-7 ..
                // t-4].
                const __m128i back7 = _mm_alignr_epi8 (back4, back8, 4);
                // msg1 adds the s0 terms to the oldest words. msg2 adds the s1 terms and itself
                // deals with the upper two words, which depend on the lower two being computed
                // here.
                current = _mm_sha256msg2_epu32 (
                    _mm_add_epi32 (_mm_sha256msg1_epu32 (current, back12), back7), back4);
            }

            const __m128i wk = _mm_add_epi32 (
                current, _mm_load_si128 (reinterpret_cast<const __m128i*> (round_constants.data() + 4 * group)));
            // Each call uses only the two low lanes of wk, so the shuffle brings the upper two
            // down for the second call. After the first call the variable cdgh holds the new a, b,
            // e, f; after the second the names fit again, ready for the next group.
            cdgh = _mm_sha256rnds2_epu32 (cdgh, abef, wk);
            abef = _mm_sha256rnds2_epu32 (abef, cdgh, _mm_shuffle_epi32 (wk, 0x0e));
        }

        abef = _mm_add_epi32 (abef, abef_before);
        cdgh = _mm_add_epi32 (cdgh, cdgh_before);
    }

    alignas (16) std::array<std::uint32_t, 4> lanes {};
    // The store puts lane 0 first, so the words come out in reverse: lanes[3] is a and lanes[0] is
    // f.
    _mm_store_si128 (reinterpret_cast<__m128i*> (lanes.data()), abef);
    hash[0] = lanes[3];
    hash[1] = lanes[2];
    hash[4] = lanes[1];
    hash[5] = lanes[0];
    _mm_store_si128 (reinterpret_cast<__m128i*> (lanes.data()), cdgh);
    hash[2] = lanes[3];
    hash[3] = lanes[2];
    hash[6] = lanes[1];
    hash[7] = lanes[0];
}

#endif

} // namespace

void sha256_blocks_portable (std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept
{
    for (; count > 0; --count, data += block_size)
        compress_portable (state, data);
}

bool sha256_blocks_accelerated_available() noexcept
{
#if VELMORA_SHA256_X86
    // Asked of CPUID itself: clang 14's __builtin_cpu_supports does not know "sha".
    static const bool available = [] {
        // SSE4.1 is asked for as well because the block function is compiled for both features.
        // The static makes the query run once, with initialisation that is thread-safe, and later
        // calls read the stored answer.
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (! __get_cpuid (1, &a, &b, &c, &d) || (c & bit_SSE4_1) == 0)
            return false;
        return __get_cpuid_count (7, 0, &a, &b, &c, &d) != 0 && (b & bit_SHA) != 0;
    }();
    return available;
#else
    return false;
#endif
}

void sha256_blocks_accelerated (std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept
{
#if VELMORA_SHA256_X86
    // Call this only after sha256_blocks_accelerated_available has returned true: a processor
    // without these instructions cannot execute them, and nothing here tests for that. In builds
    // for other targets the portable code runs instead, with the same result.
    blocks_sha_instructions (state, data, count);
#else
    sha256_blocks_portable (state, data, count);
#endif
}

void sha256_blocks (std::uint32_t* state, const std::uint8_t* data, std::size_t count) noexcept
{
    if (sha256_blocks_accelerated_available())
        sha256_blocks_accelerated (state, data, count);
    else
        sha256_blocks_portable (state, data, count);
}

} // namespace velmora
