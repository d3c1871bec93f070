#pragma once

// The song's media item on the plug-in's own REAPER track: which item plays the open song and
// where song time 0 lies in the project, and which audio item to analyse when the user takes the
// track's audio. Pure rules over the items the bridge read; nothing here calls REAPER.

#include "core/reaper/project.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** One media item of the track, as the bridge reads it. */
struct TrackItem
{
    reaper::ItemHandle item = nullptr;
    double position = 0.0;    ///< project seconds
    double length = 0.0;      ///< seconds in the project
    double startOffset = 0.0; ///< file seconds where it starts playing, sections included
    double playRate = 1.0;
    std::string file;       ///< UTF-8, empty when there is none
    std::string sourceType; ///< REAPER's, e.g. "MIDI", "EMPTY", "VIDEO"
    bool hasTake = false;
    bool reversed = false;
    bool section = false;       ///< the take plays a section of its source
    double sourceLength = 0.0;  ///< seconds, 0 when REAPER gives none
    int stretchMarkers = 0;

    /** A take whose file is WAV, FLAC, MP3 or AIFF by its name and not MIDI, empty or video. */
    [[nodiscard]] bool is_audio_file() const;
    /** An audio file played forwards whose length is within 0.5 s of the song's (0 on either
        side does not rule it out). */
    [[nodiscard]] bool could_play_song (double songLength) const;
};

/** Whether an item's file is the song. */
enum class ItemFile
{
    other = 0,
    same = 1,
    copy = 2,
    comparing = 3, ///< the comparison with the song still runs
};

struct Placement
{
    std::optional<std::size_t> item; ///< index into the item list
    double songZero = 0.0;           ///< project time of song time 0
    double rate = 1.0;
    std::string note;
    bool copy = false;    ///< the song's item plays a copy of the song's file
    std::string question; ///< asked before an apply when the track holds other audio but not the song
    bool comparing = false;
};

struct TrackAudio
{
    std::optional<std::size_t> item;
    std::filesystem::path path; ///< the chosen item's file, empty when none
    std::string note;
};

using ItemFileCheck = std::function<ItemFile (const TrackItem&)>;
using FileThereCheck = std::function<bool (const std::string&)>;

/** savedPosition: the project time the map keeps for song time 0. An empty check compares the
    paths. */
[[nodiscard]] Placement place_song (const std::vector<TrackItem>& items, const std::filesystem::path& songPath,
                                    double playPosition, double savedPosition, const ItemFileCheck& check);
/** An empty fileThere takes an existing regular file as there. */
[[nodiscard]] TrackAudio describe_unusable_items (const std::vector<TrackItem>& items, double playPosition,
                                                  const FileThereCheck& fileThere);

/** The holding folder's name, the separator and the file's name; the name alone in a root. */
[[nodiscard]] std::string file_display_name (std::string_view path);
/** The ratio in per cent to one decimal, without trailing zeros: "96 %", "104.5 %". */
[[nodiscard]] std::string percent_text (double ratio);

namespace detail
{
/** Of the candidates (indexes, track order): the first under the play position, else the
    earliest. underPlayhead tells which rule chose. */
[[nodiscard]] std::size_t choose_item (const std::vector<TrackItem>& items, const std::vector<std::size_t>& candidates,
                                       double playPosition, bool& underPlayhead);
} // namespace detail

} // namespace velmora
