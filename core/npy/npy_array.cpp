/*
 * Reads NumPy .npy arrays and refuses what does not fit the narrow form it supports, by throwing
 * std::runtime_error. parse_npy_layout checks the magic, the version and the three header fields
 * and computes where the data starts and how long it is. parse_npy builds on that layout, checks
 * it against the bytes really held and copies the data out. The functions that take a path fetch
 * the bytes and put the path in front of a parser's message. The typed readers of NpyArray then
 * turn the raw bytes into floats.
 */
#include "core/npy/npy_array.h"

#include "core/files/files.h"
#include "core/numbers/reference_numbers.h"
#include "core/platform/paths.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace velmora
{

namespace
{
    [[noreturn]] void refuse (const std::string& message) { throw std::runtime_error (message); }

    // Building the number from single bytes gives the same result on a host of either byte order.
    // The casts come before the shifts because a byte of 0x80 or more, promoted to int, would be
    // shifted into the sign bit.
    std::uint32_t little_endian_u32 (const unsigned char* p) noexcept
    {
        return static_cast<std::uint32_t> (p[0]) | static_cast<std::uint32_t> (p[1]) << 8
             | static_cast<std::uint32_t> (p[2]) << 16 | static_cast<std::uint32_t> (p[3]) << 24;
    }

    bool is_digit (char c) noexcept { return c >= '0' && c <= '9'; }

    // A crafted shape can multiply past 64 bits and wrap to a small byte count; such a header
    // must never yield an array whose shape claims more than its data holds.
    [[noreturn]] void refuse_oversized_shape()
    {
        refuse ("The .npy header declares an array too large for any file to hold.");
    }

    // Without the check, 2^32 times 2^32 would wrap to 0 and pass for an empty array.
    std::uint64_t checked_multiply (std::uint64_t a, std::uint64_t b)
    {
        std::uint64_t product = 0;
        if (__builtin_mul_overflow (a, b, &product))
            refuse_oversized_shape();
        return product;
    }

    [[noreturn]] void refuse_shape() { refuse ("The .npy header has no shape."); }

    // This can stop at the end of the text, so callers test i against the size before they index.
    void skip_spaces (std::string_view text, std::size_t& i)
    {
        while (i < text.size() && text[i] == ' ')
            ++i;
    }

    // Only the tuple form in which the format writes a shape: "()", "(3,)", "(2, 3)", a last
    // comma allowed, spaces between the parts. Anything else (a sign, a fraction, a hex
    // number, a lone "(3)") is refused rather than read as digits with separators between.
    std::vector<std::uint64_t> read_shape (std::string_view header)
    {
        const auto position = npy_value_position (header, "shape");
        if (! position || header[*position] != '(')
            refuse_shape();

        std::vector<std::uint64_t> shape;
        std::size_t i = *position + 1;
        // Remembers whether the last number was followed by a comma. It decides both whether
        // another number may follow and whether a single number counts as a tuple.
        bool comma_after_last = false;
        for (;;)
        {
            skip_spaces (header, i);
            if (i == header.size())
                refuse_shape();
            if (header[i] == ')')
                break;
            // A number may stand only at the start or after a comma, so "(2 3)" is refused at the
            // 3 and "(2,,3)" at the second comma.
            if (! is_digit (header[i]) || (! shape.empty() && ! comma_after_last))
                refuse_shape();

            std::uint64_t value = 0;
            for (; i < header.size() && is_digit (header[i]); ++i)
            {
                const auto digit = static_cast<std::uint64_t> (header[i] - '0');
                // The test runs before the multiplication, which could already wrap. For
                // 18446744073709551615, the largest value, the last digit 5 still passes with
                // value 1844674407370955161; a last digit of 6 lowers the limit to
                // 1844674407370955160 and is refused.
                if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                    refuse_oversized_shape();
                value = value * 10 + digit;
            }
            shape.push_back (value);

            skip_spaces (header, i);
            comma_after_last = i < header.size() && header[i] == ',';
            if (comma_after_last)
                ++i;
        }
        // "(3)" is a number in parentheses, not a tuple.
        if (shape.size() == 1 && ! comma_after_last)
            refuse_shape();
        // For "()" the loop ends at once and the shape stays empty, which means a scalar.
        return shape;
    }

    std::uint32_t item_size_of (const std::string& type)
    {
        // The first two characters are the byte order and the kind, so "<f4" leaves "4". A shorter
        // text is handled apart because substr would throw its own exception for a start past the
        // end.
        const std::string_view digits = type.size() < 2 ? std::string_view() : std::string_view (type).substr (2);
        std::uint64_t value = 0;
        bool ok = ! digits.empty();
        for (const char c : digits)
        {
            if (! is_digit (c))
            {
                ok = false;
                break;
            }
            value = value * 10 + static_cast<std::uint64_t> (c - '0');
            // Testing after each digit keeps value small enough that the next multiplication by
            // ten cannot wrap 64 bits.
            if (value > std::numeric_limits<std::uint32_t>::max())
            {
                ok = false;
                break;
            }
        }
        if (! ok)
            refuse ("The .npy file has the type " + type + ", whose item size cannot be read.");
        return static_cast<std::uint32_t> (value);
    }

    [[noreturn]] void refuse_type (const std::string& descr, const char* wanted)
    {
        refuse ("The array has the type " + descr + ", not " + wanted + ".");
    }
} // namespace

std::optional<std::size_t> npy_value_position (std::string_view header, std::string_view key)
{
    // The quotes and the colon are part of the search, so a key is not found inside a longer word.
    // The text must match exactly; a blank before the colon would not be found.
    const std::string needle = "'" + std::string (key) + "':";
    const auto found = header.find (needle);
    if (found == std::string_view::npos)
        refuse ("The .npy header has no '" + std::string (key) + "'.");
    auto position = found + needle.size();
    while (position < header.size() && header[position] == ' ')
        ++position;
    if (position == header.size())
        return std::nullopt;
    return position;
}

NpyLayout parse_npy_layout (std::span<const unsigned char> bytes)
{
    static constexpr unsigned char magic[] = { 0x93, 'N', 'U', 'M', 'P', 'Y' };
    // Ten bytes cover the six of the magic, the two of the version and a two-byte header length,
    // so bytes 6 to 9 can be read below.
    if (bytes.size() < 10 || std::memcmp (bytes.data(), magic, sizeof magic) != 0)
        refuse ("Not a .npy file.");

    std::uint64_t header_length = 0;
    std::uint64_t header_start = 0;
    switch (bytes[6])
    {
        case 1:
            // Version 1 stores the length in two bytes: 0x76 0x00 is 118, and with the start at 10
            // the data begins at 128.
            header_length = static_cast<std::uint64_t> (bytes[8]) | static_cast<std::uint64_t> (bytes[9]) << 8;
            header_start = 10;
            break;
        case 2:
        case 3:
            // Versions 2 and 3 store the length in four bytes, which puts the header two bytes
            // further on than the first check covered.
            if (bytes.size() < 12)
                refuse ("The .npy file is cut short.");
            header_length = little_endian_u32 (bytes.data() + 8);
            header_start = 12;
            break;
        default:
            refuse ("A .npy file of an unknown version.");
    }

    NpyLayout layout;
    layout.data_start = header_start + header_length;
    // This check must precede the view below, which would otherwise reach past the bytes held.
    if (bytes.size() < layout.data_start)
        refuse ("The .npy file is cut short.");
    // The view refers into the caller's bytes. What the layout keeps from it is copied, so the
    // layout does not depend on them afterwards.
    const std::string_view header (reinterpret_cast<const char*> (bytes.data() + header_start),
                                   static_cast<std::size_t> (header_length));

    const auto descr_position = npy_value_position (header, "descr");
    // A plain type is a quoted string; a structured one is written as a list and so does not begin
    // with a quote.
    if (! descr_position || header[*descr_position] != '\'')
        refuse ("The .npy file holds a structured type, which is not read.");
    const auto type_start = *descr_position + 1;
    const auto type_end = header.find ('\'', type_start);
    // When the closing quote is missing, the rest of the header becomes the type and is left to
    // the checks that follow.
    layout.descr = std::string (header.substr (type_start, type_end == std::string_view::npos ? std::string_view::npos
                                                                                             : type_end - type_start));
    // A type that names its byte order rightly but no item size ("|O", objects) is refused by
    // the item size below.
    if (layout.descr.empty() || (layout.descr[0] != '<' && layout.descr[0] != '|'))
        refuse ("The .npy file is not little-endian: " + layout.descr);

    const auto order_position = npy_value_position (header, "fortran_order");
    if (! order_position)
        refuse ("The .npy header has no value for 'fortran_order'.");
    if (header.substr (*order_position, 5) != "False")
        refuse ("The .npy file is in Fortran order, which is not read.");

    layout.shape = read_shape (header);

    const std::uint64_t item_size = item_size_of (layout.descr);
    // Any zero dimension empties the array, however large the others are.
    layout.count = 1;
    // Zeros are looked for first because the product is formed from left to right: the shape
    // (2^40, 2^40, 0) would be refused as too large before its zero was reached.
    if (std::find (layout.shape.begin(), layout.shape.end(), 0) != layout.shape.end())
        layout.count = 0;
    else
        for (const auto dimension : layout.shape)
            layout.count = checked_multiply (layout.count, dimension);
    layout.data_size = checked_multiply (layout.count, item_size);
    // Keeps data_start + data_size within 64 bits, since read_npy adds the two to find how much to
    // read.
    if (layout.data_size > std::numeric_limits<std::uint64_t>::max() - layout.data_start)
        refuse_oversized_shape();
    return layout;
}

NpyArray parse_npy (std::span<const unsigned char> bytes)
{
    auto layout = parse_npy_layout (bytes);
    // The subtraction cannot wrap, because parse_npy_layout has already refused input shorter than
    // data_start.
    if (bytes.size() - layout.data_start < layout.data_size)
        refuse ("The .npy file holds fewer elements than its header says.");
    NpyArray array;
    array.descr = std::move (layout.descr);
    array.shape = std::move (layout.shape);
    const auto* first = bytes.data() + layout.data_start;
    // Only the declared size is copied; bytes after it are ignored.
    array.data.assign (first, first + layout.data_size);
    return array;
}

NpyArray read_npy (const std::filesystem::path& path)
{
    // Reading stands outside the try block so that a failure to read the file passes on without
    // the path being added.
    const auto bytes = read_file (path);
    try
    {
        return parse_npy (bytes);
    }
    catch (const std::runtime_error& e)
    {
        throw std::runtime_error (display_path (path).string() + ": " + e.what());
    }
}

NpyLayout read_npy_layout (const std::filesystem::path& path)
{
    // A version-1 header ends by byte 10 + 65535 = 65545, within the room read here, so the length
    // test below concerns only versions 2 and 3.
    const auto bytes = read_file_start (path, npy_header_room);
    try
    {
        // A header that runs past what was read is longer than any array needs.
        if (bytes.size() == npy_header_room && (bytes[6] == 2 || bytes[6] == 3)
            && 12 + std::uint64_t (little_endian_u32 (bytes.data() + 8)) > bytes.size())
            refuse ("The .npy header is longer than any array needs.");
        return parse_npy_layout (bytes);
    }
    catch (const std::runtime_error& e)
    {
        throw std::runtime_error (display_path (path).string() + ": " + e.what());
    }
}

NpyArray read_npy (const std::filesystem::path& path, std::uint64_t most_elements)
{
    // A first, bounded read finds the declared size, so an array with too many elements is refused
    // before memory is taken for its data.
    const auto layout = read_npy_layout (path);
    if (layout.count > most_elements)
        throw std::runtime_error (display_path (path).string() + ": The .npy file holds " + std::to_string (layout.count)
                                  + " elements, more than the " + std::to_string (most_elements) + " expected.");
    // Only the declared data is read, whatever follows it in the file.
    const auto bytes = read_file_start (path, static_cast<std::size_t> (layout.data_start + layout.data_size));
    try
    {
        // The header is parsed again from the second read, so the size check works on the very
        // bytes that are copied.
        return parse_npy (bytes);
    }
    catch (const std::runtime_error& e)
    {
        throw std::runtime_error (display_path (path).string() + ": " + e.what());
    }
}

std::vector<float> NpyArray::float32_values() const
{
    if (descr != "<f4")
        refuse_type (descr, "<f4");
    std::vector<float> values (data.size() / 4);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // The four bytes are put together as an integer and copied bit for bit, which keeps NaN
        // payloads and avoids reading the buffer through a float pointer.
        const std::uint32_t bits = little_endian_u32 (data.data() + 4 * i);
        std::memcpy (&values[i], &bits, sizeof bits);
    }
    return values;
}

std::vector<float> NpyArray::float16_values() const
{
    if (descr != "<f2")
        refuse_type (descr, "<f2");
    std::vector<float> values (data.size() / 2);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // The low byte comes first: 0x00 0x3c gives 0x3c00, which half_to_float turns into 1.0.
        const auto bits = static_cast<std::uint16_t> (data[2 * i] | data[2 * i + 1] << 8);
        values[i] = half_to_float (bits);
    }
    return values;
}

} // namespace velmora
