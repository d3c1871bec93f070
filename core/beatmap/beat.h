#pragma once

#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmora
{

/** One beat of the map: a time on the song's timeline and how it came about. */
struct Beat
{
    std::int64_t id = 0;          ///< unique among the map's beats
    double t = 0.0;               ///< seconds
    std::optional<double> tModel; ///< seconds; where the beat model placed it, when it did
    double conf = 0.0;            ///< confidence, 0 to 1
    std::string src;              ///< one of beat_source_names
    bool locked = false;          ///< the user holds this beat
    std::vector<std::string> flags; ///< each one of beat_flag_names
    KeptMembers extras;           ///< members the reader did not consume, in document order

    /** "id", "t", "tModel" (null when absent), "conf", "src", "locked", "flags", then extras. */
    [[nodiscard]] Json to_json() const;

    /** Whether one entry of flags equals name exactly. */
    [[nodiscard]] bool has_flag (std::string_view name) const noexcept;
};

/** Reads a beat object; path names it in messages ("beats[i]").
    @throws SchemaError with the field readers' sentences. */
[[nodiscard]] Beat beat_from_json (Json value, std::string_view path);

/** Refuses a beat its reader would not take back: src or a flag outside its list, kept
    members that are not UTF-8.
    @throws SchemaError "..., so the beat map cannot be written." */
void check_writable (const Beat& beat, std::string_view path);

/** The element reader hook for top_level<Beat>() (list_reader.h). */
[[nodiscard]] inline Beat read_record (std::type_identity<Beat>, Json value, std::string_view path)
{
    return beat_from_json (std::move (value), path);
}

} // namespace velmora
