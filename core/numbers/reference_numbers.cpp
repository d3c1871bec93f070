/*
 * Rounds, formats, parses, divides and sums numbers by the rules Python follows, such as ties to
 * even, the shortest text that reads back, and a remainder with the divisor's sign. Decimal
 * rounding goes through text: round_decimals writes the number with fixed_text, which py_fixed
 * shares, and reads it back with read_fixed_text. Whole-number rounding relies on the
 * floating-point environment being in its default mode, round to nearest. WideSum keeps a 128-bit
 * two's-complement total in two words, so sums may pass 64 bits and are checked only when read.
 * The functions keep no state between calls.
 */
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace velmora
{
namespace
{
// Used as the bound instead of the largest 64-bit integer, which no double holds exactly and which
// would round up to this value.
constexpr double two_pow_63 = 9223372036854775808.0;
// Up to this size each whole number has an exact double, which is what both fast paths below
// depend on.
constexpr std::uint64_t two_pow_53 = std::uint64_t { 1 } << 53;
constexpr std::uint64_t two_pow_54 = std::uint64_t { 1 } << 54;
constexpr std::uint64_t two_pow_55 = std::uint64_t { 1 } << 55;
constexpr int largest_decimals = 999999999;

// 10^0 .. 10^22, every one exact in a double.
constexpr double exact_powers_of_ten[] = { 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

// Fixed-point text of a finite x in at most `capacity` bytes, sign included;
// nullopt when it does not fit. The standard library's fixed conversion with a
// precision rounds the exact binary value, ties to even.
std::optional<std::string> fixed_text (double x, int n, std::size_t capacity)
{
    // A negative precision means 6, as it does for printf.
    if (n < 0)
        n = 6;
    if (n > largest_decimals)
        return std::nullopt;

    std::string text (capacity, '\0');
    std::size_t start = 0;
    // signbit also sees the sign of -0.0, which x < 0 would miss. The sign is written by hand and
    // the digits come from the absolute value, so -0.04 with one decimal gives "-0.0".
    if (std::signbit (x))
    {
        if (capacity == 0)
            return std::nullopt;
        text[0] = '-';
        start = 1;
    }

    const auto result = std::to_chars (text.data() + start, text.data() + text.size(),
                                       std::fabs (x), std::chars_format::fixed, n);
    if (result.ec != std::errc {})
        return std::nullopt;

    text.resize (static_cast<std::size_t> (result.ptr - text.data()));
    return text;
}

std::optional<std::string> non_finite_text (double x)
{
    // A NaN is written without a sign, whatever its sign bit says.
    if (std::isnan (x))
        return "nan";
    if (std::isinf (x))
        return x > 0 ? "inf" : "-inf";
    return std::nullopt;
}

bool is_digit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The value of a decimal number that lies outside the double range: +-infinity
// when its first significant digit stands above the units place, else +-0.0.
// `number` is exactly the span the conversion matched: [-]digits[.digits][e[+-]digits].
double out_of_range_value (std::string_view number) noexcept
{
    std::size_t i = 0;
    const bool negative = ! number.empty() && number[0] == '-';
    if (negative)
        ++i;

    // Decimal power of the first non-zero digit before the exponent is applied.
    std::int64_t whole_digits = 0;
    // In the loop below this first holds the index of the first non-zero digit, counted from the
    // left; only afterwards is it turned into a power of ten.
    std::int64_t first_power = 0;
    bool found = false;
    for (; i < number.size() && is_digit (number[i]); ++i)
    {
        if (! found && number[i] != '0')
        {
            found = true;
            first_power = whole_digits;
        }
        ++whole_digits;
    }
    // In "0123" the first non-zero digit has index 1 of 4, which gives 4 - 1 - 1 = 2, the hundreds
    // place.
    if (found)
        first_power = whole_digits - 1 - first_power;

    if (i < number.size() && number[i] == '.')
    {
        ++i;
        std::int64_t place = 0;
        for (; i < number.size() && is_digit (number[i]); ++i)
        {
            ++place;
            if (! found && number[i] != '0')
            {
                found = true;
                // After the point the power is the negated place, so "0.005" gives -3.
                first_power = -place;
            }
        }
    }

    // Saturate the exponent: anything beyond a trillion decides the outcome alone.
    constexpr std::int64_t exponent_cap = 1000000000000;
    std::int64_t exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E'))
    {
        ++i;
        bool exponent_negative = false;
        if (i < number.size() && (number[i] == '-' || number[i] == '+'))
        {
            exponent_negative = number[i] == '-';
            ++i;
        }
        // Capping at each step keeps the product near 10^13 at most, so a long run of exponent
        // digits cannot overflow.
        for (; i < number.size() && is_digit (number[i]); ++i)
            exponent = std::min (exponent * 10 + (number[i] - '0'), exponent_cap);
        if (exponent_negative)
            exponent = -exponent;
    }

    // The number is known to be out of range, so it is either enormous or tiny and the sign of the
    // power is enough to tell which. "1e999" gives 0 + 999 and infinity; "0.001e-400" gives -3 -
    // 400 and zero.
    const double magnitude = first_power + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}
} // namespace

//==============================================================================
std::int64_t py_round (double x)
{
    // NaN has to be refused here, because both comparisons in the range test are false for it and
    // the cast would be undefined.
    if (! std::isfinite (x))
        throw std::range_error ("py_round: the value is not a finite number.");

    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint (x);
    // The bounds differ on purpose: -2^63 itself fits a 64-bit integer, while +2^63 does not.
    if (rounded >= two_pow_63 || rounded < -two_pow_63)
        throw std::range_error ("py_round: the value does not fit 64 bits.");

    return static_cast<std::int64_t> (rounded);
}

std::int64_t round_q16 (double x)
{
    // Sixteen fraction bits: 1.5 becomes 98304. A value too large after scaling throws in
    // py_round.
    return py_round (x * 65536.0);
}

double round_even (double x)
{
    // Unlike py_round this stays a double, so infinities and NaNs pass through and no range is
    // checked.
    return std::nearbyint (x);
}

double round_decimals (double x, int n)
{
    if (! std::isfinite (x))
        return x;

    // The text rounds the exact binary value. 2.675 is stored slightly below that number, so two
    // decimals give 2.67, while scaling by 100 first would yield 267.5 and round up. The 400 bytes
    // hold the 309 whole digits of the largest double, a sign, the point and 89 decimals; text
    // that needs more throws.
    const auto text = fixed_text (x, n, 400);
    if (! text)
        throw std::runtime_error ("round_decimals: the number does not fit.");

    return read_fixed_text (*text);
}

double read_fixed_text (std::string_view text)
{
    // Fast path: a whole number below 2^53 divided by an exact power of ten is
    // one correctly rounded division.
    {
        std::size_t i = 0;
        const bool negative = ! text.empty() && text[0] == '-';
        if (negative)
            ++i;

        std::uint64_t whole = 0;
        int decimals = 0;
        int digits = 0;
        bool seen_point = false;
        bool fast = true;
        for (; i < text.size() && fast; ++i)
        {
            const char c = text[i];
            if (c == '.' && ! seen_point)
            {
                seen_point = true;
            }
            else if (is_digit (c))
            {
                whole = whole * 10 + static_cast<std::uint64_t> (c - '0');
                ++digits;
                if (seen_point)
                    ++decimals;
                // Checked after each digit, so whole stays below 2^53 before the next
                // multiplication and cannot wrap, and decimals stays within the table of powers.
                fast = whole < two_pow_53 && decimals <= 22;
            }
            else
            {
                fast = false;
            }
        }

        // Requiring a digit sends "", "-" and "." to the slow path, which fails on them instead of
        // returning 0.
        if (fast && digits > 0)
        {
            // Both operands are exact here, so the division is the only rounding: "2.67" is 267 /
            // 100.
            const double magnitude = static_cast<double> (whole) / exact_powers_of_ten[decimals];
            return negative ? -magnitude : magnitude;
        }
    }

    std::istringstream stream { std::string (text) };
    // The classic locale fixes the decimal point as '.', whatever the program's global locale is.
    stream.imbue (std::locale::classic());
    double value = 0.0;
    stream >> value;
    if (stream.fail())
        throw std::runtime_error ("round_decimals: the number cannot be read back.");

    return value;
}

//==============================================================================
std::string py_fixed (double x, int n)
{
    if (auto text = non_finite_text (x))
        return *text;

    auto text = fixed_text (x, n, 512);
    if (! text)
        throw std::runtime_error ("py_fixed: the number does not fit.");

    return *text;
}

std::string py_repr (double x)
{
    if (auto text = non_finite_text (x))
        return *text;
    // Zero is answered here, and by its sign bit, since the comparison used for the minus sign
    // further down cannot see -0.0.
    if (x == 0.0)
        return std::signbit (x) ? "-0.0" : "0.0";

    char buffer[64];
    // Without a precision, to_chars writes the fewest digits that read back to the same double.
    // The digits and the exponent are then taken apart and laid out again by the rules below.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), std::fabs (x),
                                       std::chars_format::scientific);
    if (result.ec != std::errc {})
        throw std::runtime_error ("py_repr: the number does not fit.");

    // The shortest form comes as d[.ddd]e(+|-)XX.
    const std::string_view scientific (buffer, static_cast<std::size_t> (result.ptr - buffer));
    const auto e_at = scientific.find ('e');
    std::string digits;
    for (const char c : scientific.substr (0, e_at))
        if (c != '.')
            digits += c;

    int exponent = 0;
    const auto exponent_text = scientific.substr (e_at + 1);
    // The exponent in this form carries a sign in front, so the digits begin one character later:
    // "1.25e-05" gives the digits "125" and the exponent -5.
    const bool exponent_negative = exponent_text[0] == '-';
    for (const char c : exponent_text.substr (1))
        exponent = exponent * 10 + (c - '0');
    if (exponent_negative)
        exponent = -exponent;

    const int k = static_cast<int> (digits.size());
    std::string text = x < 0 ? "-" : "";

    // Plain notation runs from 0.0001 up to below 1e16: 1e15 is "1000000000000000.0", while 1e16
    // becomes "1e+16" and 0.00001 becomes "1e-05".
    if (exponent >= -4 && exponent <= 15)
    {
        if (exponent < 0)
        {
            text += "0.";
            // The digits "125" with exponent -3 take two zeros after the point and give "0.00125".
            text.append (static_cast<std::size_t> (-exponent - 1), '0');
            text += digits;
        }
        else if (exponent + 1 < k)
        {
            // The point falls inside the digits: "12345" with exponent 2 gives "123.45".
            text += digits.substr (0, static_cast<std::size_t> (exponent + 1));
            text += '.';
            text += digits.substr (static_cast<std::size_t> (exponent + 1));
        }
        else
        {
            text += digits;
            // Zeros fill up to the units place, and ".0" marks the number as a float: "12" with
            // exponent 3 gives "1200.0".
            text.append (static_cast<std::size_t> (exponent + 1 - k), '0');
            text += ".0";
        }
        return text;
    }

    text += digits[0];
    if (k > 1)
    {
        text += '.';
        text += digits.substr (1);
    }
    text += exponent < 0 ? "e-" : "e+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    // The exponent has at least two digits, so a single one gets a leading zero.
    if (magnitude < 10)
        text += '0';
    text += std::to_string (magnitude);
    return text;
}

ParsedDouble parse_double (std::string_view text) noexcept
{
    if (text.empty())
        return {};

    const char* const first = text.data();
    const char* const last = first + text.size();
    double value = 0.0;
    // from_chars ignores the locale and accepts neither leading blanks nor a plus sign, so such
    // text counts as not a number.
    const auto result = std::from_chars (first, last, value, std::chars_format::general);

    if (result.ec == std::errc::invalid_argument)
        return {};

    // from_chars leaves value untouched when the number is out of range but still reports where it
    // ended, so the matched span is examined to choose infinity or zero.
    if (result.ec == std::errc::result_out_of_range)
        value = out_of_range_value (std::string_view (first, static_cast<std::size_t> (result.ptr - first)));

    // The second field says whether the whole text was used: "1.5x" gives 1.5 and false.
    return { value, result.ptr == last };
}

//==============================================================================
double py_median (std::vector<double> values)
{
    if (values.empty())
        throw std::invalid_argument ("py_median: no values.");

    // NaNs go last: a plain '<' is no strict weak ordering once a NaN is in the
    // list, and std::sort may then run past the ends.
    std::sort (values.begin(), values.end(), [] (double a, double b) {
        return a < b || (std::isnan (b) && ! std::isnan (a));
    });

    const std::size_t n = values.size();
    // An odd count has one middle value; an even one takes the mean of the two, so 1, 2, 3, 4
    // gives 2.5.
    if (n % 2 == 1)
        return values[n / 2];
    return (values[n / 2 - 1] + values[n / 2]) * 0.5;
}

double py_fsum (std::span<const double> values) noexcept
{
    if (values.empty())
        return 0.0;

    // Adding 0.0 turns a leading -0.0 into 0.0.
    double s = values[0] + 0.0;
    double c = 0.0;
    for (std::size_t i = 1; i < values.size(); ++i)
    {
        const double v = values[i];
        const double t = s + v;
        // c gathers what each addition rounds away, found by starting from the larger operand. For
        // 1e16, 1, -1e16 the 1 is lost from s but kept in c, so the result is 1 where a plain loop
        // gives 0.
        if (std::fabs (s) >= std::fabs (v))
            c += (s - t) + v;
        else
            c += (v - t) + s;
        s = t;
    }

    // Once an infinity has entered the sum, c is a NaN; leaving it out keeps the infinite result.
    if (c != 0.0 && std::isfinite (c))
        s += c;
    return s;
}

double py_true_divide (std::int64_t a, std::int64_t b) noexcept
{
    // Subtracting in unsigned arithmetic gives 2^63 for the smallest integer, whose negation would
    // overflow as a signed value.
    const auto magnitude = [] (std::int64_t v) {
        return v < 0 ? std::uint64_t { 0 } - static_cast<std::uint64_t> (v) : static_cast<std::uint64_t> (v);
    };
    const std::uint64_t ua = magnitude (a);
    const std::uint64_t ub = magnitude (b);

    // Exact operands need only the one rounding of the division. A zero divisor must also leave
    // here, as the integer division below is undefined for it; the result is then an infinity or,
    // for 0 / 0, a NaN.
    if ((ua <= two_pow_53 && ub <= two_pow_53) || a == 0 || b == 0)
        return static_cast<double> (a) / static_cast<double> (b);

    // Long division to 55 significant bits (two guard bits), remembering whether
    // anything below them is non-zero, then one rounding to 53 bits.
    std::uint64_t q = ua / ub;
    int e = 0;
    bool sticky = false;
    // A quotient of more than 55 bits is shortened, and sticky records whether a dropped bit was
    // set. The exponent e follows, so q times 2^e keeps standing for the quotient.
    while (q >= two_pow_55)
    {
        sticky = sticky || (q & 1) != 0;
        q >>= 1;
        ++e;
    }

    std::uint64_t r = ua % ub;
    // A quotient that is too short gains one bit at a time from the remainder, as in long
    // division. This ends because a is not zero here.
    while (q < two_pow_54)
    {
        r *= 2; // r < ub <= 2^63, so this does not wrap
        std::uint64_t bit = 0;
        if (r >= ub)
        {
            r -= ub;
            bit = 1;
        }
        q = 2 * q + bit;
        --e;
    }

    std::uint64_t mantissa = q >> 2;
    const std::uint64_t guard = q & 3;
    // The two guard bits are the part below the mantissa: 3 is above one half, and 2 is exactly
    // one half unless sticky or the remainder adds something. A true tie rounds up only from an
    // odd mantissa.
    if (guard == 3 || (guard == 2 && (sticky || r != 0 || (mantissa & 1) != 0)))
        ++mantissa;

    // The 2 added to the exponent makes up for the guard bits shifted out. A mantissa that was
    // rounded up to 2^53 is still exact as a double.
    const double result = std::ldexp (static_cast<double> (mantissa), e + 2);
    return (a < 0) != (b < 0) ? -result : result;
}

std::int64_t py_mod (std::int64_t a, std::int64_t b) noexcept
{
    // The caller must rule out a zero divisor, since the assert is gone in builds that define
    // NDEBUG.
    assert (b != 0);
    // INT64_MIN % -1 traps on common hardware; the remainder is 0 anyway.
    if (b == -1)
        return 0;

    std::int64_t r = a % b;
    // C++ gives the remainder the sign of a; adding b moves it to the sign of b. -7 and 3 give -1
    // and then 2, while 7 and -3 give 1 and then -2.
    if (r != 0 && ((r < 0) != (b < 0)))
        r += b;
    return r;
}

double py_exp (double x) noexcept
{
    return std::exp (x);
}

double py_log (double x) noexcept
{
    return std::log (x);
}

double py_pow (double x, double y) noexcept
{
    return std::pow (x, y);
}

double py_sqrt (double x) noexcept
{
    return std::sqrt (x);
}

//==============================================================================
void WideSum::add (std::int64_t v) noexcept
{
    const std::uint64_t before = low;
    low += static_cast<std::uint64_t> (v);

    // Unsigned arithmetic on the high word keeps even an absurd overflow defined.
    std::uint64_t h = static_cast<std::uint64_t> (high);
    // A negative v extended to 128 bits has a high word of all ones, which is the same as
    // subtracting 1.
    if (v < 0)
        h -= 1;
    // A low word that got smaller has wrapped, which is a carry. Adding -3 to 5 wraps low to 2,
    // and this carry cancels the 1 subtracted above.
    if (low < before)
        h += 1;
    high = static_cast<std::int64_t> (h);
}

bool WideSum::fits_int64() const noexcept
{
    // The total fits when the high word merely repeats the top bit of the low one. A total of 2^63
    // has high 0 but that top bit set, so it does not fit.
    const std::int64_t sign_extension = static_cast<std::int64_t> (low) < 0 ? -1 : 0;
    return high == sign_extension;
}

int WideSum::compare (std::int64_t v) const noexcept
{
    // A total outside 64 bits lies beyond any v, so its sign alone decides.
    if (! fits_int64())
        return high < 0 ? -1 : 1;

    const auto sum = static_cast<std::int64_t> (low);
    return sum < v ? -1 : (sum > v ? 1 : 0);
}

std::int64_t WideSum::value() const
{
    if (! fits_int64())
        throw std::range_error ("The sum does not fit a 64-bit whole number.");
    return static_cast<std::int64_t> (low);
}

std::string WideSum::to_text() const
{
    const bool negative = high < 0;
    std::uint64_t mag_low = low;
    std::uint64_t mag_high = static_cast<std::uint64_t> (high);
    if (negative)
    {
        // Two's-complement negation over the whole 128 bits.
        mag_low = ~mag_low + 1;
        // The 1 added to the low word carries on only if that word became 0, which happens when it
        // was 0 before.
        mag_high = ~mag_high + (mag_low == 0 ? 1 : 0);
    }

    // Most significant 32-bit word first.
    std::uint32_t words[4] = { static_cast<std::uint32_t> (mag_high >> 32), static_cast<std::uint32_t> (mag_high),
                               static_cast<std::uint32_t> (mag_low >> 32), static_cast<std::uint32_t> (mag_low) };

    std::vector<std::uint32_t> chunks; // least significant first, each below 10^9
    const auto is_zero = [&words] {
        return std::all_of (std::begin (words), std::end (words), [] (std::uint32_t w) { return w == 0; });
    };
    // The body runs at least once, so a total of zero still yields one chunk and the text "0".
    do
    {
        std::uint64_t remainder = 0;
        for (auto& word : words)
        {
            // The remainder is below 10^9, so the shifted value fits 64 bits and its quotient fits
            // the 32-bit word it replaces.
            const std::uint64_t current = (remainder << 32) | word;
            word = static_cast<std::uint32_t> (current / 1000000000);
            remainder = current % 1000000000;
        }
        chunks.push_back (static_cast<std::uint32_t> (remainder));
    } while (! is_zero());

    std::string text = negative ? "-" : "";
    text += std::to_string (chunks.back());
    for (auto it = chunks.rbegin() + 1; it != chunks.rend(); ++it)
    {
        const std::string chunk = std::to_string (*it);
        // Chunks after the first need their leading zeros: 5000000007 splits into 5 and 7 and must
        // read "5000000007", not "57".
        text.append (9 - chunk.size(), '0');
        text += chunk;
    }
    return text;
}

//==============================================================================
float half_to_float (std::uint16_t bits) noexcept
{
    // The layout is one sign bit, five exponent bits and ten fraction bits. 0x3c00 has exponent 15
    // and fraction 0, so 1024 x 2^-10 = 1.0; 0x0001 has exponent 0 and gives 2^-24, the smallest
    // step.
    const std::uint32_t sign = (bits >> 15) & 1u;
    const int exponent = (bits >> 10) & 0x1f;
    const std::uint32_t m = bits & 0x3ffu;

    float magnitude = 0.0f;
    // Exponent 31 marks infinity or, with a non-zero fraction, a NaN, whose fraction bits move to
    // the top of the wider field.
    if (exponent == 31)
        magnitude = std::bit_cast<float> (m == 0 ? 0x7f800000u : (0x7f800000u | (m << 13)));
    else if (exponent == 0)
        magnitude = std::ldexp (static_cast<float> (m), -24);
    else
        magnitude = std::ldexp (static_cast<float> (m + 1024), exponent - 25);

    // Setting the sign as a bit, not by negation, carries it over for zeros and NaNs too.
    return std::bit_cast<float> (std::bit_cast<std::uint32_t> (magnitude) | (sign << 31));
}

} // namespace velmora
