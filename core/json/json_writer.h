#pragma once

// Turns a Json into text: compact (UTF-8 kept or every non-ASCII character escaped)
// or pretty. Separators are ", " and ": " in every form.

#include "core/json/json.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora
{

class JsonWriter
{
public:
    /** In the pretty form a container of containers stays on one line up to this many code points. */
    static constexpr std::uint64_t one_line_code_points = 240;

    /** Writes, in the compact form, the text its caller made before of what an object's marker
        member stands for, in the marker's place. */
    class MarkerText
    {
    public:
        /** marker_key: the marker members' key, one no member read from a text can have. */
        explicit MarkerText (std::string_view marker_key) noexcept : key (marker_key) {}
        virtual ~MarkerText() = default;

        /** Appends the text a marker member of this value stands for, with separator before it
            when there is any; gives whether there was. out may be taken, leaving it empty, as
            long as the text is carried on after what it held. */
        virtual bool write (std::string& out, const Json& marker, std::string_view separator) = 0;

        const std::string_view key;
    };

    /** Appends the compact form, with the markers' texts in place when markers is given.
        @throws std::domain_error for NaN/infinity, for a text that is not UTF-8 (lone
        surrogates aside), and for a lone surrogate when escape is off. */
    static void write (std::string& out, const Json& value, bool escape, MarkerText* markers = nullptr);

    /** Appends one member of an object in the compact form: its quoted key, ": " and its value,
        as write does. */
    static void write_member (std::string& out, std::string_view key, const Json& value, bool escape,
                              MarkerText* markers = nullptr);

    /** In the pretty form a container standing this deep or deeper is written on one line, as
        the compact form writes it: indentation that grows with depth would otherwise make a
        deeply nested text, cheap to read, many times larger when written. No map this program
        makes nests so deep. */
    static constexpr std::uint64_t most_indented_depth = 8;

    /** Appends the pretty form of a value standing at the given indentation depth. */
    static void write_pretty (std::string& out, const Json& value, std::uint64_t depth);

    /** Appends a whole, big whole or fraction. */
    static void write_number (std::string& out, const Json& value);

    /** The quoted, escaped text. */
    [[nodiscard]] static std::string write_text (std::string_view bytes, bool escape);

private:
    static void append_text (std::string& out, std::string_view bytes, bool escape);
};

} // namespace velmora
