/*
 * Checks a parsed lanes file from the outside in and copies its lanes out: schema and version,
 * then the lanes object, then each lane's two lists. The first mismatch throws, so a caller gets
 * all lanes or none.
 */
#include "core/hits/lanes_file.h"

#include <stdexcept>

namespace velmora
{

namespace
{
    bool is_version_one (const Json* version)
    {
        if (version == nullptr)
            return false;
        // Accepts both 1 and 1.0, as the number may be stored as either kind; a text "1" is
        // refused.
        if (version->kind() == Json::Kind::whole)
            return version->as_int() == 1;
        if (version->kind() == Json::Kind::fraction)
            return version->as_double() == 1.0;
        return false;
    }
} // namespace

std::vector<double> read_lane_numbers (const Json& lane, std::string_view key)
{
    const Json* list = lane.find (key);
    if (list == nullptr || list->kind() != Json::Kind::list)
        throw std::invalid_argument ("'" + std::string (key) + "'");

    std::vector<double> numbers;
    numbers.reserve (list->as_list().size());
    for (const auto& element : list->as_list())
    {
        const auto kind = element.kind();
        if (kind != Json::Kind::whole && kind != Json::Kind::big_whole && kind != Json::Kind::fraction)
            throw std::invalid_argument ("a hit time or strength is not a number");
        // The flag is not read afterwards, so a number that as_number marks through it is still
        // taken.
        bool lost = false;
        numbers.push_back (element.as_number (lost));
    }
    return numbers;
}

std::vector<LaneFileHits> read_lanes_file (const Json& file)
{
    const Json* schema = file.find ("schema");
    const bool right_schema = schema != nullptr && schema->kind() == Json::Kind::text && schema->as_text() == "velmora.lanes";
    if (! right_schema || ! is_version_one (file.find ("version")))
        throw std::invalid_argument ("not a velmora.lanes file of version 1");

    const Json* lanes = file.find ("lanes");
    if (lanes == nullptr || lanes->kind() != Json::Kind::object)
        throw std::invalid_argument ("'lanes'");

    std::vector<LaneFileHits> result;
    for (const auto& [name, lane] : lanes->as_object())
    {
        // Braced values are evaluated left to right, so a lane lacking both lists is reported for
        // 't'.
        LaneFileHits hits { name, read_lane_numbers (lane, "t"), read_lane_numbers (lane, "strength") };
        // Times and strengths belong together by index, so a lane with 3 times and 2 strengths is
        // refused rather than cut short.
        if (hits.t.size() != hits.strength.size())
            throw std::invalid_argument ("lane '" + name + "' has " + std::to_string (hits.t.size()) + " times and "
                                         + std::to_string (hits.strength.size()) + " strengths");
        result.push_back (std::move (hits));
    }
    return result;
}

} // namespace velmora
