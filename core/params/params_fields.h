#pragma once

// The fixed table of a parameter set's fields, which drives reading, writing and the
// version rules, so the three cannot disagree on an order or a key.

#include "core/params/decoder_params.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora
{

/** Where one field lives in the set; the alternative is the field's kind (text, number,
    whole number, list of numbers, list of whole numbers). */
using ParamsMember = std::variant<std::string DecoderParams::*,
                                  double DecoderParams::*,
                                  std::int64_t DecoderParams::*,
                                  std::vector<double> DecoderParams::*,
                                  std::vector<std::int64_t> DecoderParams::*>;

/** One field: its key, the first version that carries it (every later one does too), and
    the member that holds it. */
struct ParamsField
{
    std::string_view key;
    std::int64_t since = 1;
    ParamsMember member;
};

/** paramsId and the 108 parameters in their fixed order. */
[[nodiscard]] std::span<const ParamsField> params_fields();

/** The newest document version this program reads and writes. */
inline constexpr std::int64_t newest_params_version = 7;

} // namespace velmora
