#pragma once

#include "core/beatmap/bar_alternative.h"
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

/** One bar: a run of consecutive beats and the meter they form. */
struct Bar
{
    std::int64_t id = 0;          ///< unique among the map's bars
    std::int64_t startBeatId = 0; ///< id of the bar's first beat
    std::int64_t beatCount = 0;   ///< beats in the bar, at least 1
    std::int64_t num = 0;         ///< numerator of the time signature
    std::int64_t den = 0;         ///< denominator: 1, 2, 4, 8 or 16
    std::vector<std::int64_t> beatLengths; ///< each beat's length in 1/den notes
    std::optional<std::vector<std::int64_t>> grouping; ///< how num's units group; absent when unstated
    std::string subdiv;           ///< one of subdivision_names
    std::string partial;          ///< one of partial_bar_names
    double conf = 0.0;            ///< confidence, 0 to 1
    std::string meterSrc;         ///< one of meter_source_names
    std::string sigConf;          ///< one of signature_confidence_names
    std::vector<std::string> flags; ///< each one of bar_flag_names
    std::optional<BarAlternative> alt; ///< an alternative reading, when the decoder kept one
    KeptMembers extras;           ///< members the reader did not consume, in document order

    /** "id", "startBeatId", "beatCount", "num", "den", "beatLengths", "grouping" only when
        present, "subdiv", "partial", "conf", "meterSrc", "sigConf", "flags", "alt" only when
        present, then extras. */
    [[nodiscard]] Json to_json() const;

    /** Whether one entry of flags equals name exactly. */
    [[nodiscard]] bool has_flag (std::string_view name) const noexcept;
};

/** Reads a bar object ("bars[i]"); its "alt" is read after "flags", with the path
    "<path>.alt". A present "grouping" must be a list and a present "alt" an object.
    @throws SchemaError */
[[nodiscard]] Bar bar_from_json (Json value, std::string_view path);

/** Refuses a bar its reader would not take back: an enumerated text or flag outside its
    list, kept members that are not UTF-8, a kept "grouping" or "alt" while the member is
    absent, and the same inside its alternative.
    @throws SchemaError "..., so the beat map cannot be written." */
void check_writable (const Bar& bar, std::string_view path);

/** The element reader hook for top_level<Bar>() (list_reader.h). */
[[nodiscard]] inline Bar read_record (std::type_identity<Bar>, Json value, std::string_view path)
{
    return bar_from_json (std::move (value), path);
}

} // namespace velmora
