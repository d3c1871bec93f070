/*
 * Sorts marker names into groups and decides which names a filter lets through. A name is split at
 * " + " into pieces, and each piece becomes a group key, with the count or number at its end taken
 * off, so names that differ only there share a group. Listing groups and matching a filter both go
 * through the same two steps, so a key taken from a list is found again when matching. Keys are
 * what gets compared, while labels are made from them for display. The filter searches its lists
 * by halves and needs them in byte order, which the display order of groups is not.
 */
#include "core/markerlist/name_groups.h"

#include "core/text/text_helpers.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace velmora
{

namespace
{

constexpr std::string_view piece_separator = " + ";

bool is_digit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool is_ascii_letter (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Where the run of digits that ends just before `end` starts.
std::size_t digit_run_start (std::string_view text, std::size_t end) noexcept
{
    std::size_t start = end;
    while (start > 0 && is_digit (text[start - 1]))
        --start;
    return start;
}

// "<family> fill 2/4" or "<family> run 3/8": the family, or nothing.
std::optional<std::string_view> fill_family (std::string_view piece)
{
    // "Kick fill 2/4" has its slash at 11 and its first count at 10, which leaves "Kick fill". A
    // second slash fails the digit test that follows.
    const std::size_t slash = piece.find ('/');
    if (slash == std::string_view::npos || slash + 1 == piece.size())
        return std::nullopt;
    if (! std::all_of (piece.begin() + static_cast<std::ptrdiff_t> (slash + 1), piece.end(), is_digit))
        return std::nullopt;
    const std::size_t digits = digit_run_start (piece, slash);
    if (digits == slash || digits == 0 || piece[digits - 1] != ' ')
        return std::nullopt;
    const std::string_view family = piece.substr (0, digits - 1);
    // The strict size test wants something before the ending, so " fill 2/4" alone is no family.
    for (const std::string_view ending : { std::string_view (" fill"), std::string_view (" run") })
        if (family.size() > ending.size() && family.ends_with (ending))
            return family;
    return std::nullopt;
}

// The word before a numbered family's blank: one word of letters (ASCII or beyond).
bool is_family_word (std::string_view word) noexcept
{
    if (word.empty())
        return false;
    bool has_letter = false;
    for (const char c : word)
    {
        if (c == ' ' || is_digit (c) || c == numbered_group_mark)
            return false;
        // Bytes from 128 up are parts of UTF-8 letters. The cast is needed because char may be
        // signed, and such bytes would then be negative.
        has_letter = has_letter || is_ascii_letter (c) || static_cast<unsigned char> (c) >= 128;
    }
    return has_letter;
}

// "Bar 12" gives the mark and "Bar ", "A3" the mark and "A". The blank stays in the key, so "Bar
// 1" and "Bar1" are in different groups and the label can tell them apart. A piece of digits alone
// has no family.
std::optional<std::string> numbered_family (std::string_view piece)
{
    const std::size_t digits = digit_run_start (piece, piece.size());
    if (digits == piece.size() || digits == 0)
        return std::nullopt;
    const std::string_view prefix = piece.substr (0, digits);
    const bool fits = prefix.back() == ' ' ? is_family_word (prefix.substr (0, prefix.size() - 1))
                                           : std::all_of (prefix.begin(), prefix.end(), is_ascii_letter);
    if (! fits)
        return std::nullopt;
    return numbered_group_mark + std::string (prefix);
}

// Only a whole key matches, so "Kick fill" ranks with the other names, after the five lanes.
int lane_rank (std::string_view key) noexcept
{
    constexpr std::array<std::string_view, 5> lanes { "Kick", "Snare", "Hi-hat", "Bass", "Hit" };
    for (std::size_t i = 0; i < lanes.size(); ++i)
        if (lanes[i] == key)
            return static_cast<int> (i);
    return static_cast<int> (lanes.size());
}

// For hiding: a fill or run family stands for its lane.
std::string_view without_family_ending (std::string_view key) noexcept
{
    for (const std::string_view ending : { std::string_view (" fill"), std::string_view (" run") })
        if (key.size() > ending.size() && key.ends_with (ending))
            return key.substr (0, key.size() - ending.size());
    return key;
}

// Each thread counts its own comparisons and nothing here resets the count, so the cost of one
// call is the difference of two readings.
thread_local std::uint64_t key_comparisons = 0;

// The filter's lists are sorted in byte order, so a name costs the log of their keys.
bool holds (const std::vector<std::string>& keys, std::string_view key)
{
    const auto at = std::lower_bound (keys.begin(), keys.end(), key, [] (const std::string& held, std::string_view wanted) {
        ++key_comparisons;
        return std::string_view (held) < wanted;
    });
    // The search stops at the first key not below the wanted one, which may be a different key or
    // the end.
    return at != keys.end() && std::string_view (*at) == key;
}

} // namespace

// There is at least one piece: an empty text gives one empty piece, which matches() relies on.
std::vector<std::string> split_name_filter (std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t at = text.find (piece_separator); at != std::string_view::npos; at = text.find (piece_separator, from))
    {
        pieces.emplace_back (text.substr (from, at - from));
        from = at + piece_separator.size();
    }
    pieces.emplace_back (text.substr (from));
    return pieces;
}

std::string name_group_key (std::string_view piece)
{
    if (const auto family = fill_family (piece))
        return std::string (*family);
    // The move is written out because returning the content of an optional would otherwise copy
    // it.
    if (auto numbered = numbered_family (piece))
        return std::move (*numbered);
    return std::string (piece);
}

std::string name_group_label (std::string_view key)
{
    // This comes first because front() must not be called on an empty key.
    if (key.empty())
        return "(no name)";
    if (key.front() != numbered_group_mark)
        return std::string (key);
    const std::string_view prefix = key.substr (1);
    if (! prefix.empty() && prefix.back() == ' ')
    {
        const std::string word (prefix.substr (0, prefix.size() - 1));
        // "Bar " becomes "Bars" and "Take " becomes "Take 1, 2, 3 ...". Case is ignored only in
        // the test; the word keeps its own.
        return ascii_lower (word) == "bar" ? word + "s" : word + " 1, 2, 3 ...";
    }
    const std::string p (prefix);
    return p + "1, " + p + "2, " + p + "3 ...";
}

// Digit runs compare by value, so "Take 9" comes before "Take 10". Texts that differ only in ASCII
// case or leading zeros, such as "A01" and "a1", are equal here, and a caller that needs a fixed
// order must break the tie.
bool natural_less (std::string_view a, std::string_view b) noexcept
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size())
    {
        if (is_digit (a[i]) && is_digit (b[j]))
        {
            std::size_t a_end = i;
            std::size_t b_end = j;
            while (a_end < a.size() && is_digit (a[a_end]))
                ++a_end;
            while (b_end < b.size() && is_digit (b[b_end]))
                ++b_end;
            // Leading zeros are skipped, but the last digit of a run always stays.
            std::size_t a_from = i;
            std::size_t b_from = j;
            while (a_from + 1 < a_end && a[a_from] == '0')
                ++a_from;
            while (b_from + 1 < b_end && b[b_from] == '0')
                ++b_from;
            const std::string_view a_digits = a.substr (a_from, a_end - a_from);
            const std::string_view b_digits = b.substr (b_from, b_end - b_from);
            // With leading zeros gone, the longer run is the larger number and equal lengths
            // compare as text. Nothing is converted, so a run of any length cannot overflow.
            if (a_digits.size() != b_digits.size())
                return a_digits.size() < b_digits.size();
            if (a_digits != b_digits)
                return a_digits < b_digits;
            i = a_end;
            j = b_end;
            continue;
        }
        const auto ca = static_cast<unsigned char> (ascii_lower (a[i]));
        const auto cb = static_cast<unsigned char> (ascii_lower (b[j]));
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    // One text is used up here, and it comes first if the other goes on.
    return a.size() - i < b.size() - j;
}

std::vector<std::string> order_name_groups (std::vector<std::string> keys)
{
    std::vector<std::string> unique;
    unique.reserve (keys.size());
    std::unordered_set<std::string> seen;
    // The set takes a copy before the key is moved out, so the first of equal keys stays.
    for (std::string& key : keys)
        if (seen.insert (key).second)
            unique.push_back (std::move (key));

    struct Entry
    {
        std::string key;
        std::string label;
        int rank = 0;
    };
    std::vector<Entry> entries;
    entries.reserve (unique.size());
    for (std::string& key : unique)
    {
        // Label and rank are read before the key is moved into the entry. Keeping the label saves
        // building it again in each comparison of the sort.
        std::string label = name_group_label (key);
        const int rank = lane_rank (key);
        entries.push_back ({ std::move (key), std::move (label), rank });
    }
    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& x, const Entry& y) {
        if (x.rank != y.rank)
            return x.rank < y.rank;
        // The empty key goes after all others.
        if (x.key.empty() != y.key.empty())
            return y.key.empty();
        if (natural_less (x.label, y.label))
            return true;
        if (natural_less (y.label, x.label))
            return false;
        // Byte order settles what natural_less holds equal. Different keys can still share a
        // label, as a marker named "Bars" and the group of "Bar 1" do; the stable sort leaves
        // those as they came.
        return x.label < y.label;
    });

    std::vector<std::string> ordered;
    ordered.reserve (entries.size());
    for (Entry& entry : entries)
        ordered.push_back (std::move (entry.key));
    return ordered;
}

std::vector<std::string> name_groups_of (const std::vector<std::string>& names)
{
    std::vector<std::string> keys;
    for (const std::string& name : names)
        for (const std::string& piece : split_name_filter (name))
            keys.push_back (name_group_key (piece));
    return order_name_groups (std::move (keys));
}

// One shown piece is enough to let a name through, but hiding takes all of its pieces: with "Kick"
// hidden, "Kick + Snare" stays and "Kick fill 2/4" goes. A shown list that is present but empty
// lets nothing through.
bool NameFilter::matches (std::string_view name) const
{
    if (! shown && hidden.empty())
        return true;
    std::vector<std::string> keys;
    for (const std::string& piece : split_name_filter (name))
        keys.push_back (name_group_key (piece));

    if (shown && std::none_of (keys.begin(), keys.end(), [this] (const std::string& key) { return holds (*shown, key); }))
        return false;
    if (! hidden.empty()
        && std::all_of (keys.begin(), keys.end(), [this] (const std::string& key) { return holds (hidden, without_family_ending (key)); }))
        return false;
    return true;
}

std::uint64_t name_filter_key_comparisons() noexcept
{
    return key_comparisons;
}

std::string name_filter_label (const std::optional<std::vector<std::string>>& keys)
{
    if (! keys)
        return "All names";
    if (keys->empty())
        return "No names";
    // Ordering also drops duplicates, so the count is of different groups. The list is not empty
    // here, so there is a first entry.
    const std::vector<std::string> ordered = order_name_groups (*keys);
    if (ordered.size() >= 3)
        return std::to_string (ordered.size()) + " names";
    std::string label = name_group_label (ordered[0]);
    if (ordered.size() == 2)
        label += ", " + name_group_label (ordered[1]);
    return label;
}

} // namespace velmora
