#pragma once

// The ChamSys MagicQ timecode CSV: one line per marker whose timecode lies within the day that
// external timecode runs through (00:00:00:00 up to the last frame before 24:00:00:00).

#include "core/time/timecode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora
{

struct BeatMap;

/** The markers counted against the timecode day; the writer's result holds the file's text. */
struct TimecodeFit
{
    std::string text;          ///< the file; empty when only counted
    std::uint64_t inside = 0;  ///< markers within the day (the lines written)
    std::uint64_t leftOut = 0; ///< markers before 00:00:00:00 or at 24:00:00:00 and later
    std::uint64_t late = 0;    ///< those of leftOut at 24:00:00:00 or later

    TimecodeFit() = default;

    /** Counts the map's markers without making text; the offset is projectOffset, or the
        map's own project offset when absent.
        @throws ExportError "The offsets of the MagicQ file must be numbers of seconds." */
    TimecodeFit (const BeatMap& map, const TimecodeSettings& timecode, std::optional<double> projectOffset);

    /** What is said of the markers left out ("1 marker lies before 00:00:00:00"), or "". */
    [[nodiscard]] std::string left_out_text() const;
};

/** The file: "Timecode,Name,Comment" and one line per marker within the day, in time order
    (ties by id), CR LF after every line, no byte-order mark.
    @throws ExportError "The offsets of the MagicQ file must be numbers of seconds." */
[[nodiscard]] TimecodeFit write_magicq_csv (const BeatMap& map, const TimecodeSettings& timecode,
                                            std::optional<double> projectOffset);

/** The rates MagicQ's Timecode Frame Type offers: those below 31 nominal frames a second. */
[[nodiscard]] bool is_magicq_rate (int rate_index);

/** HH:MM:SS:FF with a colon before the frames at every rate. */
[[nodiscard]] std::string magicq_timecode_text (const Timecode& timecode);

/** The text in double quotes, each quote doubled, when it holds a comma, semicolon or double
    quote; otherwise as it is. */
[[nodiscard]] std::string magicq_field (std::string_view text);

/** CR LF, and every other CR, LF and tab, as one space each. */
[[nodiscard]] std::string single_line (std::string_view text);

} // namespace velmora
