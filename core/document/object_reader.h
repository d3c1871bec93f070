#pragma once

// The cursor with which every record of a beat-map document is read. A reader takes one JSON
// object's members; each field reader takes one member out, checks its kind and converts it,
// or throws a SchemaError whose sentence starts with the member's path. What nobody took is
// left for the record's extras, in document order.
//
// Paths: a reader's path names its object ("file" for the document, "doc", "bars[3]"); a
// member's path <K> is the reader's path, ".", and the key ("bars[3].beatCount").

#include "core/codec/binary_field.h"
#include "core/document/schema_error.h"
#include "core/enums/name_lists.h"
#include "core/json/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

class ObjectReader
{
public:
    /** Takes the members of value (moved out, not copied); path names the object in messages.
        @throws SchemaError "<path>: expected an object, found <kind>." */
    ObjectReader (Json value, std::string path);

    /** As above for the object of the member key of the object at parent, whose path
        (parent + "." + key) is made only when a sentence needs it: a reader of hundreds of
        thousands of lanes would otherwise make a string for each. parent and key must outlive
        the reader. */
    ObjectReader (Json value, std::string_view parent, std::string_view key);

    /** The reader's own path, for sentences of the record readers. */
    [[nodiscard]] const std::string& path() const;

    /** The path of one member: path() + "." + key. */
    [[nodiscard]] std::string key_path (std::string_view key) const;

    /** Whether the key is still among the members not taken; for members an element may lack. */
    [[nodiscard]] bool has (std::string_view key) const noexcept;

    /** The member's value, removed from the reader. Keys compare byte for byte. Texts inside
        the value are not checked: a caller keeping the value as it stands checks it with
        check_document_texts (object() does).
        @throws SchemaError "<path>: the field '<key>' is missing." */
    [[nodiscard]] Json take (std::string_view key);

    //==============================================================================
    // Field readers. Each first takes its member, so a missing key is refused by take(), also
    // for those that accept null.

    /** A whole number; a number with a fraction that is finite and equal to its floor (3.0,
        -0.0) is converted. A large whole number (held as digits) is always too large.
        @throws SchemaError "<K>: expected a whole number, found <kind>." or
        "<K>: the number is too large." */
    [[nodiscard]] std::int64_t whole (std::string_view key);

    /** As whole(), or nothing for null.
        @throws SchemaError "<K>: expected a whole number or null, found <kind>." or too large. */
    [[nodiscard]] std::optional<std::int64_t> whole_or_null (std::string_view key);

    /** A list of entries as for whole(). Every entry's kind is checked before any is converted.
        @throws SchemaError "<K>: expected a list, found <kind>.",
        "<K>: every entry must be a whole number, found <kind>." or "<K>: the number is too large." */
    [[nodiscard]] std::vector<std::int64_t> whole_list (std::string_view key);

    /** Any number as a double; a large whole number beyond the double range is too large.
        @throws SchemaError "<K>: expected a number, found <kind>." or "<K>: the number is too large." */
    [[nodiscard]] double number (std::string_view key);

    /** As number(), or nothing for null.
        @throws SchemaError "<K>: expected a number or null, found <kind>." or too large. */
    [[nodiscard]] std::optional<double> number_or_null (std::string_view key);

    /** A list of numbers as for number().
        @throws SchemaError "<K>: expected a list, found <kind>.",
        "<K>: every entry must be a number, found <kind>." or "<K>: the number is too large." */
    [[nodiscard]] std::vector<double> number_list (std::string_view key);

    /** An object, unread, for a record that keeps it as it stands; its texts are checked.
        @throws SchemaError "<K>: expected an object, found <kind>." or a UTF-8 refusal of
        check_document_texts. */
    [[nodiscard]] Json object (std::string_view key);

    /** Text holding base64 of a gzip stream: the decoded bytes, with the text kept.
        @throws SchemaError "<K>: expected text, found <kind>." or
        "<K>: not a gzip-compressed, base64-encoded array (<reason>)." */
    [[nodiscard]] BinaryField binary (std::string_view key);

    /** As binary(), for an array of one byte for each of count things (frames, values): it is
        unpacked no further than count bytes, so a longer one costs no more than a right one.
        @throws SchemaError as binary(), or "<K>: expected <count> bytes, one for each <each>,
        found more." at the first byte past count. */
    [[nodiscard]] BinaryField binary (std::string_view key, std::uint64_t count, std::string_view each);

    /** A text equal to one entry of names, compared exactly.
        @throws SchemaError "<K>: expected one of <names>; found <found>." (<names> joined by
        ", "; <found> the text's dump_ascii form with its quotes, or the kind's words). */
    [[nodiscard]] std::string one_of (std::string_view key, NameList names);

    /** A list of texts, each equal to one entry of names.
        @throws SchemaError "<K>: expected a list, found <kind>." or
        "<K>: each entry must be one of <names>; found <found>." */
    [[nodiscard]] std::vector<std::string> each_of (std::string_view key, NameList names);

    /** A text, which must be valid UTF-8.
        @throws SchemaError "<K>: expected text, found <kind>." or "<K>: the text is not valid UTF-8." */
    [[nodiscard]] std::string text (std::string_view key);

    /** A valid UTF-8 text, or nothing for null.
        @throws SchemaError "<K>: expected text or null, found <kind>." or
        "<K>: the text is not valid UTF-8." */
    [[nodiscard]] std::optional<std::string> text_or_null (std::string_view key);

    /** true or false.
        @throws SchemaError "<K>: expected true or false, found <kind>." */
    [[nodiscard]] bool boolean (std::string_view key);

    //==============================================================================
    /** The members nobody took, in document order, moved out for the record's extras. Every
        element reader ends with it. Their names and texts at every depth are checked.
        @throws SchemaError "<path>: a member name is not valid UTF-8." or
        "<K>...: the text is not valid UTF-8." (the path of the bad text inside the member). */
    [[nodiscard]] Json::Object take_rest();

private:
    Json::Object members;
    /** Made from parent and key at the first call of path() when they are set. */
    mutable std::string object_path;
    std::string_view parent;
    std::string_view key_in_parent;
    mutable bool path_made = true;
};

/** The words for the kind of a value found: "null", "true/false", "a number" (whole, large
    whole and fraction alike), "text", "a list" or "an object". */
[[nodiscard]] std::string_view kind_name (const Json& value) noexcept;

/** The refusal "<K>: expected <expected>, found <kind>." for a member of reader; throw it. */
[[nodiscard]] SchemaError type_error (const ObjectReader& reader, std::string_view key, std::string_view expected,
                                      const Json& found);

/** Converts an accepted whole number: a whole number unchanged; a number with a fraction
    (already known to equal its floor) from -2^63 inclusive to 2^63 exclusive, toward zero.
    Precondition: value is a whole, large whole or fraction number.
    @throws SchemaError "<member_path>: the number is too large." for a large whole number or
    a fraction outside that range. */
[[nodiscard]] std::int64_t whole_of (const Json& value, std::string_view member_path);

} // namespace velmora
