#pragma once

// What every apply records in the project's extended state, so that a later apply can tell its
// own tempo map from one the user made or one written for another song, and can take away
// exactly the markers earlier applies of the same song added. Plain texts: lists joined with
// ";", histories with "|". A song's values are named "name:key"; the unkeyed names are an older
// layout, read once into the next applied song's history and then emptied.

#include "core/reaper/project.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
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

/** The longest value the record writes, in bytes: a REAPER project's value is read no longer than
    this (8 MiB with its final zero), so a history is cut where it would pass it. */
constexpr std::size_t longest_record_value = 8 * 1024 * 1024 - 1;
/** How many songs "songs" keeps. */
constexpr std::size_t kept_songs = 64;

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
    extra, cut to 8 and to what fits in longest_record_value. */
void push_history (Project& project, const std::string& current, const std::string& history,
                   const std::string& value, const StoredList& extra);
/** "songs", most recently applied first, each key once: the first `most` distinct keys. A shared
    project may list millions; the record's own use never needs more than a few times kept_songs. */
[[nodiscard]] std::vector<std::string> stored_songs (Project& project,
                                                     std::size_t most = std::numeric_limits<std::size_t>::max());

/** The GUIDs of the project's regions and markers that earlier applies of a song added: the
    record's ids are looked up among the project's, so that a record of millions of ids costs
    its length, and what is kept is bounded by the project's own markers. */
struct MarkerIds
{
    std::unordered_set<std::string> guids;

    [[nodiscard]] bool empty() const noexcept { return guids.empty(); }
    [[nodiscard]] bool contains (const std::string& guid) const { return guids.count (guid) > 0; }
};

[[nodiscard]] MarkerIds earlier_marker_ids (Project& project, const std::string& key);
/** Deletes the markers earlier applies of the song added; throws ApplyFailure on a refusal. */
int remove_earlier_markers (Project& project, const std::string& key);
/** As above, with the ids read beforehand. */
int remove_earlier_markers (Project& project, const MarkerIds& ids);
/** added: "R" or "M" followed by REAPER's number, for each marker this apply added. */
void record_markers (Project& project, const std::string& key, const std::set<std::string>& added);
void record_tempo_map (Project& project, const std::string& key, const std::string& text);
/** Puts the song first in "songs" (at most kept_songs) and forgets the songs that fall out: those
    among the first 2 * kept_songs listed, since a list the record wrote never holds more. */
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

/** Another song's tempo map is looked for among the first kept_songs of "songs" only: no other
    song has a record the apply wrote. */
[[nodiscard]] TempoMapOwner tempo_map_owner (Project& project, const std::string& key);
/** The part after the last "/" or "\\". */
[[nodiscard]] std::string file_name_of (std::string_view path);

} // namespace velmora::reaper
