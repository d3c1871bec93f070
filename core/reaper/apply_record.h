#pragma once

// What every apply records in the project's extended state, so that a later apply can tell its
// own tempo map from one the user made or one written for another song, and can take away
// exactly the markers earlier applies of the same song added. Plain texts: lists joined with
// ";", histories with "|". A song's values are named "name:key"; the unkeyed names are an older
// layout, read once into the next applied song's history and then emptied.

#include "core/reaper/project.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{
struct BeatMap;
}

namespace velmora::reaper
{

/** The first 16 characters of the file SHA-256, else the document id; other than [0-9A-Za-z-]
    becomes "_"; never empty ("song"). */
[[nodiscard]] std::string song_key (const BeatMap& map);
/** name + ":" + key. */
[[nodiscard]] std::string keyed (std::string_view name, std::string_view key);
/** The non-empty pieces of text between separators, as views into text: a project can hold a
    value of millions of separators, which must not become a string each. */
[[nodiscard]] std::vector<std::string_view> split_text (std::string_view text, char separator);

/** Two values read from the project, whose non-empty "|"-pieces are its entries: A's first,
    then B's. The entries are visited in place rather than kept, since a shared project may
    hold millions of them. */
struct StoredList
{
    std::string a;
    std::string b;

    /** Calls each with every entry in order, as a view into the values, until it returns true;
        true when it did. */
    bool any_entry (const std::function<bool (std::string_view)>& each) const;
};

[[nodiscard]] StoredList stored_list (Project& project, const std::string& a, const std::string& b);
/** current becomes value; history becomes the old current, the old history and the entries of
    extra, cut to 8. */
void push_history (Project& project, const std::string& current, const std::string& history,
                   const std::string& value, const StoredList& extra);
/** "songs", most recently applied first, each key once. */
[[nodiscard]] std::vector<std::string> stored_songs (Project& project);

/** The GUIDs earlier applies of a song added, as views into the four values they were read from. */
struct MarkerIds
{
    // Held apart from the list of views, so that moving this keeps the views valid.
    std::unique_ptr<const StoredList> own;
    std::unique_ptr<const StoredList> older;
    std::vector<std::string_view> sorted; ///< each GUID once, as views into own and older

    [[nodiscard]] bool empty() const noexcept { return sorted.empty(); }
    [[nodiscard]] bool contains (std::string_view guid) const;
};

[[nodiscard]] MarkerIds earlier_marker_ids (Project& project, const std::string& key);
/** Deletes the markers earlier applies of the song added; throws ApplyFailure on a refusal. */
int remove_earlier_markers (Project& project, const std::string& key);
/** added: "R" or "M" followed by REAPER's number, for each marker this apply added. */
void record_markers (Project& project, const std::string& key, const std::set<std::string>& added);
void record_tempo_map (Project& project, const std::string& key, const std::string& text);
/** Puts the song first in "songs" (at most 64) and forgets the songs that fall out. */
void record_song (Project& project, const std::string& key, const std::string& name);

struct TempoMapPoint
{
    double time = 0.0;
    double bpm = 0.0;
    int numerator = 0;
    int denominator = 0;
    int linear = 0;
};

struct ParsedTempoMap
{
    std::vector<TempoMapPoint> points;
    bool valid = true;
};

/** "%.9f %.9f %d %d %d;" per tempo marker, in index order. */
[[nodiscard]] std::string tempo_map_text (Project& project);
[[nodiscard]] ParsedTempoMap parse_tempo_map_text (std::string_view text);
/** Both readable, and every point within 1e-6 in time and tempo with equal whole values. */
[[nodiscard]] bool same_tempo_map (std::string_view a, std::string_view b);
/** As above, against a text parsed once: a is read no further than its first point that differs,
    so a history of millions of entries costs what its text does. */
[[nodiscard]] bool same_tempo_map (std::string_view a, const ParsedTempoMap& b);

struct TempoMapOwner
{
    enum class Kind
    {
        none = 0,
        this_song = 1,
        other_song = 2,
        foreign = 3,
    };

    Kind kind = Kind::none;
    std::string otherKey;
    std::string otherName;
};

[[nodiscard]] TempoMapOwner tempo_map_owner (Project& project, const std::string& key);
/** The part after the last "/" or "\\". */
[[nodiscard]] std::string file_name_of (std::string_view path);

} // namespace velmora::reaper
