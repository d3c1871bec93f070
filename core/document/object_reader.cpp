/*
 * Takes one JSON object apart, member by member. The field readers go through take(), which
 * removes the member from the shared list, and then check its kind before converting it; a refusal
 * is thrown as an error that carries the member's path. The list therefore shrinks with each read,
 * even one that is refused afterwards, and take_rest() has to come last because it hands over what
 * is left. The binary readers also charge the unpacked bytes to the current reading's budget.
 */
#include "core/document/object_reader.h"

#include "core/codec/gzip.h"
#include "core/document/document_texts.h"
#include "core/json/read_budget.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace velmora
{
namespace
{

bool is_number (const Json& value) noexcept
{
    const auto k = value.kind();
    return k == Json::Kind::whole || k == Json::Kind::big_whole || k == Json::Kind::fraction;
}

// A large whole number passes here and is refused as too large by whole_of.
bool is_whole_number (const Json& value)
{
    if (value.kind() == Json::Kind::fraction)
    {
        const double d = value.as_double();
        // The finiteness test is needed because infinity equals its own floor. 1e300 passes here
        // and is left to whole_of, which refuses it for its range.
        return std::isfinite (d) && d == std::floor (d);
    }
    return value.kind() == Json::Kind::whole || value.kind() == Json::Kind::big_whole;
}

// The member's path is made only for the refusal: a list of numbers is read for every lane of
// a map, and most members are read without one.
double number_of (const Json& value, const ObjectReader& reader, std::string_view key)
{
    // Set by as_number when the value does not fit a double; the result is then not used.
    bool lost = false;
    const double d = value.as_number (lost);
    if (lost)
        throw SchemaError (reader.key_path (key) + ": the number is too large.");
    return d;
}

std::string found_words (const Json& value)
{
    // A text read from a command (not checked for UTF-8 as a file is) may hold bytes the
    // writer refuses; it is then named by its kind.
    if (value.kind() == Json::Kind::text)
        try
        {
            return value.dump_ascii();
        }
        catch (const std::domain_error&)
        {
        }
    return std::string (kind_name (value));
}

void check_text (const std::string& text, const std::string& member_path)
{
    if (! is_valid_utf8 (text))
        throw SchemaError (member_path + ": the text is not valid UTF-8.");
}

} // namespace

// path_made keeps its default of true here, so path() returns the given path as it is.
ObjectReader::ObjectReader (Json value, std::string path) : object_path (std::move (path))
{
    if (value.kind() != Json::Kind::object)
        throw SchemaError (object_path + ": expected an object, found " + std::string (kind_name (value)) + ".");
    members = std::move (value.as_object());
}

// The two views and the flag are set before the body runs, so path() can already build the name
// for the refusal below.
ObjectReader::ObjectReader (Json value, std::string_view parent_path, std::string_view key)
    : parent (parent_path), key_in_parent (key), path_made (false)
{
    if (value.kind() != Json::Kind::object)
        throw SchemaError (path() + ": expected an object, found " + std::string (kind_name (value)) + ".");
    members = std::move (value.as_object());
}

// Builds the path at the first call and returns the stored one afterwards. Although const, that
// first call writes to the reader, so two threads must not share one without a lock. Parent "doc"
// and key "meta" give "doc.meta".
const std::string& ObjectReader::path() const
{
    if (! path_made)
    {
        // Room for both parts and the dot is reserved first, so the appends need no further
        // memory. Should the reserve throw, object_path is still empty and path_made still false,
        // and a later call starts afresh.
        object_path.reserve (parent.size() + 1 + key_in_parent.size());
        object_path += parent;
        object_path += '.';
        object_path += key_in_parent;
        path_made = true;
    }
    return object_path;
}

std::string ObjectReader::key_path (std::string_view key) const
{
    const std::string& own = path();
    std::string p;
    p.reserve (own.size() + 1 + key.size());
    p += own;
    p += '.';
    p += key;
    return p;
}

bool ObjectReader::has (std::string_view key) const noexcept
{
    return std::any_of (members.begin(), members.end(), [key] (const auto& m) { return m.first == key; });
}

// Searches from the front, so if a name occurred twice the first member would be taken and the
// second left for a later take() or for take_rest(). A second take() of a key that occurs once is
// refused as missing.
Json ObjectReader::take (std::string_view key)
{
    const auto it = std::find_if (members.begin(), members.end(), [key] (const auto& m) { return m.first == key; });
    if (it == members.end())
        throw SchemaError (path() + ": the field '" + std::string (key) + "' is missing.");
    // Moved out before the erase, which destroys the member.
    Json value = std::move (it->second);
    members.erase (it);
    return value;
}

std::int64_t ObjectReader::whole (std::string_view key)
{
    const Json value = take (key);
    if (! is_whole_number (value))
        throw type_error (*this, key, "a whole number", value);
    // The kind is settled here, but not the range: a whole number held as digits, or 1e300, gets
    // this far and is refused by whole_of.
    return whole_of (value, key_path (key));
}

std::optional<std::int64_t> ObjectReader::whole_or_null (std::string_view key)
{
    const Json value = take (key);
    // Null is tested before the number check, which would refuse it.
    if (value.kind() == Json::Kind::null)
        return std::nullopt;
    if (! is_whole_number (value))
        throw type_error (*this, key, "a whole number or null", value);
    return whole_of (value, key_path (key));
}

std::vector<std::int64_t> ObjectReader::whole_list (std::string_view key)
{
    const Json value = take (key);
    if (value.kind() != Json::Kind::list)
        throw type_error (*this, key, "a list", value);
    const auto& entries = value.as_list();
    // A separate pass, so a wrong kind is reported ahead of a number that is too large: [1e300,
    // "x"] is refused for its text, not for 1e300.
    for (const auto& entry : entries)
        if (! is_whole_number (entry))
            throw SchemaError (key_path (key) + ": every entry must be a whole number, found "
                               + std::string (kind_name (entry)) + ".");
    // Made once for the whole list, since whole_of wants the path even when it accepts the number.
    const std::string member_path = key_path (key);
    std::vector<std::int64_t> out;
    out.reserve (entries.size());
    for (const auto& entry : entries)
        out.push_back (whole_of (entry, member_path));
    return out;
}

double ObjectReader::number (std::string_view key)
{
    const Json value = take (key);
    if (! is_number (value))
        throw type_error (*this, key, "a number", value);
    return number_of (value, *this, key);
}

std::optional<double> ObjectReader::number_or_null (std::string_view key)
{
    const Json value = take (key);
    if (value.kind() == Json::Kind::null)
        return std::nullopt;
    if (! is_number (value))
        throw type_error (*this, key, "a number or null", value);
    return number_of (value, *this, key);
}

std::vector<double> ObjectReader::number_list (std::string_view key)
{
    const Json value = take (key);
    if (value.kind() != Json::Kind::list)
        throw type_error (*this, key, "a list", value);
    const auto& entries = value.as_list();
    // Kinds first, as in whole_list, so a wrong kind further on is reported before an earlier
    // number that is too large.
    for (const auto& entry : entries)
        if (! is_number (entry))
            throw SchemaError (key_path (key) + ": every entry must be a number, found "
                               + std::string (kind_name (entry)) + ".");
    std::vector<double> out;
    out.reserve (entries.size());
    for (const auto& entry : entries)
        out.push_back (number_of (entry, *this, key));
    return out;
}

Json ObjectReader::object (std::string_view key)
{
    Json value = take (key);
    if (value.kind() != Json::Kind::object)
        throw type_error (*this, key, "an object", value);
    // The value leaves the reader unread, so no later field reader would check the texts inside
    // it.
    check_document_texts (value, key_path (key));
    return value;
}

namespace
{
    /** Charges the reading's budget, if there is one, for a field's unpacked bytes. */
    void charge_unpacked (const BinaryField& field, const std::string& place)
    {
        // The charge goes by capacity, not size, because the buffer may hold more memory than its
        // bytes fill. Without a current budget nothing is charged.
        if (auto* budget = ReadBudget::current())
            budget->charge (heap_bytes (field.bytes.capacity()), place);
    }
} // namespace

BinaryField ObjectReader::binary (std::string_view key)
{
    Json value = take (key);
    if (value.kind() != Json::Kind::text)
        throw type_error (*this, key, "text", value);
    BinaryField field;
    // Unpacked no further than the reading's budget allows (the unpacker's own bound, 256 MiB,
    // holds above it).
    auto* budget = ReadBudget::current();
    try
    {
        field.bytes = budget != nullptr ? decode_binary_text (value.as_text(), static_cast<std::size_t> (budget->left()))
                                        : decode_binary_text (value.as_text());
    }
    catch (const GzipLimitError&)
    {
        throw ReadBudgetError (key_path (key), false, budget->total());
    }
    catch (const std::exception& e)
    {
        throw SchemaError (key_path (key) + ": not a gzip-compressed, base64-encoded array (" + e.what() + ").");
    }
    charge_unpacked (field, key_path (key));
    // Moved last, because decoding reads the text. The field then owns both the unpacked bytes and
    // the text they came from.
    field.text = std::move (value.as_text());
    return field;
}

// Here count, not the budget, limits the unpacking, and the budget is charged afterwards. An
// excess is refused, but fewer bytes than count pass, so a caller that needs the exact length has
// to compare it.
BinaryField ObjectReader::binary (std::string_view key, std::uint64_t count, std::string_view each)
{
    Json value = take (key);
    if (value.kind() != Json::Kind::text)
        throw type_error (*this, key, "text", value);
    BinaryField field;
    try
    {
        // The unpacker's own bound (256 MiB) still holds above it.
        field.bytes = decode_binary_text (value.as_text(), static_cast<std::size_t> (count));
    }
    catch (const GzipLimitError&)
    {
        // With a count of 1 and each as "frame" the sentence reads "expected 1 byte, one for each
        // frame, found more."
        throw SchemaError (key_path (key) + ": expected " + std::to_string (count) + (count == 1 ? " byte" : " bytes")
                           + ", one for each " + std::string (each) + ", found more.");
    }
    catch (const std::exception& e)
    {
        throw SchemaError (key_path (key) + ": not a gzip-compressed, base64-encoded array (" + e.what() + ").");
    }
    charge_unpacked (field, key_path (key));
    field.text = std::move (value.as_text());
    return field;
}

std::string ObjectReader::one_of (std::string_view key, NameList names)
{
    const Json value = take (key);
    // A wrong kind and an unknown name share one refusal; found_words tells them apart by quoting
    // the text or naming the kind. An accepted text equals an entry of names, so it gets no UTF-8
    // check of its own.
    if (value.kind() != Json::Kind::text || ! is_one_of (names, value.as_text()))
        throw SchemaError (key_path (key) + ": expected one of " + join_names (names) + "; found " + found_words (value) + ".");
    return value.as_text();
}

// Checks and copies in one pass, stopping at the first bad entry, whose position the message does
// not give. Order and repeats are kept, and an empty list gives an empty result.
std::vector<std::string> ObjectReader::each_of (std::string_view key, NameList names)
{
    const Json value = take (key);
    if (value.kind() != Json::Kind::list)
        throw type_error (*this, key, "a list", value);
    const auto& entries = value.as_list();
    std::vector<std::string> out;
    out.reserve (entries.size());
    for (const auto& entry : entries)
    {
        if (entry.kind() != Json::Kind::text || ! is_one_of (names, entry.as_text()))
            throw SchemaError (key_path (key) + ": each entry must be one of " + join_names (names) + "; found "
                               + found_words (entry) + ".");
        out.push_back (entry.as_text());
    }
    return out;
}

std::string ObjectReader::text (std::string_view key)
{
    const Json value = take (key);
    if (value.kind() != Json::Kind::text)
        throw type_error (*this, key, "text", value);
    // The kind has to be known before this check, which reads the value as text.
    check_text (value.as_text(), key_path (key));
    return value.as_text();
}

std::optional<std::string> ObjectReader::text_or_null (std::string_view key)
{
    const Json value = take (key);
    if (value.kind() == Json::Kind::null)
        return std::nullopt;
    if (value.kind() != Json::Kind::text)
        throw type_error (*this, key, "text or null", value);
    check_text (value.as_text(), key_path (key));
    return value.as_text();
}

bool ObjectReader::boolean (std::string_view key)
{
    const Json value = take (key);
    // Nothing is converted to a truth value: 0, 1 and the text "true" are refused.
    if (value.kind() != Json::Kind::boolean)
        throw type_error (*this, key, "true or false", value);
    return value.as_bool();
}

Json::Object ObjectReader::take_rest()
{
    // The members are checked before they are moved out, so a refusal leaves them in the reader.
    for (const auto& [key, value] : members)
    {
        // The name is checked ahead of the value because key_path puts it into messages. This
        // refusal names just the object, as the bad bytes could not be shown.
        if (! is_valid_utf8 (key))
            throw SchemaError (path() + ": a member name is not valid UTF-8.");
        check_document_texts (value, key_path (key));
    }
    // The move must be written out, since a class member is not moved implicitly on return.
    // Afterwards the reader's list is in a moved-from state and should not be read again.
    return std::move (members);
}

} // namespace velmora
