#pragma once

// Arrays of an analysis result as NumPy .npy files, version 1.0: little-endian float16 or
// float32 in C order, with NumPy's own header padding, so that NumPy and our reader both read
// them. The whole file is built in memory; writing it is the caller's.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vm_worker
{

/** The values as float16 with shape (count,). */
[[nodiscard]] std::vector<unsigned char> npy_float16 (std::span<const float> values);

/** The values as float16 with shape (rows, columns).
    @throws std::runtime_error "npy_float16: the shape does not match the number of values."
    unless rows x columns is the count. */
[[nodiscard]] std::vector<unsigned char> npy_float16 (std::span<const float> values, std::uint64_t rows,
                                                      std::uint64_t columns);

/** The values as float32 with shape (count,). */
[[nodiscard]] std::vector<unsigned char> npy_float32 (std::span<const float> values);

/** The values as float32 with shape (rows, columns).
    @throws std::runtime_error "npy_float32: the shape does not match the number of values."
    unless rows x columns is the count. */
[[nodiscard]] std::vector<unsigned char> npy_float32 (std::span<const float> values, std::uint64_t rows,
                                                      std::uint64_t columns);

/** The file's bytes: magic, version 1.0, header length, header text padded so the data starts
    on a multiple of 64 (with room for the first dimension to grow to 21 digits), then the data.
    @throws std::runtime_error "The array has too many dimensions for a .npy header." when the
    header would pass 65535 bytes. */
[[nodiscard]] std::vector<unsigned char> npy_encode (std::string_view descr, std::span<const std::uint64_t> shape,
                                                     std::span<const unsigned char> data);

/** "(N,)" for one dimension, "(R, C)" for two, "()" for none. */
[[nodiscard]] std::string npy_shape_text (std::span<const std::uint64_t> shape);

/** The IEEE 754 binary16 pattern nearest to x (ties to even), overflowing to infinity at 65520;
    every NaN becomes 0x7e00 with its sign. */
[[nodiscard]] std::uint16_t float_to_half (float x) noexcept;

} // namespace vm_worker
