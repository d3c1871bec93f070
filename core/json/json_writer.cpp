/*
 * Builds JSON text by appending to a string the caller passes in, so nested values need no strings
 * of their own. The compact form recurses through write and write_member, with append_text quoting
 * strings and write_number formatting numbers. The pretty form lays out its own lines and hands
 * shallow or very deep values to the compact one. A value that cannot be written throws partway,
 * and what was appended before the throw stays in the caller's string.
 */
#include "core/json/json_writer.h"

#include "core/numbers/reference_numbers.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace velmora
{

namespace
{
    constexpr char hex_digits[] = "0123456789abcdef";

    void append_u_escape (std::string& out, std::uint32_t unit)
    {
        out += "\\u";
        out += hex_digits[(unit >> 12) & 0xF];
        out += hex_digits[(unit >> 8) & 0xF];
        out += hex_digits[(unit >> 4) & 0xF];
        out += hex_digits[unit & 0xF];
    }

    struct Sequence
    {
        std::uint32_t code_point = 0;
        std::size_t length = 0;
    };

    /** The well-formed UTF-8 sequence that starts at i with a byte of 80 or more; nothing for
        a stray continuation byte, an overlong form, a sequence cut short or beyond U+10FFFF.
        Surrogates pass: the reader makes them from lone \u escapes, the escaped form writes
        them back as such, and the UTF-8 forms refuse them with their own sentence. */
    std::optional<Sequence> read_sequence (std::string_view bytes, std::size_t i)
    {
        const auto lead = static_cast<unsigned char> (bytes[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        std::uint32_t least = 0;
        // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so they
        // fall through to the refusal. least is the smallest code point that needs the length: E0
        // 80 80 decodes to 0, under 0x800, and is refused after the loop.
        if (lead >= 0xC2 && lead <= 0xDF)      { extra = 1; cp = lead & 0x1Fu; least = 0x80; }
        else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; cp = lead & 0x0Fu; least = 0x800; }
        else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; cp = lead & 0x07u; least = 0x10000; }
        else
            return std::nullopt;
        // The remaining size counts the lead byte too: a three-byte lead with two bytes left gives
        // 2 <= 2 and is refused before the loop could read past the end.
        if (bytes.size() - i <= extra)
            return std::nullopt;
        for (std::size_t k = i + 1; k <= i + extra; ++k)
        {
            const auto b = static_cast<unsigned char> (bytes[k]);
            if ((b & 0xC0u) != 0x80u)
                return std::nullopt;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (b & 0x3Fu);
        }
        // The lead byte alone does not keep the upper bound: F4 90 80 80 decodes to 0x110000.
        if (cp < least || cp > 0x10FFFF)
            return std::nullopt;
        return Sequence { cp, extra + 1 };
    }

    void append_indent (std::string& out, std::uint64_t blanks)
    {
        out.append (static_cast<std::size_t> (blanks), ' ');
    }
} // namespace

// Quotes, backslashes and control bytes are escaped in both modes; escape decides only what
// becomes of characters from U+0080 up.
void JsonWriter::append_text (std::string& out, std::string_view bytes, bool escape)
{
    out += '"';
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n)
    {
        // Plain char may be signed; without the cast a byte of 80 or more could compare as
        // negative and be taken for ASCII.
        const auto b = static_cast<unsigned char> (bytes[i]);
        if (b < 0x80)
        {
            switch (b)
            {
                case '"':  out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\t': out += "\\t"; break;
                case '\n': out += "\\n"; break;
                case '\f': out += "\\f"; break;
                case '\r': out += "\\r"; break;
                default:
                    if (b < 0x20)
                        append_u_escape (out, b);
                    else
                        out += static_cast<char> (b);
            }
            ++i;
            continue;
        }

        const auto sequence = read_sequence (bytes, i);
        if (! sequence)
            throw std::domain_error ("The text holds bytes that are not UTF-8, which cannot be written.");
        const std::uint32_t cp = sequence->code_point;
        const std::size_t end = i + sequence->length;

        if (escape)
        {
            // A high half's escape followed by a low half's reads back as the one character
            // of the pair; no escaped form keeps the two texts apart.
            if (cp >= 0xD800 && cp <= 0xDBFF && end < n)
                if (const auto next = read_sequence (bytes, end); next && next->code_point >= 0xDC00 && next->code_point <= 0xDFFF)
                    throw std::domain_error ("The text holds the two halves of a surrogate pair as two characters, which cannot "
                                             "be written so that they read back as two.");
            // A lone surrogate lands here too and is written as its single unit.
            if (cp < 0x10000)
            {
                append_u_escape (out, cp);
            }
            else
            {
                const std::uint32_t v = cp - 0x10000;
                append_u_escape (out, 0xD800 + (v >> 10));
                append_u_escape (out, 0xDC00 + (v & 0x3FF));
            }
        }
        else
        {
            if (cp >= 0xD800 && cp <= 0xDFFF)
                throw std::domain_error ("The text holds half of a surrogate pair, which cannot be written as UTF-8.");
            out.append (bytes.substr (i, end - i));
        }
        i = end;
    }
    out += '"';
}

std::string JsonWriter::write_text (std::string_view bytes, bool escape)
{
    std::string out;
    append_text (out, bytes, escape);
    return out;
}

void JsonWriter::write_number (std::string& out, const Json& value)
{
    switch (value.kind())
    {
        case Json::Kind::whole:
        {
            // A 64-bit integer takes at most 20 characters with its sign, so the conversion cannot
            // run out of room. to_chars adds no terminator, hence the append up to result.ptr.
            char buffer[24];
            const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value.as_int());
            out.append (buffer, result.ptr);
            return;
        }
        case Json::Kind::big_whole:
            out += value.as_big_integer();
            return;
        case Json::Kind::fraction:
        {
            const double d = value.as_double();
            // JSON has no spelling for NaN or infinity, so they must not reach the formatting.
            if (! std::isfinite (d))
                throw std::domain_error ("Out of range float values are not JSON compliant");
            out += py_repr (d);
            return;
        }
        default:
            throw std::logic_error ("Json: the value is not a number.");
    }
}

void JsonWriter::write_member (std::string& out, std::string_view key, const Json& value, bool escape, MarkerText* markers)
{
    append_text (out, key, escape);
    out += ": ";
    write (out, value, escape, markers);
}

// Each level of nesting is one more call. markers is passed down unchanged, so marker members are
// replaced at whatever depth they stand.
void JsonWriter::write (std::string& out, const Json& value, bool escape, MarkerText* markers)
{
    switch (value.kind())
    {
        case Json::Kind::null:
            out += "null";
            return;
        case Json::Kind::boolean:
            out += value.as_bool() ? "true" : "false";
            return;
        case Json::Kind::whole:
        case Json::Kind::big_whole:
        case Json::Kind::fraction:
            write_number (out, value);
            return;
        case Json::Kind::text:
            append_text (out, value.as_text(), escape);
            return;
        case Json::Kind::list:
        {
            out += '[';
            bool first = true;
            for (const auto& member : value.as_list())
            {
                if (! first)
                    out += ", ";
                first = false;
                write (out, member, escape, markers);
            }
            out += ']';
            return;
        }
        case Json::Kind::object:
        {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.as_object())
            {
                // The separator is handed over rather than written, because a marker may stand for
                // no text at all. first changes only when something was written, so a member after
                // an empty leading marker gets no stray comma.
                if (markers != nullptr && key == markers->key)
                {
                    if (markers->write (out, member, first ? "" : ", "))
                        first = false;
                    continue;
                }
                if (! first)
                    out += ", ";
                first = false;
                write_member (out, key, member, escape, markers);
            }
            out += '}';
            return;
        }
    }
}

void JsonWriter::write_pretty (std::string& out, const Json& value, std::uint64_t depth)
{
    // Tested before the value's own depth is asked for, so it holds for values of any shape.
    if (depth >= most_indented_depth)
    {
        write (out, value, false);
        return;
    }
    const auto k = value.depth();
    if (k <= 1)
    {
        write (out, value, false);
        return;
    }
    // The compact text is built aside so that out stays untouched when it proves too long. Its
    // length is counted in code points, not bytes, and leaves out the indentation and any key
    // before it.
    if (k == 2)
    {
        std::string compact;
        write (compact, value, false);
        if (utf8_length (compact) <= one_line_code_points)
        {
            out += compact;
            return;
        }
    }

    // Two blanks per level: at depth 1 the members stand at 4 and the closing bracket at 2.
    const std::uint64_t member_indent = 2 * depth + 2;
    const std::uint64_t closing_indent = 2 * depth;
    const bool is_object = value.kind() == Json::Kind::object;
    out += is_object ? "{\n" : "[\n";

    bool first = true;
    // Ends the previous member's line, if there is one, and indents the next; the opening bracket
    // has already ended its own line.
    const auto separate = [&]
    {
        if (! first)
            out += ",\n";
        first = false;
        append_indent (out, member_indent);
    };

    if (is_object)
    {
        for (const auto& [key, member] : value.as_object())
        {
            separate();
            append_text (out, key, false);
            out += ": ";
            write_pretty (out, member, depth + 1);
        }
    }
    else
    {
        for (const auto& member : value.as_list())
        {
            separate();
            write_pretty (out, member, depth + 1);
        }
    }

    // The last member leaves its line open, since separate writes line ends only between members.
    out += '\n';
    append_indent (out, closing_indent);
    out += is_object ? '}' : ']';
}

std::string Json::dump() const
{
    std::string out;
    JsonWriter::write (out, *this, false);
    return out;
}

std::string Json::dump_ascii() const
{
    std::string out;
    JsonWriter::write (out, *this, true);
    return out;
}

// Text is kept as UTF-8, so a lone surrogate throws as in dump.
std::string Json::dump_pretty() const
{
    std::string out;
    JsonWriter::write_pretty (out, *this, 0);
    return out;
}

} // namespace velmora
