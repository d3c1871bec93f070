/*
 * Builds .npy files byte by byte and checks what the reader accepts, refuses and returns. The
 * helpers at the top put together a header and little-endian data, so a test can get one detail
 * wrong and leave the rest valid. read_npy is tested on real files in a scratch folder and puts
 * the path before each refusal about the content; parse_npy takes the bytes alone, and the array
 * it gives back has accessors that check its type. The last test covers the search for a key's
 * value in the header text.
 */
#include "core/npy/npy_array.h"

#include "core/files/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

/** A .npy file: magic, version, header length (16 bits for version 1, else 32), header, data. */
Bytes npy_file (int version, const std::string& header, const Bytes& data = {})
{
    // The byte after the version is the minor version, 0 throughout. The length of the header
    // follows, lowest byte first.
    Bytes out = { 0x93, 'N', 'U', 'M', 'P', 'Y', static_cast<unsigned char> (version), 0 };
    const auto length = header.size();
    out.push_back (static_cast<unsigned char> (length & 0xFF));
    out.push_back (static_cast<unsigned char> ((length >> 8) & 0xFF));
    // Unknown versions such as 0 and 4 get the four-byte length as well; a reader must refuse them
    // by the version byte before it looks at the length. In version 1 only the low 16 bits are
    // stored, so a header for it must stay below 65536 bytes.
    if (version != 1)
    {
        out.push_back (static_cast<unsigned char> ((length >> 16) & 0xFF));
        out.push_back (static_cast<unsigned char> ((length >> 24) & 0xFF));
    }
    out.insert (out.end(), header.begin(), header.end());
    out.insert (out.end(), data.begin(), data.end());
    return out;
}

// The three values go in as they are, so the caller supplies the quotes around a type. That lets a
// test pass a list as the type or square brackets as the shape.
std::string dict (const std::string& descr, const std::string& order, const std::string& shape)
{
    return "{'descr': " + descr + ", 'fortran_order': " + order + ", 'shape': " + shape + ", }";
}

// Takes raw bit patterns instead of numbers, so infinities, NaN and subnormals can be given
// exactly. Splitting by shifts puts the low byte first on any machine.
Bytes halves (const std::vector<std::uint16_t>& values)
{
    Bytes out;
    for (const auto v : values)
    {
        out.push_back (static_cast<unsigned char> (v & 0xFF));
        out.push_back (static_cast<unsigned char> (v >> 8));
    }
    return out;
}

Bytes floats (const std::vector<float>& values)
{
    Bytes out;
    for (const float v : values)
    {
        std::uint32_t bits = 0;
        // Copying the bits keeps the exact pattern, including the sign of zero, and the shifts
        // below then write it lowest byte first whatever the machine's own order.
        std::memcpy (&bits, &v, 4);
        for (int k = 0; k < 4; ++k)
            out.push_back (static_cast<unsigned char> (bits >> (8 * k)));
    }
    return out;
}

/** A scratch folder removed at the end of the test. */
class NpyFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A random 64-bit number in the name keeps test processes that run at the same time out of
        // each other's folders.
        std::mt19937_64 random (std::random_device {}());
        folder = std::filesystem::temp_directory_path() / ("npy-test-" + std::to_string (random()));
        std::filesystem::create_directories (folder);
    }

    // Removes the folder with everything in it, so tests need not delete the files they write.
    void TearDown() override { std::filesystem::remove_all (folder); }

    std::filesystem::path write (const std::string& name, const Bytes& bytes) const
    {
        const auto path = folder / name;
        // Binary mode matters: in text mode Windows would turn a byte 10 into two bytes and shift
        // everything after it. Opening also empties an existing file, so one name can serve many
        // cases.
        std::ofstream out (path, std::ios::binary);
        out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
        // The stream is closed when the function returns, so the bytes have been written out
        // before the caller reads the file.
        return path;
    }

    std::filesystem::path folder;
};

TEST_F (NpyFiles, RefusalsCarryThePathAndOneSentence)
{
    const std::string f4 = "'<f4'";
    struct Case
    {
        const char* name;
        Bytes bytes;
        // Holds the sentence without the path, which the check below puts in front.
        std::string message;
    };
    // The wrapping rows are chosen to get past a careless size check. 4611686018427387905 is 2^62
    // + 1; times 4 bytes that is 2^64 + 4, which wraps to 4, exactly the data supplied.
    // 9223372036854775808 x 2 is 2^64 and wraps to 0. Among the short files, ten bytes are the
    // least for version 1 and twelve for version 2, so nine and eleven fall one short. The header
    // cut by three bytes still declares its full length.
    const Case cases[] = {
        { "shorter than the magic", { 0x93, 'N', 'U', 'M' }, "Not a .npy file." },
        { "nine bytes", Bytes { 0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0, 0 }, "Not a .npy file." },
        { "wrong magic", Bytes { 0x93, 'N', 'U', 'M', 'P', 'X', 1, 0, 0, 0 }, "Not a .npy file." },
        { "version 4", npy_file (4, dict (f4, "False", "(1,)"), floats ({ 1 })), "A .npy file of an unknown version." },
        { "version 0", npy_file (0, dict (f4, "False", "(1,)"), floats ({ 1 })), "A .npy file of an unknown version." },
        { "version 2 without its length", Bytes { 0x93, 'N', 'U', 'M', 'P', 'Y', 2, 0, 0, 0, 0 }, "The .npy file is cut short." },
        { "header past the end", [] { auto b = npy_file (1, dict ("'<f4'", "False", "(1,)")); b.resize (b.size() - 3); return b; }(),
          "The .npy file is cut short." },
        { "no descr", npy_file (1, "{'fortran_order': False, 'shape': (1,), }", floats ({ 1 })), "The .npy header has no 'descr'." },
        { "no fortran_order", npy_file (1, "{'descr': '<f4', 'shape': (1,), }", floats ({ 1 })), "The .npy header has no 'fortran_order'." },
        { "no shape key", npy_file (1, "{'descr': '<f4', 'fortran_order': False, }", floats ({ 1 })), "The .npy header has no 'shape'." },
        { "structured type", npy_file (1, dict ("[('a', '<f4')]", "False", "(1,)"), floats ({ 1 })),
          "The .npy file holds a structured type, which is not read." },
        { "descr without a value", npy_file (1, "{'fortran_order': False, 'shape': (1,), 'descr':   "),
          "The .npy file holds a structured type, which is not read." },
        { "big-endian", npy_file (1, dict ("'>f4'", "False", "(1,)"), floats ({ 1 })), "The .npy file is not little-endian: >f4" },
        { "native order", npy_file (1, dict ("'=f4'", "False", "(1,)"), floats ({ 1 })), "The .npy file is not little-endian: =f4" },
        { "two-character type", npy_file (1, dict ("'<f'", "False", "(1,)"), floats ({ 1 })),
          "The .npy file has the type <f, whose item size cannot be read." },
        { "objects", npy_file (1, dict ("'|O'", "False", "(1,)"), floats ({ 1 })),
          "The .npy file has the type |O, whose item size cannot be read." },
        { "a type of one character", npy_file (1, dict ("'<'", "False", "(1,)"), floats ({ 1 })),
          "The .npy file has the type <, whose item size cannot be read." },
        { "Fortran order", npy_file (1, dict (f4, "True", "(1,)"), floats ({ 1 })), "The .npy file is in Fortran order, which is not read." },
        { "order cut short", npy_file (1, "{'descr': '<f4', 'shape': (1,), 'fortran_order': Fal"),
          "The .npy file is in Fortran order, which is not read." },
        { "order without a value", npy_file (1, "{'descr': '<f4', 'shape': (1,), 'fortran_order':  "),
          "The .npy header has no value for 'fortran_order'." },
        { "shape not in parentheses", npy_file (1, dict (f4, "False", "[1]"), floats ({ 1 })), "The .npy header has no shape." },
        // Each of these was once read as digits with separators between: (1,), (1, 5), (0, 4).
        { "negative dimension", npy_file (1, dict (f4, "False", "(-1,)"), floats ({ 1 })), "The .npy header has no shape." },
        { "fraction", npy_file (1, dict (f4, "False", "(1.5,)"), floats ({ 1, 2, 3, 4, 5 })), "The .npy header has no shape." },
        { "hex number", npy_file (1, dict (f4, "False", "(0x4,)"), floats ({ 1, 2, 3, 4 })), "The .npy header has no shape." },
        { "number in parentheses", npy_file (1, dict (f4, "False", "(3)"), floats ({ 1, 2, 3 })), "The .npy header has no shape." },
        { "two commas", npy_file (1, dict (f4, "False", "(1,,)"), floats ({ 1 })), "The .npy header has no shape." },
        { "comma alone", npy_file (1, dict (f4, "False", "(,)"), floats ({ 1 })), "The .npy header has no shape." },
        { "no comma between", npy_file (1, dict (f4, "False", "(1 2)"), floats ({ 1, 2 })), "The .npy header has no shape." },
        { "long suffix", npy_file (1, dict (f4, "False", "(1L,)"), floats ({ 1 })), "The .npy header has no shape." },
        { "name", npy_file (1, dict (f4, "False", "(n,)"), floats ({ 1 })), "The .npy header has no shape." },
        { "shape never closed", npy_file (1, "{'descr': '<f4', 'fortran_order': False, 'shape': (1, "), "The .npy header has no shape." },
        { "item size not a number", npy_file (1, dict ("'<fx'", "False", "(1,)"), floats ({ 1 })),
          "The .npy file has the type <fx, whose item size cannot be read." },
        { "item size beyond 32 bits", npy_file (1, dict ("'<f4294967296'", "False", "(1,)"), floats ({ 1 })),
          "The .npy file has the type <f4294967296, whose item size cannot be read." },
        { "one byte short", npy_file (1, dict (f4, "False", "(2,)"), [] { auto b = floats ({ 1, 2 }); b.pop_back(); return b; }()),
          "The .npy file holds fewer elements than its header says." },
        { "no data at all", npy_file (3, dict (f4, "False", "(3, 2)")), "The .npy file holds fewer elements than its header says." },
        // Shapes whose arithmetic wraps past 64 bits would otherwise claim far more than the
        // few bytes they come with.
        { "dimension beyond 64 bits", npy_file (1, dict ("'|u1'", "False", "(18446744073709551616,)")),
          "The .npy header declares an array too large for any file to hold." },
        { "element count wrapping to 0", npy_file (1, dict ("'|u1'", "False", "(9223372036854775808, 2)")),
          "The .npy header declares an array too large for any file to hold." },
        { "byte size wrapping to 4", npy_file (1, dict (f4, "False", "(4611686018427387905,)"), floats ({ 1 })),
          "The .npy header declares an array too large for any file to hold." },
    };
    for (const auto& c : cases)
    {
        // Each case overwrites the same file, so the cases must run one after another.
        const auto path = write ("case.npy", c.bytes);
        try
        {
            (void) velmora::read_npy (path);
            // Reached only if the reader accepts the bytes. It records a failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": accepted";
        }
        catch (const std::runtime_error& e)
        {
            // The whole text is compared, so the path must appear once, at the front, followed by
            // a colon and a blank.
            EXPECT_EQ (std::string (e.what()), path.string() + ": " + c.message) << c.name;
        }
    }
}

TEST_F (NpyFiles, UnreadableFilePassesItsOwnErrorThrough)
{
    const auto missing = folder / "missing.npy";
    try
    {
        (void) velmora::read_npy (missing);
        ADD_FAILURE() << "a missing file was read";
    }
    catch (const velmora::FileError& e)
    {
        // Searching backwards from position 0 can match only at the very start. Finding nothing
        // there shows that the file error was passed on without the path prefix that refusals
        // about the content get.
        EXPECT_EQ (std::string (e.what()).rfind (missing.string() + ": ", 0), std::string::npos) << e.what();
    }
}

TEST (NpyParse, HalfFloatsWidenExactly)
{
    const auto inf = std::numeric_limits<float>::infinity();
    // Version 1 has a 16-bit header length and the other two a 32-bit one, so both ways of reading
    // it are covered.
    for (const int version : { 1, 2, 3 })
    {
        // The patterns stand for 1, -2, infinity, a NaN and the smallest subnormal, 2^-24. That
        // last one is an ordinary value in 32 bits, so widening must normalise it and not turn it
        // into 0.
        const auto array = velmora::parse_npy (
            npy_file (version, dict ("'<f2'", "False", "(5,)"), halves ({ 0x3C00, 0xC000, 0x7C00, 0x7E00, 0x0001 })));
        EXPECT_EQ (array.descr, "<f2") << version;
        EXPECT_EQ (array.shape, (std::vector<std::uint64_t> { 5 })) << version;
        const auto values = array.float16_values();
        ASSERT_EQ (values.size(), 5u) << version;
        EXPECT_EQ (values[0], 1.0f) << version;
        EXPECT_EQ (values[1], -2.0f) << version;
        EXPECT_EQ (values[2], inf) << version;
        // A NaN is unequal to itself, so comparing it with an expected value would fail even when
        // it is right.
        EXPECT_TRUE (std::isnan (values[3])) << version;
        EXPECT_EQ (values[4], std::ldexp (1.0f, -24)) << version;
    }
}

TEST (NpyParse, AccessorsRefuseOtherTypesWithoutAPath)
{
    struct Case
    {
        const char* name;
        std::string descr;
        // Chooses the accessor: true asks for 32-bit floats, false for 16-bit ones.
        bool as_f4;
        std::string message;
    };
    const Case cases[] = {
        { "f2 asked as f4", "'<f2'", true, "The array has the type <f2, not <f4." },
        { "f4 asked as f2", "'<f4'", false, "The array has the type <f4, not <f2." },
        { "u1 asked as f4", "'|u1'", true, "The array has the type |u1, not <f4." },
        { "u1 asked as f2", "'|u1'", false, "The array has the type |u1, not <f2." },
    };
    for (const auto& c : cases)
    {
        // Sixteen bytes are enough for four items of the largest type here, so parsing succeeds
        // for every row and the accessor is what refuses. There is no path in the message because
        // the array came from bytes.
        const auto array = velmora::parse_npy (npy_file (1, dict (c.descr, "False", "(4,)"), Bytes (16, 0)));
        try
        {
            (void) (c.as_f4 ? array.float32_values() : array.float16_values());
            ADD_FAILURE() << c.name << ": accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ (std::string (e.what()), c.message) << c.name;
        }
    }
}

TEST (NpyParse, ShapesAndDataLengths)
{
    struct Case
    {
        const char* name;
        std::string header;
        std::size_t bytes_given;
        std::vector<std::uint64_t> shape;
        // Must not exceed bytes_given, since the expected data is cut from the front of what was
        // supplied.
        std::size_t bytes_kept;
    };
    // The size is the product of the dimensions times the item size: (2,) of four-byte floats
    // keeps 8 of 13 bytes. An empty shape has the product 1, so a scalar keeps one item. In the
    // row with huge dimensions 4294967296 x 4294967296 alone would be 2^64, but the 0 beside them
    // makes the array empty, so it must be accepted and not refused as too large.
    const Case cases[] = {
        { "scalar holds one element", dict ("'<f4'", "False", "()"), 4, {}, 4 },
        { "extra bytes are dropped", dict ("'<f4'", "False", "(2,)"), 13, { 2 }, 8 },
        { "two dimensions", dict ("'<f4'", "False", "(2, 3)"), 24, { 2, 3 }, 24 },
        { "False right before the brace", "{'descr': '<f4', 'shape': (1,), 'fortran_order': False}", 4, { 1 }, 4 },
        { "one-byte type", dict ("'|u1'", "False", "(3,)"), 3, { 3 }, 3 },
        { "zero dimension", dict ("'<f4'", "False", "(0, 7)"), 0, { 0, 7 }, 0 },
        { "zero dimension beside a huge one", dict ("'<f4'", "False", "(4294967296, 4294967296, 0)"), 0,
          { 4294967296u, 4294967296u, 0 }, 0 },
        { "no spaces", dict ("'<f4'", "False", "(2,3)"), 24, { 2, 3 }, 24 },
        { "spaces everywhere and a last comma", dict ("'<f4'", "False", "( 2 , 3 , )"), 24, { 2, 3 }, 24 },
        { "no newline or padding needed", "{'descr':'<f4','fortran_order':False,'shape':(1,)}", 4, { 1 }, 4 },
    };
    for (const auto& c : cases)
    {
        Bytes data (c.bytes_given);
        // Numbers the bytes from 1, so data taken from the wrong offset would not match; zeros
        // would hide such a shift.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char> (i + 1);
        const auto array = velmora::parse_npy (npy_file (1, c.header, data));
        EXPECT_EQ (array.shape, c.shape) << c.name;
        EXPECT_EQ (array.data, Bytes (data.begin(), data.begin() + static_cast<std::ptrdiff_t> (c.bytes_kept))) << c.name;
    }
}

TEST (NpyParse, FloatsReadInRowOrder)
{
    // Includes a value near the top of the range, a subnormal and a negative zero, which a
    // conversion through another format could lose.
    const std::vector<float> values = { 1.5f, -0.25f, 3.0e38f, 1.0e-45f, -0.0f, 7.0f };
    const auto array = velmora::parse_npy (npy_file (2, dict ("'<f4'", "False", "(3, 2)"), floats (values)));
    const auto read = array.float32_values();
    // Stops the test if the count is wrong, because the loop below indexes both lists by the same
    // range.
    ASSERT_EQ (read.size(), values.size());
    // Compares bits and not values, since -0.0 equals 0.0 and a lost sign would go unnoticed. The
    // values come back flat, in the order they are stored in the file.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (std::memcmp (&read[i], &values[i], 4), 0) << i;
}

TEST (NpyValuePosition, SkipsSpacesOnly)
{
    // The colon is at index 4 and three blanks follow, so the value starts at 8. A tab is not
    // skipped and counts as the value itself, at index 5.
    EXPECT_EQ (velmora::npy_value_position ("{'a':   x}", "a"), std::optional<std::size_t> (8));
    EXPECT_EQ (velmora::npy_value_position ("{'a':\tx}", "a"), std::optional<std::size_t> (5));
    // Here the key is present but the text ends after the blanks, which gives no position instead
    // of an exception.
    EXPECT_EQ (velmora::npy_value_position ("{'a':   ", "a"), std::nullopt);
    // The colon must follow the closing quote directly; with a blank between them the key counts
    // as missing and the call throws.
    EXPECT_THROW ((void) velmora::npy_value_position ("{'a' : 1}", "a"), std::runtime_error);
}

} // namespace
