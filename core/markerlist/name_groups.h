#pragma once

// Families of marker names (M1, M2 ...; Verse 1, Verse 2 ...; Snare fill 2/4 ...; Kick + Snare),
// their group keys and labels, the order the groups are listed in, and the name filter that
// shows or hides whole families. Texts compare as UTF-8 bytes; only A-Z and a-z fold for case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** Starts a numbered family's key; never typed in a name. */
inline constexpr char numbered_group_mark = '\x01';

/** Which marker names pass: a name passes when one of its pieces' keys is in shown (absent: no
    limit) and not all of them are hidden. Both lists must be sorted: a name is looked up in
    them by a search. */
struct NameFilter
{
    std::optional<std::vector<std::string>> shown; ///< group keys, sorted in byte order without repeats
    std::vector<std::string> hidden;               ///< group keys, sorted in byte order without repeats

    /** Whether a marker of this name passes. For hiding, a fill or run family counts as its
        lane: Snare fill is hidden with Snare. */
    [[nodiscard]] bool matches (std::string_view name) const;
};

/** The text cut at every " + ", from the left; pieces are not trimmed. "" gives one empty piece. */
[[nodiscard]] std::vector<std::string> split_name_filter (std::string_view text);

/** The group key of one piece: a fill or run family ("Snare fill 2/4" gives "Snare fill"), a
    numbered family (numbered_group_mark and the prefix: "M12" gives "\x01M", "Verse 2" gives
    "\x01Verse "), or the piece itself. */
[[nodiscard]] std::string name_group_key (std::string_view piece);

/** The label shown for a key: "(no name)", "Bars", "Verse 1, 2, 3 ...", "M1, M2, M3 ...", or
    the key itself. */
[[nodiscard]] std::string name_group_label (std::string_view key);

/** Natural order: digit runs compare by value without converting them (so a run of any length
    is safe), leading zeros aside; other bytes compare with A-Z folded. M2 < M10; M01 and m1
    are equivalent to M1. */
[[nodiscard]] bool natural_less (std::string_view a, std::string_view b) noexcept;

/** The keys without repeats in display order: the hit lanes' families first (Kick, Snare,
    Hi-hat, Bass, Hit), the empty key last, the rest by natural then byte order of labels. */
[[nodiscard]] std::vector<std::string> order_name_groups (std::vector<std::string> keys);

/** The keys of every piece of every name, in display order. */
[[nodiscard]] std::vector<std::string> name_groups_of (const std::vector<std::string>& names);

/** How many keys NameFilter::matches has compared on the calling thread: its cost, for tests. */
[[nodiscard]] std::uint64_t name_filter_key_comparisons() noexcept;

/** The name filter button's text: "All names" without a list, "No names" for an empty one, the
    labels of one or two keys joined by ", ", else "N names". */
[[nodiscard]] std::string name_filter_label (const std::optional<std::vector<std::string>>& keys);

} // namespace velmora
