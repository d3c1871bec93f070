#pragma once

// Where someone sings: a singing curve, the passages, the sung share of each detected section
// and how sure the detection is. Version 0 stands for "no vocals"; such a record is not
// written to the document.

#include "core/beatmap/curve.h"
#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmora
{

/** A stretch in which someone sings. */
struct VocalPassage
{
    double t0 = 0.0;     ///< seconds; start
    double t1 = 0.0;     ///< seconds; end
    KeptMembers extras;  ///< members the reader did not consume

    /** "t0", "t1", then extras. */
    [[nodiscard]] Json to_json() const;
};

/** How much of one detected section is sung. */
struct PartVocals
{
    double t = 0.0;      ///< seconds; the start of the detected section
    double sung = 0.0;   ///< the sung share of it, 0 to 1 with three decimals
    KeptMembers extras;  ///< members the reader did not consume

    /** "t", "sung", then extras. */
    [[nodiscard]] Json to_json() const;
};

struct Vocals
{
    std::int64_t version = 0;            ///< 0: none; vocals made by the system have 1
    std::string model;                   ///< the vocal-activity model's name
    std::string modelId;                 ///< the first 8 characters of modelSha256
    std::string modelSha256;             ///< 64 lower-case hexadecimal digits
    std::string rules;                   ///< the rules that made the passages; "vocals-1"
    Curve singing;                       ///< one point a beat: the probability of singing
    std::vector<VocalPassage> passages;  ///< in time order, not overlapping
    std::vector<PartVocals> parts;       ///< one entry per detected section
    double sure = 0.0;                   ///< how sure the detection is, 0 to 1 with three decimals
    KeptMembers extras;                  ///< members the reader did not consume

    /** "version", "model", "modelId", "modelSha256", "rules", "singing", "passages",
        "parts", "sure", then extras. */
    [[nodiscard]] Json to_json() const;
};

/** Reads a passage ("vocals.passages[i]"). @throws SchemaError */
[[nodiscard]] VocalPassage vocal_passage_from_json (Json value, std::string_view path);

/** Reads a part entry ("vocals.parts[i]"). @throws SchemaError */
[[nodiscard]] PartVocals part_vocals_from_json (Json value, std::string_view path);

/** Reads vocals ("vocals"); "version" must be a whole number from 1.
    @throws SchemaError, e.g. "vocals.version: expected a whole number from 1, found -2." */
[[nodiscard]] Vocals vocals_from_json (Json value, std::string_view path);

/** Refuses texts or kept members that are not UTF-8. @throws SchemaError */
void check_writable (const Vocals& vocals, std::string_view path);

/** Element reader hooks for reader<VocalPassage>() and reader<PartVocals>() (list_reader.h). */
[[nodiscard]] inline VocalPassage read_record (std::type_identity<VocalPassage>, Json value, std::string_view path)
{
    return vocal_passage_from_json (std::move (value), path);
}
[[nodiscard]] inline PartVocals read_record (std::type_identity<PartVocals>, Json value, std::string_view path)
{
    return part_vocals_from_json (std::move (value), path);
}

} // namespace velmora
