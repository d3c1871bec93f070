/*
 * Checks the bytes of the .npy files the worker writes and its conversion from float to half
 * precision. The header tests take a file apart by hand: magic, version, a two-byte length, then
 * the dictionary text padded so that the data starts at a multiple of 64. The array tests check
 * shapes and read files back through the core's own parser, so writer and reader are held to the
 * same format. The last tests compare float_to_half() with known bit patterns and then with every
 * half value.
 */
#include "worker/output/npy_writer.h"

#include "core/npy/npy_array.h"
#include "core/numbers/reference_numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

/** The header text of a .npy file: HLEN bytes from offset 10. */
std::string header_text (const Bytes& file)
{
    // The length is stored low byte first in bytes 8 and 9, so the file must hold at least 10
    // bytes.
    const std::size_t length = file[8] | (file[9] << 8);
    return { file.begin() + 10, file.begin() + 10 + static_cast<std::ptrdiff_t> (length) };
}

/** Spaces between the "}" that closes the dictionary and the final line feed. */
std::size_t padding_after_dictionary (const std::string& header)
{
    const auto brace = header.rfind ('}');
    // The first 1 taken off is the final line feed; brace + 1 is the length of the text up to and
    // including the brace.
    return header.size() - 1 - (brace + 1);
}

TEST (NpyHeader, PaddingPutsTheDataOnA64ByteBoundary)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint64_t> shape;
        std::string dictionary;
        std::size_t growth;
        std::size_t alignment;
        std::size_t data_offset;
    };
    // Two paddings add up. The growth padding is 21 less the digits of the first dimension, so
    // 1000 gives 17, and it is 0 without dimensions. The alignment padding then fills up to a
    // multiple of 64, counting the 10 bytes before the text and the line feed: for the empty list
    // 57 + 20 + 11 = 88, and 40 more make 128. It runs from 1 to 64, not from 0.
    const Case cases[] = {
        { "empty list", { 0 }, "{'descr': '<f4', 'fortran_order': False, 'shape': (0,), }", 20, 40, 128 },
        { "1000 values", { 1000 }, "{'descr': '<f4', 'fortran_order': False, 'shape': (1000,), }", 17, 40, 128 },
        { "3 rows of 32", { 3, 32 }, "{'descr': '<f4', 'fortran_order': False, 'shape': (3, 32), }", 20, 37, 128 },
        { "no dimensions", {}, "{'descr': '<f4', 'fortran_order': False, 'shape': (), }", 0, 62, 128 },
        // 80 + 18 + 19 characters before the alignment padding, plus 11, is 128: a whole 64 spaces.
        { "already aligned", { 1, 100000000000000000ull, 1000000000000000000ull },
          "{'descr': '<f4', 'fortran_order': False, 'shape': (1, 100000000000000000, 1000000000000000000), }", 20, 64,
          192 },
    };
    for (const auto& c : cases)
    {
        const Bytes file = vm_worker::npy_encode ("<f4", c.shape, {});
        const std::string header = header_text (file);
        // No data was passed in, so the size of the file is the offset at which data would start.
        EXPECT_EQ (file.size(), c.data_offset) << c.name;
        EXPECT_EQ (file.size() % 64, 0u) << c.name;
        EXPECT_EQ (header.substr (0, c.dictionary.size()), c.dictionary) << c.name;
        EXPECT_EQ (padding_after_dictionary (header), c.growth + c.alignment) << c.name;
        EXPECT_EQ (header.back(), '\n') << c.name;
        // The first character after the dictionary that is not a space must be the final line
        // feed, so nothing else hides in the padding.
        EXPECT_EQ (header.find_first_not_of (' ', c.dictionary.size()), header.size() - 1) << c.name;
    }
}

TEST (NpyHeader, MagicVersionAndLengthComeFirst)
{
    const Bytes file = vm_worker::npy_float16 (std::vector<float> (1000, 1.0f));
    const Bytes start (file.begin(), file.begin() + 10);
    // The length field is 118, since 128 bytes come before the data and the first 10 of them are
    // not header text.
    EXPECT_EQ (start, (Bytes { 0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0, 118, 0 }));
    EXPECT_EQ (file.size(), 128u + 2000u);
}

TEST (NpyHeader, ShapeTexts)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint64_t> shape;
        const char* text;
    };
    const Case cases[] = {
        { "none", {}, "()" },
        { "one", { 7 }, "(7,)" },
        { "two", { 3, 32 }, "(3, 32)" },
        { "three", { 1, 2, 3 }, "(1, 2, 3)" },
        { "largest", { std::numeric_limits<std::uint64_t>::max() }, "(18446744073709551615,)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_worker::npy_shape_text (c.shape), c.text) << c.name;
}

TEST (NpyHeader, TooManyDimensionsAreRefused)
{
    // Each dimension takes 20 digits and a separator of 2, so 3000 of them make about 66 000
    // characters, more than the 65 535 that a two-byte length can state.
    const std::vector<std::uint64_t> shape (3000, std::numeric_limits<std::uint64_t>::max());
    try
    {
        (void) vm_worker::npy_encode ("<f4", shape, {});
        FAIL() << "a header of about 66 000 bytes was accepted";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "The array has too many dimensions for a .npy header.");
    }
}

TEST (NpyArrays, ShapesThatDoNotMatchTheValuesAreRefused)
{
    const std::vector<float> six (6, 0.5f);
    struct Case
    {
        const char* name;
        std::uint64_t rows;
        std::uint64_t columns;
    };
    // In the last case 0x8000000000000003 * 2 is 2^64 + 6, which wraps to 6 in 64 bits and would
    // match the six values if the product were simply compared.
    const Case cases[] = {
        { "too few", 2, 2 },
        { "too many", 3, 3 },
        { "no columns", 6, 0 },
        { "wrapping product", 0x8000000000000003ull, 2 },
    };
    for (const auto& c : cases)
    {
        try
        {
            (void) vm_worker::npy_float16 (six, c.rows, c.columns);
            ADD_FAILURE() << c.name << ": float16 accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "npy_float16: the shape does not match the number of values.") << c.name;
        }
        try
        {
            (void) vm_worker::npy_float32 (six, c.rows, c.columns);
            ADD_FAILURE() << c.name << ": float32 accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "npy_float32: the shape does not match the number of values.") << c.name;
        }
    }
    // Zero columns are fine when there are no values either, whatever the number of rows.
    EXPECT_NO_THROW ((void) vm_worker::npy_float32 ({}, 5, 0));
}

TEST (NpyArrays, ReadBackByTheCoreReader)
{
    const std::vector<float> values = { 0.0f, -1.5f, 3.25f, 1.0e-3f, 65504.0f, -7.0f };

    const velmora::NpyArray f4 = velmora::parse_npy (vm_worker::npy_float32 (values, 2, 3));
    EXPECT_EQ (f4.descr, "<f4");
    EXPECT_EQ (f4.shape, (std::vector<std::uint64_t> { 2, 3 }));
    const std::vector<float> back32 = f4.float32_values();
    ASSERT_EQ (back32.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (std::bit_cast<std::uint32_t> (back32[i]), std::bit_cast<std::uint32_t> (values[i])) << i;

    const velmora::NpyArray f2 = velmora::parse_npy (vm_worker::npy_float16 (values));
    EXPECT_EQ (f2.descr, "<f2");
    EXPECT_EQ (f2.shape, (std::vector<std::uint64_t> { 6 }));
    const std::vector<float> back16 = f2.float16_values();
    ASSERT_EQ (back16.size(), values.size());
    // 1.0e-3 has no exact half, so the values read back are compared with the rounded ones and not
    // with the originals.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (back16[i], velmora::half_to_float (vm_worker::float_to_half (values[i]))) << i;
}

TEST (NpyArrays, Float16DataIsLittleEndian)
{
    const Bytes file = vm_worker::npy_float16 (std::vector<float> { 1.0f, -2.0f });
    const Bytes data (file.end() - 4, file.end());
    // 1.0 is 0x3c00 and -2.0 is 0xc000; the low byte of each comes first.
    EXPECT_EQ (data, (Bytes { 0x00, 0x3c, 0x00, 0xc0 }));
}

TEST (FloatToHalf, RoundsToNearestEvenAndOverflowsToInfinity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float x;
        std::uint16_t half;
    };
    // Halves near 1 are 2^-10 apart, so 1 + 2^-11 is a tie between 0x3c00 and 0x3c01 and goes to
    // the even 0x3c00, while 1 + 3 * 2^-11 goes up to 0x3c02. The smallest excess above a tie must
    // still count and round up. 65520 is the tie between 65504 and 65536, and the even side is
    // infinity. A NaN keeps its sign but loses its payload, and values too small for a half become
    // a zero of their own sign.
    const Case cases[] = {
        { "one", 1.0f, 0x3c00 },
        { "minus two", -2.0f, 0xc000 },
        { "a tenth", 0.1f, 0x2e66 },
        { "zero", 0.0f, 0x0000 },
        { "minus zero", -0.0f, 0x8000 },
        { "largest half", 65504.0f, 0x7bff },
        { "just below the overflow point", 65519.996f, 0x7bff },
        { "overflow point", 65520.0f, 0x7c00 },
        { "far too large", -1.0e10f, 0xfc00 },
        { "infinity", inf, 0x7c00 },
        { "minus infinity", -inf, 0xfc00 },
        { "NaN", nan, 0x7e00 },
        { "NaN with a payload and the sign", std::bit_cast<float> (0xff812345u), 0xfe00 },
        { "tie below an even neighbour", 1.0f + 0x1p-11f, 0x3c00 },
        { "tie below an odd neighbour", 1.0f + 3 * 0x1p-11f, 0x3c02 },
        { "above a tie", 1.0f + 0x1p-11f + 0x1p-20f, 0x3c01 },
        { "smallest normal", 0x1p-14f, 0x0400 },
        { "largest subnormal", 1023 * 0x1p-24f, 0x03ff },
        { "subnormal rounding up into the normals", 1023.5f * 0x1p-24f, 0x0400 },
        { "smallest subnormal", 0x1p-24f, 0x0001 },
        { "half the smallest subnormal", 0x1p-25f, 0x0000 },
        { "just above half the smallest subnormal", 0x1.000002p-25f, 0x0001 },
        { "one and a half smallest subnormals", 1.5f * 0x1p-24f, 0x0002 },
        { "far too small", 0x1p-40f, 0x0000 },
        { "a float subnormal", -0x1p-140f, 0x8000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_worker::float_to_half (c.x), c.half) << c.name;
}

TEST (FloatToHalf, EveryHalfComesBackAndMidpointsGoToTheEvenNeighbour)
{
    // The counter is wider than 16 bits because a 16-bit one would wrap to 0 after 0xffff and the
    // loop would not end.
    for (std::uint32_t h = 0; h < 0x10000; ++h)
    {
        const auto bits = static_cast<std::uint16_t> (h);
        if ((bits & 0x7c00) == 0x7c00 && (bits & 0x03ff) != 0)
            continue; // NaNs do not keep their payload
        const float x = velmora::half_to_float (bits);
        ASSERT_EQ (vm_worker::float_to_half (x), bits) << "half 0x" << std::hex << h;

        // The midpoint to the next larger magnitude is exact in float and rounds to the even one.
        if ((bits & 0x7fff) >= 0x7bff)
            continue;
        // Adding 1 to the bits steps away from zero for both signs. The largest finite half and
        // infinity were skipped above, so the next value is finite too.
        const auto next = static_cast<std::uint16_t> (bits + 1);
        const float midpoint = (x + velmora::half_to_float (next)) / 2.0f;
        // Of two neighbours exactly one has a clear lowest bit: for 0x3c01 and 0x3c02 it is the
        // second.
        const std::uint16_t even = (bits & 1) == 0 ? bits : next;
        ASSERT_EQ (vm_worker::float_to_half (midpoint), even) << "midpoint above half 0x" << std::hex << h;
    }
}

} // namespace
