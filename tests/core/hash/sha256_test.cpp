/*
 * Checks the Sha256 class, the one-call sha256_hex, the digest-text test is_sha256_hex and the
 * file hash sha256_file. One shared table of messages and digests is fed whole and in pieces,
 * since the digest must not depend on how the bytes are divided among updates. The file tests
 * write into a temporary folder made and removed by their fixture, and expect an empty optional
 * when hashing is cancelled or the file can't be read.
 */
#include "core/hash/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace
{

struct Vector
{
    const char* name;
    std::string message;
    const char* digest;
};

// The example messages of the Secure Hash Standard and its published digests, plus the
// one-block/two-block boundary (55 bytes leave room for the length; 56 do not).
const std::vector<Vector>& vectors()
{
    // Built on the first call and shared by the tests after that, so the million-byte message is
    // made only once.
    static const std::vector<Vector> table {
        { "empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
          "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { "896 bits",
          "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
          "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1" },
        { "one million a", std::string (1000000, 'a'),
          "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
        { "55 bytes, one final block", std::string (55, 'a'),
          "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318" },
        { "56 bytes, two final blocks", std::string (56, 'a'),
          "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a" },
        { "64 bytes, one whole block", std::string (64, 'a'),
          "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb" },
    };
    return table;
}

// Feeds the message in pieces whose sizes repeat in a cycle until the bytes run out. The list must
// not be empty and must hold a size above zero, or the loop would divide by zero or never end. An
// empty message gets no update at all, so its digest comes from a fresh state.
std::string digest_in_pieces (const std::string& message, const std::vector<std::size_t>& sizes)
{
    velmora::Sha256 state;
    std::size_t at = 0;
    for (std::size_t i = 0; at < message.size(); ++i)
    {
        // The last piece is cut to what is left: with sizes 3, 61, ... a 55-byte message goes in
        // as 3 and then 52.
        const auto n = std::min (sizes[i % sizes.size()], message.size() - at);
        state.update (message.data() + at, n);
        at += n;
    }
    return state.hex_digest();
}

TEST (Sha256, StandardVectorsFedWhole)
{
    for (const auto& v : vectors())
    {
        EXPECT_EQ (velmora::sha256_hex (v.message), v.digest) << v.name;

        velmora::Sha256 state;
        state.update (v.message.data(), v.message.size());
        EXPECT_EQ (state.hex_digest(), v.digest) << v.name;
    }
}

TEST (Sha256, StandardVectorsFedInPieces)
{
    struct Split
    {
        const char* name;
        std::vector<std::size_t> sizes;
    };
    // The sizes meet the 64-byte block in different ways: 63 then 1 fills it exactly in two
    // updates, and 65 runs one byte further over the edge each time. The mixture adds up to 258
    // bytes, four blocks and 2 bytes, so each new cycle starts two bytes further into a block.
    const Split splits[] = {
        { "1 byte at a time", { 1 } },
        { "63 then 1", { 63, 1 } },
        { "64", { 64 } },
        { "65", { 65 } },
        { "odd mixture", { 3, 61, 1, 127, 64, 2 } },
    };

    for (const auto& v : vectors())
        for (const auto& s : splits)
            EXPECT_EQ (digest_in_pieces (v.message, s.sizes), v.digest) << v.name << ", " << s.name;
}

// A null pointer with length 0 must be accepted both on a fresh state and while two bytes are
// waiting for their block to fill.
TEST (Sha256, EmptyUpdatesChangeNothing)
{
    velmora::Sha256 state;
    state.update (nullptr, 0);
    state.update ("ab", 2);
    state.update (nullptr, 0);
    state.update ("c", 1);
    EXPECT_EQ (state.hex_digest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST (Sha256, ByteSpanOverloadMatchesPointerForm)
{
    const std::vector<unsigned char> bytes { 'a', 'b', 'c' };
    EXPECT_EQ (velmora::sha256_hex (std::span<const unsigned char> (bytes)),
               "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST (Sha256, DigestTextsAreKnownByShape)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool digest;
    };
    // Each rejected text but the last breaks a single rule. The runs of 'a' are valid digits of
    // the wrong length, while the path is 3 + 61 = 64 characters long, so only its characters can
    // give it away.
    const Case cases[] = {
        { "a digest of ours", velmora::sha256_hex (std::string_view ("abc")), true },
        { "upper-case digits", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", false },
        { "one digit short", std::string (63, 'a'), false },
        { "one digit long", std::string (65, 'a'), false },
        { "a path climbing out", "../" + std::string (61, 'a'), false },
        { "empty", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::is_sha256_hex (c.text), c.digest) << c.name;
}

//==============================================================================
// File hashing

class Sha256File : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device seed;
        // Two random draws make a 64-bit number for the name, which keeps test processes running
        // at the same time out of each other's folders.
        folder = std::filesystem::temp_directory_path()
               / ("velmora-sha256-" + std::to_string (std::uint64_t (seed()) << 32 | seed()));
        std::filesystem::create_directories (folder);
    }

    void TearDown() override
    {
        // With an error code remove_all reports a failed removal there instead of throwing out of
        // the teardown.
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    std::filesystem::path write (const std::string& name, const std::string& bytes) const
    {
        const auto path = folder / name;
        // Binary mode keeps newline bytes unchanged on every platform. The stream closes when the
        // function returns, so the bytes are flushed before the caller hashes the path.
        std::ofstream out (path, std::ios::binary);
        out.write (bytes.data(), std::streamsize (bytes.size()));
        return path;
    }

    std::filesystem::path folder;
};

TEST_F (Sha256File, HashesTheFileBytes)
{
    // Sizes around the 1 MiB piece: a file spanning several pieces and one ending on a boundary.
    std::mt19937 random (7);
    struct Case
    {
        const char* name;
        std::size_t size;
    };
    const Case cases[] = {
        { "empty", 0 },
        { "small", 3 },
        { "exactly one piece", std::size_t (1) << 20 },
        { "three pieces and a bit", (std::size_t (3) << 20) + 17 },
    };
    // The case name is also the file name. The expected digest comes from sha256_hex over the same
    // bytes, so this checks the reading in pieces; the digests themselves are pinned by the
    // standard vectors.
    for (const auto& c : cases)
    {
        std::string bytes (c.size, '\0');
        for (auto& b : bytes)
            b = char (random());
        const auto path = write (c.name, bytes);
        EXPECT_EQ (velmora::sha256_file (path), velmora::sha256_hex (bytes)) << c.name;
    }
}

TEST_F (Sha256File, EmptyFileGivesTheDigestOfNoBytes)
{
    // Compared with a fixed digest, not with sha256_hex, and so separates an empty file from one
    // that can't be read, which gives no value.
    EXPECT_EQ (velmora::sha256_file (write ("empty", "")),
               "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F (Sha256File, ClearFlagDoesNotCancel)
{
    const std::atomic<bool> cancel { false };
    EXPECT_EQ (velmora::sha256_file (write ("abc", "abc"), &cancel),
               "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F (Sha256File, FlagAlreadySetGivesNothing)
{
    const std::atomic<bool> cancel { true };
    EXPECT_EQ (velmora::sha256_file (write ("abc", "abc"), &cancel), std::nullopt);
    // Even with no bytes to read, a set flag must win over the digest of the empty file.
    EXPECT_EQ (velmora::sha256_file (write ("empty", ""), &cancel), std::nullopt);
}

TEST_F (Sha256File, MissingFileGivesNothing)
{
    EXPECT_EQ (velmora::sha256_file (folder / "no such file"), std::nullopt);
}

TEST_F (Sha256File, ReadErrorGivesNothing)
{
    // A folder opens as a stream on Linux but every read of it fails: a read error, not an end.
    EXPECT_EQ (velmora::sha256_file (folder), std::nullopt);
}

} // namespace
