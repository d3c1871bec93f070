/*
 * Writes a set of five lanes as one compact JSON text. lanes_to_json lays down the fixed header
 * and calls append_lane for each lane, which passes its two series to append_number_list, and that
 * formats every value through python_float. All but python_float append to one growing string, so
 * the order of the calls is the order of the output.
 */
#include "worker/features/lanes_json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace velmora
{
namespace
{

constexpr std::size_t text_limit = 400;

// The name goes in without escaping, which suits the plain words passed below.
void append_lane (std::string& text, std::string_view name, const LaneSeries& lane)
{
    text += '"';
    text += name;
    text += "\":{\"t\":";
    append_number_list (text, lane.t);
    text += ",\"strength\":";
    append_number_list (text, lane.strength);
    text += '}';
}

} // namespace

std::string lanes_to_json (const LaneSet& lanes, const LaneParams& params)
{
    std::string text = "{\"schema\":\"velmora.lanes\",\"version\":1,\"paramsId\":\"";
    text += params.paramsId;
    // The sample rate and hops are literals, not read from params, so a change to either elsewhere
    // has to be repeated here.
    text += "\",\"sampleRate\":22050,\"hop\":{\"kick\":256,\"snare\":256,\"hihat\":256,\"bass\":256,\"all\":64},"
            "\"lanes\":{";
    append_lane (text, "kick", lanes.kick);
    text += ',';
    append_lane (text, "snare", lanes.snare);
    text += ',';
    append_lane (text, "hihat", lanes.hihat);
    text += ',';
    append_lane (text, "bass", lanes.bass);
    text += ',';
    append_lane (text, "all", lanes.all);
    text += "}}";
    return text;
}

void append_number_list (std::string& text, std::span<const double> values)
{
    text += '[';
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            text += ',';
        text += python_float (values[i]);
    }
    text += ']';
}

std::string python_float (double x)
{
    if (std::isnan (x))
        return "nan";
    if (std::isinf (x))
        return x < 0.0 ? "-inf" : "inf";
    // Negative zero also compares equal to 0.0, so its sign is dropped.
    if (x == 0.0)
        return "0.0";

    // The shortest round-trip digits and their exponent, then laid out positionally.
    std::array<char, 64> scientific {};
    const auto [end, error] = std::to_chars (scientific.data(), scientific.data() + scientific.size(), std::fabs (x),
                                             std::chars_format::scientific);
    if (error != std::errc {})
        throw std::runtime_error ("python_float: the number does not fit.");

    const std::string_view form (scientific.data(), static_cast<std::size_t> (end - scientific.data()));
    const std::size_t e_at = form.find ('e');
    std::string digits;
    for (const char c : form.substr (0, e_at))
        if (c != '.')
            digits += c;
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
    int exponent = 0;
    const std::string_view exponent_text = form.substr (e_at + 1);
    std::from_chars (exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
                     exponent_text.data() + exponent_text.size(), exponent);

    // The decimal point falls after digit number exponent + 1.
    const int point = exponent + 1;
    // Three layouts follow. 1e-07 has point -6 and becomes "0." with six zeros and "1"; 1e+16 has
    // one digit and point 17, so 16 zeros and ".0" follow it; 2.5e+00 has digits "25" and point 1,
    // which splits them into "2.5".
    const int count = static_cast<int> (digits.size());
    std::string text = x < 0.0 ? "-" : "";
    if (point <= 0)
    {
        text += "0.";
        text.append (static_cast<std::size_t> (-point), '0');
        text += digits;
    }
    else if (point >= count)
    {
        text += digits;
        text.append (static_cast<std::size_t> (point - count), '0');
        text += ".0";
    }
    else
    {
        text += digits.substr (0, static_cast<std::size_t> (point));
        text += '.';
        text += digits.substr (static_cast<std::size_t> (point));
    }

    if (text.size() > text_limit)
        throw std::runtime_error ("python_float: the number does not fit.");
    return text;
}

} // namespace velmora
