#pragma once

// An alternative reading of a bar's stretch that the bar decoder kept beside the chosen one.

#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmora
{

/** One bar of an alternative reading. */
struct AltBar
{
    double t = 0.0;             ///< seconds; when the bar starts
    std::int64_t beatCount = 0; ///< how many beats it holds
    KeptMembers extras;         ///< members the reader did not consume

    /** "t", "beatCount", then extras. */
    [[nodiscard]] Json to_json() const;
};

/** The alternative reading held by a bar. */
struct BarAlternative
{
    double t0 = 0.0;                        ///< seconds; start of the stretch covered
    double t1 = 0.0;                        ///< seconds; its end
    std::vector<AltBar> bars;               ///< the alternative's bars, in time order
    double deltaScore = 0.0;                ///< score difference to the chosen reading
    std::optional<std::vector<double>> beats; ///< seconds; the alternative's beat times, when kept
    KeptMembers extras;                     ///< members the reader did not consume

    /** "t0", "t1", "bars", "deltaScore", then "beats" only when present, then extras. */
    [[nodiscard]] Json to_json() const;
};

/** Reads an alternative bar ("<bar path>.alt.bars[i]"). @throws SchemaError */
[[nodiscard]] AltBar alt_bar_from_json (Json value, std::string_view path);

/** Reads a bar's alternative ("<bar path>.alt"); a present "beats" must be a list.
    @throws SchemaError */
[[nodiscard]] BarAlternative bar_alternative_from_json (Json value, std::string_view path);

/** Refuses kept members that are not UTF-8. @throws SchemaError */
void check_writable (const AltBar& bar, std::string_view path);

/** Refuses what the reader would not take back: kept members that are not UTF-8, or a kept
    "beats" while the member is absent. @throws SchemaError */
void check_writable (const BarAlternative& alt, std::string_view path);

/** The element reader hook for reader<AltBar>() (list_reader.h). */
[[nodiscard]] inline AltBar read_record (std::type_identity<AltBar>, Json value, std::string_view path)
{
    return alt_bar_from_json (std::move (value), path);
}

} // namespace velmora
