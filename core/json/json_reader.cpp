/*
 * Reads a JSON text into a tree in one forward pass, without recursion. parse_value keeps the open
 * containers on stack: it reads a scalar or opens a container, then hands each finished value to
 * the frame on top, whose closing bracket finishes that container in turn. The scalar, string and
 * member name readers take a position and return what they read with the position after it;
 * failures leave as exceptions. With a budget, storage for members is charged before it grows;
 * with a sink, members of chosen objects go out one by one. Large objects get a hash index for
 * spotting repeated names.
 */
#include "core/json/json_reader.h"

#include "core/numbers/reference_numbers.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>

namespace velmora
{

namespace
{
    // These errors carry no place, so line and column are 0 and message is empty.
    [[noreturn]] void throw_without_position (JsonError::Code code, std::string detail)
    {
        throw JsonError (code, {}, 0, 0, std::move (detail));
    }

    bool is_digit (char c) noexcept { return c >= '0' && c <= '9'; }

    int hex_value (char c) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    /** The four hex digits at pos as a value, or -1. The caller has checked the length. */
    long hex4 (std::string_view text, std::size_t pos) noexcept
    {
        long v = 0;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const int h = hex_value (text[pos + k]);
            if (h < 0)
                return -1;
            // Each round moves the value up one hex digit: 00e9 runs 0, 0, 14, 233.
            v = v * 16 + h;
        }
        return v;
    }

    /** Lone surrogates are stored in their three-byte form, which is not valid UTF-8. */
    void append_code_point (std::string& out, std::uint32_t cp)
    {
        // Each continuation byte carries six bits: 0xE9 becomes C3 A9, and 0x1F600 becomes F0 9F
        // 98 80.
        if (cp < 0x80)
        {
            out += static_cast<char> (cp);
        }
        else if (cp < 0x800)
        {
            out += static_cast<char> (0xC0 | (cp >> 6));
            out += static_cast<char> (0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += static_cast<char> (0xE0 | (cp >> 12));
            out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char> (0x80 | (cp & 0x3F));
        }
        else
        {
            out += static_cast<char> (0xF0 | (cp >> 18));
            out += static_cast<char> (0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char> (0x80 | (cp & 0x3F));
        }
    }

    // Its data() goes to fail as a C string, which works because the view covers a whole literal
    // with its closing zero.
    constexpr std::string_view property_name_message = "Expecting property name enclosed in double quotes";
} // namespace

JsonReader::JsonReader (std::string_view t, std::uint64_t l, ReadBudget* b, JsonMemberSink* s) noexcept
    : text (t), limit (l), budget (b), sink (s)
{
}

// Returns a reference, so the empty answer has to be a static string that outlives the call.
const std::string& JsonReader::place() const noexcept
{
    // The top-level member being read names the place; a list at the top has none.
    static const std::string none;
    const bool in_member = ! stack.empty() && stack.front().is_object;
    return in_member ? stack.front().key : none;
}

void JsonReader::charge (std::uint64_t bytes)
{
    if (budget == nullptr || bytes == 0)
        return;
    budget->charge (bytes, place(), true);
}

void JsonReader::hold (std::uint64_t bytes)
{
    if (budget == nullptr || bytes == 0)
        return;
    budget->hold (bytes, place(), true);
}

void JsonReader::release (std::uint64_t bytes) noexcept
{
    if (budget != nullptr)
        budget->release (bytes);
}

namespace
{
    /** The heap a finished value holds beyond its slot; a list's or object's storage was
        charged while it grew. */
    std::uint64_t own_heap_bytes (const Json& value)
    {
        if (value.kind() == Json::Kind::text)
            return string_heap_bytes (value.as_text());
        if (value.kind() == Json::Kind::big_whole)
            return string_heap_bytes (value.as_big_integer());
        return 0;
    }

    // Narrowed to 32 bits, so different keys may share a hash; KeyIndex::find therefore compares
    // the keys as well.
    std::uint32_t key_hash (std::string_view key) noexcept
    {
        return static_cast<std::uint32_t> (std::hash<std::string_view>() (key));
    }
} // namespace

template <typename Vector>
void JsonReader::make_room (Vector& storage)
{
    // Grows storage by doubling: the tree keeps the larger block, and the old one is held only
    // while the larger one fills, which the budget counts as what it holds for a while.
    const std::size_t capacity = storage.capacity();
    if (storage.size() < capacity)
        return;
    // Going from 4 slots to 8 charges the difference between the blocks and holds the old one, so
    // both count until reserve has moved the elements. Charging comes first, so a refusal throws
    // before the larger block is allocated.
    const std::size_t grown = capacity == 0 ? 1 : 2 * capacity;
    constexpr std::uint64_t slot = sizeof (typename Vector::value_type);
    const auto old_block = heap_bytes (capacity * slot);
    charge (heap_bytes (grown * slot) - old_block);
    hold (old_block);
    storage.reserve (grown);
    release (old_block);
}

void JsonReader::fail (const char* message, std::size_t pos) const
{
    std::uint64_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < pos; ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            line_start = i + 1;
        }
    }
    const auto column = 1 + utf8_length (text.substr (line_start, pos - line_start));
    throw JsonError (JsonError::Code::syntax, message, line, column, {});
}

// May return text.size(), so callers compare the result with the size before reading a byte there.
std::size_t JsonReader::skip_whitespace (std::size_t pos) const noexcept
{
    while (pos < text.size())
    {
        const char c = text[pos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            break;
        ++pos;
    }
    return pos;
}

// Expects pos past any whitespace, where the opening quote should be. The returned bytes are the
// decoded name, and end is moved past the colon and whitespace to where the value should start.
JsonReader::Text JsonReader::parse_member_head (std::size_t pos) const
{
    if (pos >= text.size() || text[pos] != '"')
        fail (property_name_message.data(), pos);
    auto key = parse_string (pos + 1);
    const auto colon = skip_whitespace (key.end);
    if (colon >= text.size() || text[colon] != ':')
        fail ("Expecting ':' delimiter", colon);
    key.end = skip_whitespace (colon + 1);
    return key;
}

// Alternates between two states: with have_value false a value is due at pos, with true one is
// finished and waits for its container. For {"a":[1]} two frames are pushed, 1 goes into the list,
// ] makes the list the finished value, and } does the same for the object.
Json JsonReader::parse_value()
{
    const std::size_t n = text.size();
    if (n >= 3 && text.substr (0, 3) == "\xEF\xBB\xBF")
        fail ("Unexpected UTF-8 BOM (decode using utf-8-sig)", 0);

    std::size_t pos = skip_whitespace (0);
    Json value;

    for (;;)
    {
        // Read one value at pos: either open a container or take a scalar.
        if (pos >= n)
            fail ("Expecting value", pos);

        const char c = text[pos];
        bool have_value = true;
        if (c == '{' || c == '[')
        {
            const std::size_t open = stack.size();
            // This cap ends the read at once and bounds the stack. Passing limit only sets a flag,
            // so a syntax error later in the text is reported ahead of the depth error. With limit
            // 2, the third bracket of [[[]]] sets it.
            if (open >= max_open_containers)
                throw_without_position (JsonError::Code::depth, {});
            if (open >= limit)
                too_deep = true;
            // Read and checked but never built: beyond the limit, or within a value that is
            // dropped (the later pair of a duplicated name).
            const bool keep = open < limit && (stack.empty() || stack.back().keeps_member());

            const bool is_object = c == '{';
            const char closer = is_object ? '}' : ']';
            pos = skip_whitespace (pos + 1);
            // An empty container is finished here and never gets a frame. After a comma no closer
            // is accepted, so [1,] fails for a missing value and {"a":1,} for a missing name.
            if (pos < n && text[pos] == closer)
            {
                value = is_object ? Json::object() : Json::list();
                ++pos;
            }
            else
            {
                Frame frame;
                frame.is_object = is_object;
                frame.keep = keep;
                // Only the value of a top-level member is streamed, which the sink names by key.
                frame.streamed = is_object && keep && sink != nullptr && open == 1 && stack.front().is_object
                                 && sink->streams (stack.front().key);
                if (is_object)
                {
                    auto head = parse_member_head (pos);
                    frame.key = std::move (head.bytes);
                    pos = head.end;
                }
                stack.push_back (std::move (frame));
                // Only a streamed object needs the test for its first name, since the sink may not
                // want it; elsewhere no earlier pair exists to repeat. The local frame has been
                // moved from, so stack.back() is used.
                if (stack.back().streamed)
                    note_duplicate (stack.back());
                have_value = false;
            }
        }
        else
        {
            auto scalar = parse_scalar (pos);
            value = std::move (scalar.value);
            pos = scalar.end;
        }

        // Hand the finished value to the container that holds it; a closer finishes
        // that container in turn.
        while (have_value)
        {
            // With no container open the value is the whole text's, and only whitespace may
            // follow.
            if (stack.empty())
            {
                pos = skip_whitespace (pos);
                if (pos < n)
                    fail ("Extra data", pos);
                if (too_deep)
                    throw_without_position (JsonError::Code::depth, {});
                return value;
            }

            // Refers into stack, so it is taken afresh each round: pop_back ends its life and
            // push_back may move it.
            auto& frame = stack.back();
            pos = skip_whitespace (pos);
            if (frame.is_object)
            {
                // The value is handed on before the next byte is checked, so a sink may already
                // have taken members when a later syntax error is thrown.
                if (frame.keeps_member())
                {
                    if (frame.streamed)
                        sink->take (std::move (frame.key), std::move (value));
                    else
                        insert_pair (frame, std::move (value));
                }
                if (pos < n && text[pos] == '}')
                {
                    // The pairs must be moved out before pop_back destroys the frame. A streamed
                    // object leaves an empty one in its place, as its members went to the sink.
                    value = frame.streamed ? Json::object() : Json (std::move (frame.pairs));
                    if (frame.index)
                        release (heap_bytes (frame.index->slots.size() * sizeof (KeyIndex::Slot)));
                    stack.pop_back();
                    ++pos;
                    continue;
                }
                if (pos < n && text[pos] == ',')
                {
                    auto head = parse_member_head (skip_whitespace (pos + 1));
                    frame.key = std::move (head.bytes);
                    pos = head.end;
                    // frame.key must already be the new name, because this decides whether the
                    // coming value is built.
                    note_duplicate (frame);
                    have_value = false;
                    continue;
                }
            }
            else
            {
                if (frame.keep)
                {
                    // Both charges come before push_back, so a list never takes in an element the
                    // budget refused.
                    make_room (frame.items);
                    charge (own_heap_bytes (value));
                    frame.items.push_back (std::move (value));
                }
                if (pos < n && text[pos] == ']')
                {
                    value = Json (std::move (frame.items));
                    stack.pop_back();
                    ++pos;
                    continue;
                }
                if (pos < n && text[pos] == ',')
                {
                    pos = skip_whitespace (pos + 1);
                    have_value = false;
                    continue;
                }
            }
            // Reached when neither a comma nor the closer of this kind of container follows, as in
            // [1} or [1 2].
            fail ("Expecting ',' delimiter", pos);
        }
    }
}

JsonReader::Scalar JsonReader::parse_scalar (std::size_t pos) const
{
    const auto rest = text.substr (pos);
    const char c = text[pos];
    if (c == '"')
    {
        auto s = parse_string (pos + 1);
        return { Json (std::move (s.bytes)), s.end };
    }
    // Only the prefix is compared: nullx yields null, and the caller then fails on the x.
    if (c == 'n' && rest.starts_with ("null"))
        return { Json(), pos + 4 };
    if (c == 't' && rest.starts_with ("true"))
        return { Json (true), pos + 4 };
    if (c == 'f' && rest.starts_with ("false"))
        return { Json (false), pos + 5 };

    // Tested before parse_number, which would report -Infinity as a missing value.
    for (const std::string_view word : { "NaN", "Infinity", "-Infinity" })
        if (c == word.front() && rest.starts_with (word))
            throw_without_position (JsonError::Code::constant, std::string (word));

    return parse_number (pos);
}

// Takes the longest valid number and leaves the rest to the caller: 1. and 1e give 1, and 012
// gives 0, after which the caller fails on the next character.
JsonReader::Scalar JsonReader::parse_number (std::size_t pos) const
{
    const std::size_t n = text.size();
    std::size_t i = pos;
    const bool negative = i < n && text[i] == '-';
    if (negative)
        ++i;
    // Any byte that starts no value at all ends up here too, hence the general message.
    if (i >= n || ! is_digit (text[i]))
        fail ("Expecting value", pos);

    if (text[i] == '0')
        ++i;
    else
        while (i < n && is_digit (text[i]))
            ++i;
    const std::size_t digits = i - pos - (negative ? 1 : 0);

    bool has_fraction = false;
    if (i + 1 < n && text[i] == '.' && is_digit (text[i + 1]))
    {
        i += 2;
        while (i < n && is_digit (text[i]))
            ++i;
        has_fraction = true;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E'))
    {
        // j runs ahead so that i stays in front of the e when no digit follows it.
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && is_digit (text[j]))
        {
            while (j < n && is_digit (text[j]))
                ++j;
            i = j;
            // An exponent alone makes a fraction, so 1e3 is kept as the double 1000.0.
            has_fraction = true;
        }
    }

    const auto number = text.substr (pos, i - pos);
    if (has_fraction)
    {
        const double v = parse_double (number).value;
        if (std::isinf (v))
            throw_without_position (JsonError::Code::number_range, std::string (number));
        return { Json (v), i };
    }

    if (digits > 4300)
        throw_without_position (JsonError::Code::digits, std::to_string (digits));

    // Eighteen digits always fit. With nineteen, equal length and no leading zero make text order
    // the same as number order, so 9223372036854775807 fits and 9223372036854775808 becomes a big
    // whole, while the negative side reaches one further.
    bool fits = digits <= 18;
    if (digits == 19)
    {
        const std::string_view magnitude = number.substr (negative ? 1 : 0);
        fits = magnitude <= (negative ? std::string_view ("9223372036854775808") : std::string_view ("9223372036854775807"));
    }
    if (! fits)
        return { Json (Json::BigWhole { std::string (number) }), i };

    std::int64_t whole = 0;
    // from_chars accepts the minus sign, and its result needs no check because the range is
    // settled above.
    std::from_chars (number.data(), number.data() + number.size(), whole);
    return { Json (whole), i };
}

// pos is the first byte after the opening quote, and the returned end the one after the closing
// quote. Bytes from 0x80 up are copied as they are; only backslash escapes are decoded.
JsonReader::Text JsonReader::parse_string (std::size_t pos) const
{
    const std::size_t n = text.size();
    const std::size_t quote = pos - 1;
    std::string out;
    std::size_t i = pos;

    for (;;)
    {
        // Copy a run of plain bytes at once.
        std::size_t run = i;
        while (run < n)
        {
            const auto b = static_cast<unsigned char> (text[run]);
            if (b == '"' || b == '\\' || b < 0x20)
                break;
            ++run;
        }
        out.append (text.substr (i, run - i));
        i = run;

        if (i >= n)
            fail ("Unterminated string starting at", quote);

        const char c = text[i];
        if (c == '"')
            return { std::move (out), i + 1 };
        // The run stopped at a quote, a backslash or a byte below 0x20, so only the last is left
        // here.
        if (c != '\\')
            fail ("Invalid control character at", i);

        if (i + 1 >= n)
            fail ("Unterminated string starting at", quote);

        const char e = text[i + 1];
        char simple = 0;
        switch (e)
        {
            case '"':  simple = '"'; break;
            case '\\': simple = '\\'; break;
            case '/':  simple = '/'; break;
            case 'b':  simple = '\b'; break;
            case 'f':  simple = '\f'; break;
            case 'n':  simple = '\n'; break;
            case 'r':  simple = '\r'; break;
            case 't':  simple = '\t'; break;
            case 'u':  break;
            default:   fail ("Invalid \\escape", i);
        }
        if (e != 'u')
        {
            out += simple;
            i += 2;
            continue;
        }

        // Keeps the four digits that hex4 reads inside the text, with at least one byte after
        // them, as the string still needs its closing quote.
        if (i + 6 >= n)
            fail ("Invalid \\uXXXX escape", i + 1);
        const long first = hex4 (text, i + 2);
        if (first < 0)
            fail ("Invalid \\uXXXX escape", i + 1);

        auto cp = static_cast<std::uint32_t> (first);
        std::size_t next = i + 6;
        if (first >= 0xD800 && first <= 0xDBFF && i + 12 < n && text[i + 6] == '\\' && text[i + 7] == 'u')
        {
            const long second = hex4 (text, i + 8);
            if (second < 0)
                fail ("Invalid \\uXXXX escape", i + 7);
            if (second >= 0xDC00 && second <= 0xDFFF)
            {
                cp = 0x10000 + static_cast<std::uint32_t> ((first - 0xD800) * 0x400 + (second - 0xDC00));
                next = i + 12;
            }
        }
        append_code_point (out, cp);
        i = next;
    }
}

// Linear probing: returns the key's slot, or the free slot where it belongs. position counts from
// 1, and 0 marks a free slot. The loop can end for an absent key only because the table is kept at
// most half full, and the mask needs a size that is a power of two.
JsonReader::KeyIndex::Slot& JsonReader::KeyIndex::find (const Json::Object& pairs, std::string_view key, std::uint32_t hash)
{
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask)
    {
        auto& slot = slots[at];
        if (slot.position == 0 || (slot.hash == hash && pairs[slot.position - 1].first == key))
            return slot;
    }
}

void JsonReader::KeyIndex::grow()
{
    // Made with the new size and then swapped, so slots becomes the larger empty table and old
    // holds the entries. They are placed by their stored hashes, with no key compared, as all keys
    // in the index differ.
    std::vector<Slot> old (std::max<std::size_t> (32, 2 * slots.size()));
    old.swap (slots);
    const std::size_t mask = slots.size() - 1;
    for (const auto& slot : old)
    {
        if (slot.position == 0)
            continue;
        std::size_t at = slot.hash & mask;
        while (slots[at].position != 0)
            at = (at + 1) & mask;
        slots[at] = slot;
    }
}

bool JsonReader::has_pair (Frame& frame, std::string_view key)
{
    // The index exists only once insert_pair has seen enough pairs; smaller objects are scanned.
    if (frame.index)
        return frame.index->find (frame.pairs, key, key_hash (key)).position != 0;
    for (const auto& pair : frame.pairs)
        if (pair.first == key)
            return true;
    return false;
}

void JsonReader::note_duplicate (Frame& frame)
{
    // The first pair with a key counts, as lookups find it: a later one is read and checked but
    // never built, so it costs nothing, however large.
    if (frame.streamed)
        frame.dropping = ! sink->wants (frame.key);
    else
        frame.dropping = frame.keep && has_pair (frame, frame.key);
}

void JsonReader::insert_pair (Frame& frame, Json member)
{
    // The key stays in the frame until the pair is made, so that a charge can name it.
    auto& pairs = frame.pairs;
    // Kept at most half full; its table is held while the object is read, and given back when
    // it closes.
    const auto make_room_in = [this] (KeyIndex& index) {
        // 32 slots take 16 pairs; the 17th needs 34 and doubles the table to 64.
        if (2 * (index.count + 1) <= index.slots.size())
            return;
        // Must follow the same size rule as KeyIndex::grow, or the amount held would differ from
        // the table that is allocated and later released.
        const std::size_t size = std::max<std::size_t> (32, 2 * index.slots.size());
        const auto before = heap_bytes (index.slots.size() * sizeof (KeyIndex::Slot));
        hold (heap_bytes (size * sizeof (KeyIndex::Slot)));
        index.grow();
        release (before);
    };
    if (! frame.index && pairs.size() >= index_threshold)
    {
        frame.index = std::make_unique<KeyIndex>();
        // Enters the pairs stored before the threshold was reached. Repeated names were dropped
        // earlier, so find returns a free slot for each.
        for (std::size_t k = 0; k < pairs.size(); ++k)
        {
            make_room_in (*frame.index);
            const auto hash = key_hash (pairs[k].first);
            frame.index->find (pairs, pairs[k].first, hash) = { hash, static_cast<std::uint32_t> (k + 1) };
            ++frame.index->count;
        }
    }

    make_room (pairs);
    charge (string_heap_bytes (frame.key) + own_heap_bytes (member));
    if (frame.index)
    {
        make_room_in (*frame.index);
        const auto hash = key_hash (frame.key);
        // pairs.size() + 1 is the position the pair takes in the emplace_back below; a lookup
        // between the two could read past the end of pairs.
        frame.index->find (pairs, frame.key, hash) = { hash, static_cast<std::uint32_t> (pairs.size() + 1) };
        ++frame.index->count;
    }
    pairs.emplace_back (std::move (frame.key), std::move (member));
}

// Each call makes a reader of its own, as its stack and flags serve a single text. Without a
// budget, charge, hold and release do nothing.
Json Json::parse (std::string_view text, std::uint64_t limit)
{
    return JsonReader (text, limit).parse_value();
}

Json Json::parse (std::string_view text, std::uint64_t limit, ReadBudget& budget)
{
    return JsonReader (text, limit, &budget).parse_value();
}

Json Json::parse (std::string_view text, std::uint64_t limit, ReadBudget& budget, JsonMemberSink& sink)
{
    return JsonReader (text, limit, &budget, &sink).parse_value();
}

} // namespace velmora
