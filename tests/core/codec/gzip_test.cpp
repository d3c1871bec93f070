/*
 * Checks the gzip writer and its two readers: the exact header and trailer written, round trips,
 * streams of several members, optional header fields, the text of each refusal and the limits on
 * output size. Streams come either from encode_binary or from the zlib helpers in codec_test, so
 * the readers are also tried on input the writer does not produce. refusal_of turns an outcome
 * into a string, which lets tables hold good and bad streams alike. The last test measures memory
 * in a child process, since the address limit it sets cannot be allowed to stay on the test
 * program.
 */
#include "core/codec/gzip.h"

#include "tests/core/codec/gzip_test_support.h"
#include "tests/support/address_sanitizer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace
{

using codec_test::Bytes;

// A literal passed here ends at its first zero byte, because the string_view is built from a plain
// char pointer. Zero bytes are therefore joined on separately, as { 0 }.
Bytes bytes_of (std::string_view text)
{
    return Bytes (text.begin(), text.end());
}

Bytes joined (std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}

// The standard fixes the output of mt19937 for a given seed, so the same size and seed give the
// same bytes in every run.
Bytes random_bytes (std::size_t size, unsigned seed)
{
    std::mt19937 random (seed);
    Bytes bytes (size);
    for (auto& b : bytes)
        b = std::uint8_t (random() % 7);   // a small alphabet so deflate has something to find
    return bytes;
}

// Catches runtime_error alone. A std::bad_alloc is not one and passes through, which the memory
// test relies on to tell running out of memory from a proper refusal.
std::string refusal_of (const Bytes& stream)
{
    try
    {
        (void) velmora::gzip_decompress (stream);
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "(accepted)";
}

// The one message expected for a stream that stops too early, whether in the header, the deflate
// data or the trailer.
const char* const ended = "Compressed file ended before the end-of-stream marker was reached";

//==============================================================================
// encode_binary

TEST (EncodeBinary, WritesTheFixedHeaderAndTrailer)
{
    // "123456789" has the well-known CRC-32 check value CBF43926.
    const auto stream = velmora::encode_binary (bytes_of ("123456789"));
    // Ten header bytes and eight trailer bytes make 18; the slices below would reach outside a
    // shorter vector, so this check has to stop the test.
    ASSERT_GE (stream.size(), 18u);
    EXPECT_EQ (Bytes (stream.begin(), stream.begin() + 10),
               (Bytes { 0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xff }));
    // Both trailer fields are little-endian: CBF43926 is stored as 26 39 F4 CB, and the length 9
    // as 09 00 00 00.
    EXPECT_EQ (Bytes (stream.end() - 8, stream.end()), (Bytes { 0x26, 0x39, 0xf4, 0xcb, 0x09, 0x00, 0x00, 0x00 }));
}

TEST (EncodeBinary, EmptyInputGivesAValidStream)
{
    const auto stream = velmora::encode_binary ({});
    ASSERT_GT (stream.size(), 18u);   // header, a deflate end block, then CRC 0 and length 0
    EXPECT_EQ (Bytes (stream.begin(), stream.begin() + 10),
               (Bytes { 0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xff }));
    // The CRC-32 of no bytes is 0 and so is the length, which makes all eight trailer bytes zero.
    EXPECT_EQ (Bytes (stream.end() - 8, stream.end()), Bytes (8, 0));
    EXPECT_TRUE (velmora::gzip_decompress (stream).empty());
}

TEST (EncodeBinary, RoundTripsAndRepeatsExactly)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // The larger inputs make the reader fill its output more than once: 1 MiB of zeros comes from
    // a very short stream, while 300000 varied bytes also need a longer one.
    const Case cases[] = {
        { "empty", {} },
        { "one byte", { 0x41 } },
        { "text", bytes_of ("the quick brown fox jumps over the lazy dog") },
        { "zeros beyond one output block", Bytes (1 << 20, 0) },
        { "varied, several output blocks", random_bytes (300000, 3) },
    };
    for (const auto& c : cases)
    {
        const auto first = velmora::encode_binary (c.bytes);
        // Encoding twice must give identical bytes, so nothing that changes between calls, such as
        // a time stamp, may enter the stream.
        EXPECT_EQ (velmora::encode_binary (c.bytes), first) << c.name;
        EXPECT_EQ (velmora::gzip_decompress (first), c.bytes) << c.name;
        EXPECT_EQ (velmora::gunzip (first, velmora::gzip_output_limit), c.bytes) << c.name;
        for (const int level : { 1, 6 })
        {
            const auto faster = velmora::encode_binary (c.bytes, level);
            // Byte 8 of a gzip header is the extra-flags byte, which depends on the level: 0x04 at
            // level 1, 0x00 at level 6, and 0x02 when no level is passed, as the fixed-header test
            // shows.
            EXPECT_EQ (faster[8], level == 1 ? 0x04 : 0x00) << c.name << " at level " << level;
            EXPECT_EQ (velmora::gunzip (faster, velmora::gzip_output_limit), c.bytes) << c.name << " at level " << level;
        }
    }
}

TEST (EncodeBinary, RefusesALevelOutsideOneToNine)
{
    // zlib itself takes -1 as its default level and 0 as no compression, so the refusal of these
    // two has to come from encode_binary. 10 lies just above the range.
    for (const int level : { -1, 0, 10 })
        EXPECT_THROW ((void) velmora::encode_binary (bytes_of ("x"), level), std::runtime_error) << level;
}

//==============================================================================
// gzip_decompress: accepted streams

TEST (GzipDecompress, JoinsMembersAndPassesOverZeroPadding)
{
    const auto a = bytes_of ("first member ");
    const auto b = random_bytes (100000, 5);
    const auto ga = velmora::encode_binary (a);
    // This member is built with zlib at level 1 and the helper's own header, so the joined streams
    // mix members of two writers.
    const auto gb = codec_test::gzip_member (b, 1);
    const auto ab = joined ({ a, b });

    struct Case
    {
        const char* name;
        Bytes stream;
        Bytes expected;
    };
    // Zero bytes between or after members add nothing to the output, and an empty member adds no
    // bytes but does not end the reading. Empty input counts as no members and gives empty output.
    const Case cases[] = {
        { "empty input", {}, {} },
        { "two members", joined ({ ga, gb }), ab },
        { "zeros between", joined ({ ga, Bytes (5, 0), gb }), ab },
        { "zeros after", joined ({ ga, gb, Bytes (3, 0) }), ab },
        { "zeros between and after", joined ({ ga, Bytes (1, 0), gb, Bytes (7, 0) }), ab },
        { "an empty member between", joined ({ ga, velmora::encode_binary ({}), gb }), ab },
        { "three members", joined ({ ga, gb, ga }), joined ({ a, b, a }) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::gzip_decompress (c.stream), c.expected) << c.name;
}

TEST (GzipDecompress, PassesOverOptionalHeaderFields)
{
    const auto payload = bytes_of ("payload");
    const auto deflated = codec_test::deflate_repeated (payload, 1, 9);
    // The two magic bytes and method 8, deflate. The flag byte of each case goes between these and
    // the six bytes of rest, which completes the ten fixed bytes.
    const Bytes fixed { 0x1f, 0x8b, 0x08 };
    const Bytes rest { 0, 0, 0, 0, 0, 0x03 };

    struct Case
    {
        const char* name;
        Bytes header;
    };
    // The flag bits are 0x02 header CRC, 0x04 extra field, 0x08 name and 0x10 comment, and 0x1e
    // sets all four. The fields must then follow in the order extra, name, comment, CRC, whatever
    // the order of the bits. An extra field starts with a two-byte little-endian length: 3, 0
    // announces the three bytes "abc". A header CRC of DE AD is accepted because it is skipped
    // without being compared.
    const Case cases[] = {
        { "extra field", joined ({ fixed, { 0x04 }, rest, { 3, 0, 'a', 'b', 'c' } }) },
        { "empty extra field", joined ({ fixed, { 0x04 }, rest, { 0, 0 } }) },
        { "name", joined ({ fixed, { 0x08 }, rest, bytes_of ("song.bin"), { 0 } }) },
        { "comment", joined ({ fixed, { 0x10 }, rest, bytes_of ("a comment"), { 0 } }) },
        { "header CRC, not tested", joined ({ fixed, { 0x02 }, rest, { 0xde, 0xad } }) },
        { "all four in order", joined ({ fixed, { 0x1e }, rest, { 1, 0, 'x' }, bytes_of ("n"), { 0 }, bytes_of ("c"), { 0 }, { 1, 2 } }) },
        { "unknown flag bits ignored", joined ({ fixed, { 0xe0 }, rest }) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::gzip_decompress (codec_test::gzip_member (c.header, deflated)), payload) << c.name;
}

//==============================================================================
// gzip_decompress: refusals

TEST (GzipDecompress, RefusesWithFixedTexts)
{
    const auto good = velmora::encode_binary (random_bytes (5000, 9));
    // Offset of the first trailer byte: the CRC takes the four bytes from here and the length the
    // last four.
    const auto deflate_end = good.size() - 8;

    // Returns a copy of good with one byte replaced, so the cases cannot disturb one another.
    const auto with = [&] (std::size_t at, std::uint8_t value)
    {
        auto changed = good;
        changed[at] = value;
        return changed;
    };
    // Returns the first size bytes of good; size must not exceed the length of good.
    const auto cut = [&] (std::size_t size) { return Bytes (good.begin(), good.begin() + std::ptrdiff_t (size)); };

    struct Case
    {
        const char* name;
        Bytes stream;
        std::string message;
    };
    // Each damage is small enough to reach one check. Flipping a bit at size - 5 changes the top
    // byte of the CRC. Adding 1 at size - 4 turns the stored length 5000 (0x1388) into 5001 and
    // leaves the CRC right, so only the length check can refuse it. Deflate byte 0x07 is a final
    // block of type 3, which is reserved. Byte 0x01 starts a stored block, whose length 5 would
    // need the complement 0xfffa after it, not 0. After a member, zeros are passed over before the
    // next two bytes are judged as magic.
    const Case cases[] = {
        { "zip file", bytes_of ("PK\x03\x04 rest of a zip"), "Not a gzipped file (b'PK')" },
        { "single 1F byte", { 0x1f }, "Not a gzipped file (b'\\x1f')" },
        { "wrong second byte", { 0x1f, 0x8c, 0x08 }, "Not a gzipped file (b'\\x1f\\x8c')" },
        { "text after a member", joined ({ good, bytes_of ("PK") }), "Not a gzipped file (b'PK')" },
        { "single byte after a member", joined ({ good, Bytes (2, 0), { 0x1f } }), "Not a gzipped file (b'\\x1f')" },
        { "quote in the bytes", bytes_of ("'x"), "Not a gzipped file (b\"'x\")" },
        { "nine header bytes", cut (9), ended },
        { "ten header bytes alone", cut (10), ended },
        { "unknown method", with (2, 0x07), "Unknown compression method" },
        { "extra field longer than the input",
          { 0x1f, 0x8b, 0x08, 0x04, 0, 0, 0, 0, 0, 0x03, 9, 0, 'a' }, ended },
        { "extra length cut", { 0x1f, 0x8b, 0x08, 0x04, 0, 0, 0, 0, 0, 0x03, 9 }, ended },
        { "name without its end", { 0x1f, 0x8b, 0x08, 0x08, 0, 0, 0, 0, 0, 0x03, 'a', 'b' }, ended },
        { "header CRC cut", { 0x1f, 0x8b, 0x08, 0x02, 0, 0, 0, 0, 0, 0x03, 0xaa }, ended },
        { "cut after one deflate byte", cut (11), ended },
        { "cut inside the deflate data", cut (10 + (deflate_end - 10) / 2), ended },
        { "cut just before the deflate end", cut (deflate_end - 1), ended },
        { "cut right after the deflate data", cut (deflate_end), ended },
        { "cut inside the trailer", cut (good.size() - 1), ended },
        { "CRC changed", with (good.size() - 5, std::uint8_t (good[good.size() - 5] ^ 0x01)), "CRC check failed" },
        { "length changed", with (good.size() - 4, std::uint8_t (good[good.size() - 4] + 1)), "Incorrect length of data produced" },
        { "reserved block type",
          { 0x1f, 0x8b, 0x08, 0x00, 0, 0, 0, 0, 0, 0x03, 0x07, 0, 0, 0, 0, 0, 0, 0, 0 },
          "Error -3 while decompressing data: invalid block type" },
        { "stored block length mismatch",
          { 0x1f, 0x8b, 0x08, 0x00, 0, 0, 0, 0, 0, 0x03, 0x01, 0x05, 0x00, 0x00, 0x00, 0, 0, 0, 0 },
          "Error -3 while decompressing data: invalid stored block lengths" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refusal_of (c.stream), c.message) << c.name;
}

TEST (GzipDecompress, RefusesOutputBeyondTheLimit)
{
    // Deflate packs zeros about 1000:1, so a few hundred KiB of stream stand for the whole limit.
    const Bytes mebibyte (1 << 20, 0);
    const auto whole_limit = codec_test::gzip_member (
        codec_test::plain_header, codec_test::deflate_repeated (mebibyte, velmora::gzip_output_limit >> 20, 9));
    // Confirms that the stream really is small, so that the size of the output and not of the
    // input is what the test exercises.
    ASSERT_LT (whole_limit.size(), std::size_t (1) << 20);

    EXPECT_EQ (velmora::gzip_decompress (whole_limit).size(), velmora::gzip_output_limit) << "exactly the limit";

    // The limit is on all members together, so one more byte in a second member is refused.
    EXPECT_EQ (refusal_of (joined ({ whole_limit, velmora::encode_binary (Bytes { 0 }) })),
               "The compressed data unpacks to more than 256 MiB, more than any real array holds.");
}

TEST (Gunzip, StopsAtItsOwnLimitOverAllMembers)
{
    const Bytes kibibyte (1024, 'x');
    // Four copies of 1024 bytes give 4096 bytes, so a limit of 4096 is met exactly and 4095 is
    // passed by one.
    const auto four = codec_test::gzip_member (codec_test::plain_header, codec_test::deflate_repeated (kibibyte, 4, 9));
    EXPECT_EQ (velmora::gunzip (four, 4096), Bytes (4096, 'x')) << "exactly the limit";

    // Catches GzipLimitError alone: a refusal for some other damage would leave the lambda and
    // fail the test instead of being taken for the limit.
    const auto past = [] (const Bytes& stream, std::size_t limit) -> std::string
    {
        try
        {
            (void) velmora::gunzip (stream, limit);
        }
        catch (const velmora::GzipLimitError& error)
        {
            return error.what();
        }
        return "read";
    };
    EXPECT_EQ (past (four, 4095), "The compressed data unpacks to more than 4095 bytes.");
    // The first member alone fills the limit, and the single byte of the second one passes it, so
    // the count has to run on across members.
    EXPECT_EQ (past (joined ({ four, velmora::encode_binary (Bytes { 0 }) }), 4096), "The compressed data unpacks to more than 4096 bytes.");
    // Other damage is refused as gzip_decompress refuses it.
    EXPECT_THROW ((void) velmora::gunzip (Bytes { 1, 2, 3 }, 4096), std::runtime_error);
}

TEST (GzipDecompressDeathTest, MemoryStaysNearTheLimitUpToTheRefusal)
{
#if VELMORA_TEST_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer maps far more address space than the measure allows";
#else
    /** Lets this process map at most `more` bytes beyond what it maps now. */
    const auto limit_address_space = [] (std::uint64_t more)
    {
        std::ifstream status ("/proc/self/status");
        std::string word;
        std::uint64_t mapped_kib = 0;
        // Reads word by word; the word after "VmSize:" is the mapped size in KiB, hence the factor
        // 1024 below.
        while (status >> word)
            if (word == "VmSize:")
                status >> mapped_kib;
        // Sets the soft and the hard limit alike. What is already mapped has to be added, because
        // RLIMIT_AS counts the whole address space and not just new memory.
        const rlimit limit { mapped_kib * 1024 + more, mapped_kib * 1024 + more };
        setrlimit (RLIMIT_AS, &limit);
    };

    // One mebibyte past the limit. Doubling the buffer at the limit once asked for twice the
    // limit on top of the full buffer: three times the limit in all, just before the refusal.
    const Bytes mebibyte (1 << 20, 0);
    // One piece more than the limit holds: 257 pieces of 1 MiB against 256.
    const auto honest = codec_test::gzip_member (
        codec_test::plain_header, codec_test::deflate_repeated (mebibyte, (velmora::gzip_output_limit >> 20) + 1, 9));
    auto lying = honest; // a trailer that gives no usable size: the buffer grows step by step
    std::fill (lying.end() - 4, lying.end(), std::uint8_t (0));

    // EXPECT_EXIT runs its block in a child process, so the address limit ends with that child.
    // Seven quarters of 256 MiB is 448 MiB: room for a full output buffer and some growth, but not
    // for the 768 MiB of a buffer doubled at the limit. The child exits with 0 only for the
    // expected refusal; a failed allocation escapes refusal_of and cannot pass. The cast gives
    // both pointers one type, which the braced list needs.
    for (const Bytes* stream : { &honest, static_cast<const Bytes*> (&lying) })
        EXPECT_EXIT (
            {
                limit_address_space (velmora::gzip_output_limit * 7 / 4);
                const bool refused = refusal_of (*stream)
                                     == "The compressed data unpacks to more than 256 MiB, more than any real array holds.";
                std::_Exit (refused ? 0 : 1);
            },
            ::testing::ExitedWithCode (0), "")
            << (stream == &honest ? "trailer with the size" : "trailer without it");
#endif
}

} // namespace
