#pragma once

// Number functions that reproduce, digit for digit, the reference arithmetic the
// analysis was written against, where it differs from the obvious native operation.
// All assume the default floating-point rounding mode (to nearest, ties to even).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

//==============================================================================
// Rounding

/** x rounded to the nearest whole number, ties to even.
    @throws std::range_error when x is not finite or the result does not fit 64 bits. */
[[nodiscard]] std::int64_t py_round (double x);

/** py_round (x * 65536): a 16.16 fixed-point value, with the same errors. */
[[nodiscard]] std::int64_t round_q16 (double x);

/** x rounded to the nearest whole value, ties to even. */
[[nodiscard]] double round_even (double x);

/** x rounded to n decimals the way its decimal text rounds (n < 0 counts as 6);
    NaN and infinities come back unchanged.
    @throws std::runtime_error when the text would not fit 400 bytes or n > 999999999. */
[[nodiscard]] double round_decimals (double x, int n);

/** The nearest double to a decimal text such as "-12.375".
    @throws std::runtime_error when the text cannot be read as a number. */
[[nodiscard]] double read_fixed_text (std::string_view text);

//==============================================================================
// Text of doubles

/** |x| with exactly n decimals (none and no '.' for n = 0, n < 0 counts as 6), correctly
    rounded with ties to even; '-' for a set sign bit; "nan", "inf", "-inf".
    @throws std::runtime_error when the text would exceed 512 bytes or n > 999999999. */
[[nodiscard]] std::string py_fixed (double x, int n);

/** The shortest text that reads back to x: "0.1", "1e-05", "1e+16", "-0.0", "nan", "inf". */
[[nodiscard]] std::string py_repr (double x);

/** Result of parse_double: the nearest double and whether the whole text was a number. */
struct ParsedDouble
{
    double value = 0.0;
    bool ok = false;
};

/** Decimal text ([-]digits[.digits][(e|E)[+-]digits], or inf, infinity, nan in any case;
    no '+' and no leading blanks) to the nearest double, ties to even. Out-of-range
    magnitudes give +-infinity or +-0.0. ok is true only when the whole text is the
    number; a valid prefix gives its value, no number at all gives 0.0. Never throws. */
[[nodiscard]] ParsedDouble parse_double (std::string_view text) noexcept;

//==============================================================================
// Statistics and sums

/** The median of the values (mean of the middle two for an even count).
    @throws std::invalid_argument for an empty list. */
[[nodiscard]] double py_median (std::vector<double> values);

/** Compensated sum of the values. */
[[nodiscard]] double py_fsum (std::span<const double> values) noexcept;

/** a / b correctly rounded to the nearest double, ties to even. */
[[nodiscard]] double py_true_divide (std::int64_t a, std::int64_t b) noexcept;

/** The remainder with the divisor's sign; b must not be 0. */
[[nodiscard]] std::int64_t py_mod (std::int64_t a, std::int64_t b) noexcept;

/** The C library's exp, log, pow and sqrt, one call site each for the decoder. */
[[nodiscard]] double py_exp (double x) noexcept;
/** See py_exp. */
[[nodiscard]] double py_log (double x) noexcept;
/** See py_exp. */
[[nodiscard]] double py_pow (double x, double y) noexcept;
/** See py_exp. */
[[nodiscard]] double py_sqrt (double x) noexcept;

//==============================================================================
/** A signed 128-bit sum of 64-bit whole numbers, so long runs of beat lengths
    can be added and compared without overflow. */
class WideSum
{
public:
    /** Adds v; never overflows in practice (2^64 additions stay far inside 128 bits). */
    void add (std::int64_t v) noexcept;

    /** Whether the sum lies in -2^63 .. 2^63 - 1. */
    [[nodiscard]] bool fits_int64() const noexcept;

    /** -1, 0 or 1 as the sum is below, equal to or above v. */
    [[nodiscard]] int compare (std::int64_t v) const noexcept;

    /** @throws std::range_error when the sum does not fit 64 bits. */
    [[nodiscard]] std::int64_t value() const;

    /** The full 128-bit value in decimal, with '-' for a negative sum. */
    [[nodiscard]] std::string to_text() const;

private:
    std::uint64_t low = 0;
    std::int64_t high = 0;
};

//==============================================================================
/** IEEE 754 binary16 bit pattern to float, exactly; a NaN keeps its payload in the
    top ten mantissa bits and the sign applies to every pattern (0x8000 is -0.0). */
[[nodiscard]] float half_to_float (std::uint16_t bits) noexcept;

} // namespace velmora
