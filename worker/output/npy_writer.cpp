/*
 * Turns float arrays into the bytes of a .npy file, as 16-bit or 32-bit floats. The public
 * npy_float functions settle the shape, checking it against the value count when rows and columns
 * are given. The encoders then produce little-endian data, and npy_encode puts the preamble and a
 * padded text header before it. Nothing is written to disk here; the caller gets the whole file in
 * memory.
 */
#include "worker/output/npy_writer.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace vm_worker
{
namespace
{

constexpr std::size_t preamble_size = 10; // magic, version, header length
// The header length is stored in two bytes, which hold no more than this.
constexpr std::size_t max_header_text = 65535;

// With 0 columns any row count is accepted as long as there are no values. A shape of 2^63 x 2
// would multiply to 0 and seem to fit an empty array; dividing shows the mismatch.
void check_shape (std::span<const float> values, std::uint64_t rows, std::uint64_t columns, const char* message)
{
    // Compared by division so that a huge shape cannot wrap around to the count.
    const bool matches = columns == 0 ? values.empty() : (values.size() % columns == 0 && values.size() / columns == rows);
    if (! matches)
        throw std::runtime_error (message);
}

// Bytes are split by hand, low one first, so the result does not depend on the machine's byte
// order.
std::vector<unsigned char> encode_float16 (std::span<const float> values, std::span<const std::uint64_t> shape)
{
    std::vector<unsigned char> data (values.size() * 2);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const std::uint16_t h = float_to_half (values[i]);
        data[2 * i] = static_cast<unsigned char> (h & 0xff);
        data[2 * i + 1] = static_cast<unsigned char> (h >> 8);
    }
    return npy_encode ("<f2", shape, data);
}

std::vector<unsigned char> encode_float32 (std::span<const float> values, std::span<const std::uint64_t> shape)
{
    static_assert (std::endian::native == std::endian::little, "the .npy data is written as it lies in memory");
    // Only a view of the caller's values; npy_encode copies them into the file.
    const std::span<const unsigned char> data (reinterpret_cast<const unsigned char*> (values.data()),
                                               values.size() * sizeof (float));
    return npy_encode ("<f4", shape, data);
}

} // namespace

std::vector<unsigned char> npy_float16 (std::span<const float> values)
{
    const std::uint64_t shape[] = { values.size() };
    return encode_float16 (values, shape);
}

std::vector<unsigned char> npy_float16 (std::span<const float> values, std::uint64_t rows, std::uint64_t columns)
{
    check_shape (values, rows, columns, "npy_float16: the shape does not match the number of values.");
    const std::uint64_t shape[] = { rows, columns };
    return encode_float16 (values, shape);
}

std::vector<unsigned char> npy_float32 (std::span<const float> values)
{
    const std::uint64_t shape[] = { values.size() };
    return encode_float32 (values, shape);
}

std::vector<unsigned char> npy_float32 (std::span<const float> values, std::uint64_t rows, std::uint64_t columns)
{
    check_shape (values, rows, columns, "npy_float32: the shape does not match the number of values.");
    const std::uint64_t shape[] = { rows, columns };
    return encode_float32 (values, shape);
}

// The data is taken as it is: its size is not compared with the shape or the type, so the caller
// must make them agree.
std::vector<unsigned char> npy_encode (std::string_view descr, std::span<const std::uint64_t> shape,
                                       std::span<const unsigned char> data)
{
    std::string header = "{'descr': '";
    header += descr;
    header += "', 'fortran_order': False, 'shape': ";
    header += npy_shape_text (shape);
    header += ", }";

    // Room for the first dimension to grow to 21 digits, so the file can be rewritten in place.
    if (! shape.empty())
    {
        // A 64-bit number has at most 20 digits, so the subtraction cannot wrap. Digits and
        // padding add up to 21, so first dimensions of 5 and 50000 give headers of equal length.
        const std::size_t digits = std::to_string (shape.front()).size();
        header.append (21 - digits, ' ');
    }
    // The 11 stands for the preamble and the final newline, so the data starts at a multiple of
    // 64. Shape (5,) with '<f2' has 77 characters here, gets 40 spaces and the newline, and the
    // data starts at byte 128.
    header.append (64 - (header.size() + 11) % 64, ' ');
    header += '\n';
    if (header.size() > max_header_text)
        throw std::runtime_error ("The array has too many dimensions for a .npy header.");

    // Sized once at its final length, then filled.
    std::vector<unsigned char> file (preamble_size + header.size() + data.size());
    const unsigned char preamble[preamble_size] = { 0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0,
                                                    static_cast<unsigned char> (header.size() & 0xff),
                                                    static_cast<unsigned char> (header.size() >> 8) };
    std::memcpy (file.data(), preamble, preamble_size);
    std::memcpy (file.data() + preamble_size, header.data(), header.size());
    // An empty span may have a null pointer, which memcpy must not be given even for 0 bytes.
    if (! data.empty())
        std::memcpy (file.data() + preamble_size + header.size(), data.data(), data.size());
    return file;
}

// Writes a Python tuple: "()" for no dimension, "(5,)" for one, where the comma is what makes it a
// tuple, and "(2, 3)" for two.
std::string npy_shape_text (std::span<const std::uint64_t> shape)
{
    std::string text = "(";
    for (std::size_t i = 0; i < shape.size(); ++i)
    {
        text += std::to_string (shape[i]);
        const bool last = i + 1 == shape.size();
        if (shape.size() == 1 || ! last)
            text += ',';
        if (! last)
            text += ' ';
    }
    text += ')';
    return text;
}

// Rounds to the nearest half, ties to even. 1.0 has exponent 0: its mantissa shifted by 13 is
// 1024, and adding 14 x 1024 gives 0x3c00.
std::uint16_t float_to_half (float x) noexcept
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t> (x);
    const auto sign = static_cast<std::uint16_t> ((bits >> 16) & 0x8000u);
    const std::uint32_t e = (bits >> 23) & 0xffu;
    const std::uint32_t m = bits & 0x7fffffu;

    // Infinity stays infinity; a NaN becomes one quiet NaN that keeps the sign but not the
    // payload.
    if (e == 255)
        return static_cast<std::uint16_t> (sign | (m != 0 ? 0x7e00u : 0x7c00u));
    // Zeros and subnormal floats lie far below the smallest half, 2^-24, so only the sign is left.
    if (e == 0)
        return sign;

    const int exponent = static_cast<int> (e) - 127;
    if (exponent > 15)
        return static_cast<std::uint16_t> (sign | 0x7c00u);

    const std::uint32_t mantissa = m + 0x800000u;
    // Below 2^-14 the result is subnormal and counts units of 2^-24, so the shift grows as the
    // exponent falls: 2^-15 is shifted by 14 and gives 512.
    const int shift = exponent >= -14 ? 13 : -exponent - 1;
    std::uint32_t q = 0;
    // From a shift of 25 on, the value is under half of the smallest unit and rounds to 0. At 24,
    // exactly 2^-25 is a tie and goes to 0, while anything larger gives 1.
    if (shift <= 24)
    {
        q = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
        const std::uint32_t half = 1u << (shift - 1);
        // 1 + 2^-11 is a tie on the even 0x400 and stays there; 1 + 3 x 2^-11 is a tie on the odd
        // 0x401 and goes up to 0x402.
        if (rest > half || (rest == half && (q & 1u) != 0))
            ++q;
    }
    // The hidden bit, now at bit 10, lifts the exponent field; a rounding carry moves into it.
    if (exponent >= -14)
        q += static_cast<std::uint32_t> (exponent + 14) * 1024u;

    // 65520 rounds up to 2048, and with 29 x 1024 added it reaches 0x7c00, infinity. The largest
    // finite half is 65504.
    const std::uint32_t magnitude = q >= 0x7c00u ? 0x7c00u : q;
    return static_cast<std::uint16_t> (sign | magnitude);
}

} // namespace vm_worker
