/*
 * Answers questions about a finished map from its stored engine parameters, bars and constraints,
 * without changing it. uncertain_bars builds on flag_threshold, so a map without the full decoder
 * gets no flags.
 */
#include "core/decoder/map_queries.h"


namespace velmora
{

namespace
{
    constexpr double default_flag_threshold = 0.6;
} // namespace

std::optional<double> flag_threshold (const BeatMap& map)
{
    // The engine record is read without a check, so the map must have one.
    const Json& params = map.engine->params;
    const Json* decoder = params.find ("decoder");
    if (decoder == nullptr || decoder->kind() != Json::Kind::text || decoder->as_text() != "full")
        return std::nullopt;

    const Json* theta = params.find ("theta_flag");
    if (theta == nullptr)
        return default_flag_threshold;
    const auto kind = theta->kind();
    if (kind != Json::Kind::whole && kind != Json::Kind::big_whole && kind != Json::Kind::fraction)
        return default_flag_threshold;
    // A whole number too big for a double is still a number by kind; lost reports that case, and
    // the default applies.
    bool lost = false;
    const double value = theta->as_number (lost);
    if (lost)
        return default_flag_threshold;
    return value;
}

std::vector<std::uint8_t> uncertain_bars (const BeatMap& map)
{
    std::vector<std::uint8_t> flags (map.bars->size(), 0);
    if (const auto threshold = flag_threshold (map))
        for (std::size_t i = 0; i < flags.size(); ++i)
            flags[i] = *threshold > (*map.bars)[i].conf ? 1 : 0;
    return flags;
}

std::vector<Constraint> relevel_ranges (const std::vector<Constraint>& constraints)
{
    std::vector<Constraint> ranges;
    for (const auto& c : constraints)
        if (c.kind == "TempoRange" && c.is_relevel())
            ranges.push_back (c);
    return ranges;
}

} // namespace velmora
