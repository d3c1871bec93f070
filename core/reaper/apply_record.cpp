#include "core/reaper/apply_record.h"

#include "core/beatmap/beat_map.h"
#include "core/reaper/apply_failure.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>

namespace velmora::reaper
{
namespace
{

constexpr std::size_t history_length = 8;

template <typename Piece>
std::string joined (const std::vector<Piece>& pieces, std::size_t count, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; i < std::min (count, pieces.size()); ++i)
    {
        if (i > 0)
            text += separator;
        text += pieces[i];
    }
    return text;
}

/** Calls each with every non-empty piece of text between separators, in order, until it
    returns true; true when it did. */
template <typename Each>
bool any_piece (std::string_view text, char separator, Each&& each)
{
    for (std::size_t start = 0; start < text.size();)
    {
        const auto end = std::min (text.find (separator, start), text.size());
        if (end > start && each (text.substr (start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

bool is_key_character (char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool any_same (const StoredList& list, const ParsedTempoMap& current)
{
    return list.any_entry ([&current] (std::string_view entry) { return same_tempo_map (entry, current); });
}

} // namespace

std::string song_key (const BeatMap& map)
{
    const auto& sha = map.source.fileSha256;
    std::string key = sha.has_value() && sha->size() >= 16 ? sha->substr (0, 16) : map.doc.docId;
    for (char& c : key)
        if (! is_key_character (c))
            c = '_';
    return key.empty() ? std::string ("song") : key;
}

std::string keyed (std::string_view name, std::string_view key)
{
    std::string text (name);
    text += ':';
    text += key;
    return text;
}

std::vector<std::string_view> split_text (std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    any_piece (text, separator, [&pieces] (std::string_view piece) {
        pieces.push_back (piece);
        return false;
    });
    return pieces;
}

bool StoredList::any_entry (const std::function<bool (std::string_view)>& each) const
{
    // Each value split by itself: the pieces are those of A + "|" + B, with no joined copy.
    return any_piece (a, '|', each) || any_piece (b, '|', each);
}

StoredList stored_list (Project& project, const std::string& a, const std::string& b)
{
    return { project.ext_state (a), project.ext_state (b) };
}

void push_history (Project& project, const std::string& current, const std::string& history,
                   const std::string& value, const StoredList& extra)
{
    const auto stored = stored_list (project, current, history);
    std::vector<std::string_view> kept;
    std::size_t length = 0;
    // A history the next apply could not read whole would stop it: the oldest entries that do
    // not fit are forgotten, as those past the eighth are.
    const auto keep = [&kept, &length] (std::string_view entry) {
        const auto longer = length + entry.size() + (kept.empty() ? 0 : 1);
        if (longer > longest_record_value)
            return true;
        kept.push_back (entry);
        length = longer;
        return kept.size() == history_length;
    };
    if (! stored.any_entry (keep))
        extra.any_entry (keep);
    project.set_ext_state (history, joined (kept, history_length, "|"));
    project.set_ext_state (current, value);
}

std::vector<std::string> stored_songs (Project& project, std::size_t most)
{
    // A project file can hold any list at all; a set of the keys seen keeps this linear, and
    // only a key seen for the first time becomes a string, at most `most` of them.
    const auto value = project.ext_state ("songs");
    std::vector<std::string> songs;
    if (most == 0)
        return songs;
    std::unordered_set<std::string_view> seen;
    any_piece (value, ';', [&] (std::string_view piece) {
        if (seen.insert (piece).second)
            songs.emplace_back (piece);
        return songs.size() >= most;
    });
    return songs;
}

MarkerIds earlier_marker_ids (Project& project, const std::string& key)
{
    MarkerIds ids;
    const auto own = stored_list (project, keyed ("markers", key), keyed ("markers_before", key));
    const auto older = stored_list (project, "markers", "markers_before");
    const auto namesAny = [] (const std::string& value) { return value.find_first_not_of (";|") != std::string::npos; };
    if (! namesAny (own.a) && ! namesAny (own.b) && ! namesAny (older.a) && ! namesAny (older.b))
        return ids;

    // The project's GUIDs are what the record is looked up in, rather than the other way round:
    // a shared project's record can name millions of ids, none of which need keeping unless a
    // marker of the project carries it.
    std::vector<std::string> guids;
    const int count = project.count_markers();
    for (int index = 0; index < count; ++index)
        if (auto guid = project.marker (index).guid; ! guid.empty())
            guids.push_back (std::move (guid));
    std::unordered_set<std::string_view> unnamed (guids.begin(), guids.end());
    const auto add = [&] (std::string_view id) {
        if (unnamed.erase (id) > 0)
            ids.guids.emplace (id);
        return unnamed.empty();
    };
    const auto split = [&add] (std::string_view entry) { return any_piece (entry, ';', add); };
    if (! own.any_entry (split))
        older.any_entry (split);
    return ids;
}

int remove_earlier_markers (Project& project, const std::string& key)
{
    return remove_earlier_markers (project, earlier_marker_ids (project, key));
}

int remove_earlier_markers (Project& project, const MarkerIds& ids)
{
    if (ids.empty())
        return 0;
    int removed = 0;
    // Downwards, so the indexes still to visit stay valid.
    for (int index = project.count_markers() - 1; index >= 0; --index)
    {
        const auto guid = project.marker (index).guid;
        if (guid.empty() || ! ids.contains (guid))
            continue;
        if (! project.delete_marker (index))
            throw ApplyFailure ("REAPER did not remove a marker of the earlier apply.");
        ++removed;
    }
    return removed;
}

void record_markers (Project& project, const std::string& key, const std::set<std::string>& added)
{
    std::string list;
    const int count = project.count_markers();
    for (int index = 0; index < count; ++index)
    {
        const auto marker = project.marker (index);
        const auto own = std::string (marker.region ? "R" : "M") + std::to_string (marker.number);
        if (added.count (own) == 0 || marker.guid.empty())
            continue;
        if (! list.empty())
            list += ';';
        list += marker.guid;
    }
    const auto extra = stored_list (project, "markers", "markers_before");
    push_history (project, keyed ("markers", key), keyed ("markers_before", key), list, extra);
    project.set_ext_state ("markers", "");
    project.set_ext_state ("markers_before", "");
}

void record_tempo_map (Project& project, const std::string& key, const std::string& text)
{
    const auto extra = stored_list (project, "tempo_map", "tempo_map_before");
    push_history (project, keyed ("tempo_map", key), keyed ("tempo_map_before", key), text, extra);
    project.set_ext_state ("tempo_map", "");
    project.set_ext_state ("tempo_map_before", "");
}

void record_song (Project& project, const std::string& key, const std::string& name)
{
    // A list this record wrote holds at most kept_songs, so at most one song falls out of it at
    // an apply. A longer list came from elsewhere: the songs past twice kept_songs have no record
    // that any apply wrote, and forgetting them would cost five calls each, millions for a
    // shared project's list.
    auto songs = stored_songs (project, 2 * kept_songs);
    songs.erase (std::remove (songs.begin(), songs.end(), key), songs.end());
    songs.insert (songs.begin(), key);
    const auto value = joined (songs, kept_songs, ";");
    for (std::size_t i = kept_songs; i < songs.size(); ++i)
        for (const char* field : {"markers", "markers_before", "tempo_map", "tempo_map_before", "name"})
            project.set_ext_state (keyed (field, songs[i]), "");
    project.set_ext_state ("songs", value);
    project.set_ext_state (keyed ("name", key), name);
}

TempoMapOwner tempo_map_owner (Project& project, const std::string& key)
{
    if (project.count_tempo_markers() <= 0)
        return {};
    // Parsed once: a history may hold millions of entries, each compared with it.
    const auto current = parse_tempo_map_text (tempo_map_text (project));
    if (any_same (stored_list (project, keyed ("tempo_map", key), keyed ("tempo_map_before", key)), current)
        || any_same (stored_list (project, "tempo_map", "tempo_map_before"), current))
        return {TempoMapOwner::Kind::this_song, {}, {}};
    for (const auto& song : stored_songs (project, kept_songs))
    {
        if (song == key)
            continue;
        if (any_same (stored_list (project, keyed ("tempo_map", song), keyed ("tempo_map_before", song)), current))
            return {TempoMapOwner::Kind::other_song, song, project.ext_state (keyed ("name", song))};
    }
    return {TempoMapOwner::Kind::foreign, {}, {}};
}

std::string file_name_of (std::string_view path)
{
    const auto slash = path.find_last_of ("/\\");
    return std::string (slash == std::string_view::npos ? path : path.substr (slash + 1));
}

} // namespace velmora::reaper
