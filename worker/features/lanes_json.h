#pragma once

#include "core/lanes/lane_params.h"
#include "core/lanes/lane_records.h"

#include <span>
#include <string>

namespace velmora
{

/** The text of lanes.json (schema "velmora.lanes", version 1): one line without whitespace and
    without a final line feed, with the hop object and all five lanes in their fixed order,
    empty lanes included. */
[[nodiscard]] std::string lanes_to_json (const LaneSet& lanes, const LaneParams& params);

/** Appends the values as a JSON list of python_float texts, "[]" when empty. */
void append_number_list (std::string& text, std::span<const double> values);

/** The shortest decimal text that reads back to x, in plain positional notation with at least
    one decimal ("0.0", "-2.5", "0.0000001", "10000000000000000.0"); "nan", "inf" and "-inf" for
    the numbers JSON cannot hold.
    @throws std::runtime_error "python_float: the number does not fit." past 400 characters. */
[[nodiscard]] std::string python_float (double x);

} // namespace velmora
