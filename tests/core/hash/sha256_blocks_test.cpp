/*
 * Checks the SHA-256 block functions against the standard digests, against each other and against
 * the streaming Sha256 class. Messages go through digest_with, which pads them and hands all
 * blocks to one function in a single call; the random-run test instead feeds raw blocks to two
 * functions and compares their eight-word states. A block function updates the state in place and
 * takes a count of whole 64-byte blocks, so padding and the starting state are the caller's work.
 */
#include "core/hash/sha256_blocks.h"

#include "core/hash/sha256.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{

using BlockFunction = void (*) (std::uint32_t*, const std::uint8_t*, std::size_t) noexcept;

constexpr std::array<std::uint32_t, 8> initial_state {
    0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au, 0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u,
};

// A whole-message digest built on one block function alone, with its own padding, so a
// Sha256 result can be checked against a path that never touches the other block form.
std::string digest_with (BlockFunction blocks, const std::vector<std::uint8_t>& message)
{
    // The 0x80 byte comes first, then zeros up to 56 bytes past a block edge, which leaves exactly
    // eight for the length. A 3-byte message pads to 64 bytes, one block; a 56-byte one is already
    // at 57 after the 0x80, so it runs on to 120 and ends at 128, two blocks.
    auto padded = message;
    padded.push_back (0x80);
    while (padded.size() % 64 != 56)
        padded.push_back (0);
    // Counted from the unpadded message and widened before the multiplication; the loop below
    // writes it high byte first, as SHA-256 requires.
    const std::uint64_t bit_count = std::uint64_t (message.size()) * 8;
    for (int shift = 56; shift >= 0; shift -= 8)
        padded.push_back (std::uint8_t (bit_count >> shift));

    // A copy, because the block function overwrites the state it is given.
    auto state = initial_state;
    blocks (state.data(), padded.data(), padded.size() / 64);

    std::string text;
    for (const auto word : state)
    {
        // Eight digits and the terminating null; %08x keeps leading zeros, without which the text
        // could fall short of 64 characters.
        char hex[9];
        std::snprintf (hex, sizeof hex, "%08x", unsigned (word));
        text += hex;
    }
    return text;
}

std::vector<std::uint8_t> random_bytes (std::size_t count, std::uint32_t seed)
{
    std::mt19937 random (seed);
    std::vector<std::uint8_t> bytes (count);
    for (auto& b : bytes)
        b = std::uint8_t (random());
    return bytes;
}

std::vector<std::uint8_t> bytes_of (const std::string& text)
{
    return { text.begin(), text.end() };
}

TEST (Sha256Blocks, EachFormGivesTheStandardDigests)
{
    struct Form
    {
        const char* name;
        BlockFunction blocks;
        bool usable;
    };
    const Form forms[] = {
        { "portable", velmora::sha256_blocks_portable, true },
        { "accelerated", velmora::sha256_blocks_accelerated, velmora::sha256_blocks_accelerated_available() },
        { "dispatched", velmora::sha256_blocks, true },
    };
    struct Case
    {
        const char* name;
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        { "empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "448 bits, two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
          "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { "one million a", std::string (1000000, 'a'),
          "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };

    for (const auto& form : forms)
    {
        // Moves on to the next form rather than skipping the test, so the other two are still
        // checked on a processor without the instructions.
        if (! form.usable)
            continue;
        for (const auto& c : cases)
            EXPECT_EQ (digest_with (form.blocks, bytes_of (c.message)), c.digest) << form.name << ", " << c.name;
    }
}

TEST (Sha256Blocks, AcceleratedFormMatchesPortableOverRandomRuns)
{
    if (! velmora::sha256_blocks_accelerated_available())
        GTEST_SKIP() << "this processor lacks the SHA instructions";

    // Runs of 0 to 40 blocks from unaligned starts; the states are compared after every run
    // so a difference is caught at the run that made it.
    const auto data = random_bytes ((std::size_t (4) << 20) + 64, 11);
    std::mt19937 random (12);
    std::uniform_int_distribution<std::size_t> run_blocks (0, 40);
    std::uniform_int_distribution<std::size_t> skip (0, 63);

    auto portable = initial_state;
    auto accelerated = initial_state;
    std::size_t at = 0;
    // The bound covers the largest step: a skip of 63 bytes and 40 blocks make 2623 bytes, under
    // the 2624 asked for here, so no run reads past the data.
    for (int run = 0; at + 64 * 41 <= data.size(); ++run)
    {
        at += skip (random);
        const auto count = run_blocks (random);
        velmora::sha256_blocks_portable (portable.data(), data.data() + at, count);
        velmora::sha256_blocks_accelerated (accelerated.data(), data.data() + at, count);
        // Both states carry over from run to run, so after one mismatch the later comparisons
        // would tell nothing; ASSERT stops there.
        ASSERT_EQ (accelerated, portable) << "run " << run << ": " << count << " blocks at byte " << at;
        at += 64 * count;
    }
}

TEST (Sha256Blocks, RandomPiecesThroughSha256MatchPortableDigest)
{
    // Piece sizes mix the buffered path (under a block), block edges and long direct runs.
    const auto data = random_bytes ((std::size_t (3) << 20) + 37, 21);
    std::mt19937 random (22);
    std::uniform_int_distribution<int> size_class (0, 3);
    std::uniform_int_distribution<std::size_t> small (0, 63);
    std::uniform_int_distribution<std::size_t> edge (62, 130);
    std::uniform_int_distribution<std::size_t> large (1000, 200000);

    velmora::Sha256 state;
    std::size_t at = 0;
    while (at < data.size())
    {
        std::size_t n = 0;
        switch (size_class (random))
        {
            case 0: n = small (random); break;
            case 1: n = edge (random); break;
            case 2: n = large (random); break;
            default: n = 64 * (small (random) + 1); break;
        }
        // Trims the last piece to the data's end. A size of 0 can also be drawn, and then the
        // update must leave the digest as it was.
        n = std::min (n, data.size() - at);
        state.update (data.data() + at, n);
        at += n;
    }

    // The data ends 37 bytes past a block edge, so the class must also finish a partly filled
    // block.
    EXPECT_EQ (state.hex_digest(), digest_with (velmora::sha256_blocks_portable, data));
}

} // namespace
