/*
 * Checks the structure and vocals parts of a map and appends what it finds to the caller's problem
 * list, without throwing or changing the map itself. Both entry points skip a part whose version
 * is not positive, then run the shared curve check, then walk their own lists against the track's
 * duration. How much is reported differs: sections are reported one by one, while a curve, the
 * passages and the parts stop at their first bad entry.
 */
#include "core/checks/analysis_part_checks.h"

#include "core/beatmap/beat_map.h"
#include "core/checks/check_texts.h"
#include "core/checks/unit_value.h"
#include "core/checks/hex_colour.h"
#include "core/hash/sha256.h"

#include <algorithm>
#include <optional>
#include <string>

namespace velmora
{

namespace
{
    bool inside_track (double t, double duration) noexcept
    {
        // Both ends count as inside. A NaN fails both comparisons and so is outside.
        return t >= 0.0 && t <= duration;
    }

    // Reports the curve's two faults under its name ("structure.energy", "vocals.singing").
    void check_curve (const Curve& curve, const std::string& name, const char* code, double duration,
                      std::vector<MapProblem>& problems)
    {
        // A wrong count does not end the check; the times are still walked, so one curve can raise
        // both faults.
        if (curve.v.bytes.size() != curve.t.size())
            add_problem (problems, code, name + " holds " + std::to_string (curve.v.bytes.size()) + " values for "
                                             + std::to_string (curve.t.size()) + " times.");
        for (std::size_t i = 0; i < curve.t.size(); ++i)
        {
            const double t = curve.t[i];
            // Times must strictly rise, so 1.0 followed by 1.0 is a fault at the second entry.
            if (! inside_track (t, duration) || (i > 0 && ! (t > curve.t[i - 1])))
            {
                add_problem (problems, code, name + " time " + std::to_string (i) + " (" + six_decimals (t)
                                                 + " s) is outside the track or not after the one before it.");
                return;
            }
        }
    }

    bool names_model (const Vocals& vocals) noexcept
    {
        const auto& sha = vocals.modelSha256;
        // The id must repeat the start of the hash: a hash beginning 0123abcd needs the id
        // 0123abcd.
        return is_sha256_hex (sha) && vocals.modelId == sha.substr (0, 8) && ! vocals.model.empty()
               && ! vocals.rules.empty();
    }
} // namespace

void check_structure (const BeatMap& map, std::vector<MapProblem>& problems)
{
    // The caller must make sure the map has a structure, as it is dereferenced before the version
    // is looked at.
    const Structure& structure = *map.structure;
    if (structure.version <= 0)
        return;
    const double duration = map.source.durationSec;
    check_curve (structure.energy, "structure.energy", "S1", duration, problems);

    const auto& sections = structure.sections;
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        const auto& s = sections[i];
        // Each section is compared with its direct predecessor, even one already found bad: for
        // times 10, 50, 20 and 30 the 20 is reported and the 30 passes.
        const bool good = inside_track (s.t, duration) && (i == 0 || s.t > sections[i - 1].t) && ! s.name.empty()
                          && ! s.cluster.empty() && (! s.colour || is_hex_colour (*s.colour)) && is_unit_value (s.energy);
        if (! good)
            add_problem (problems, "S2", "structure.sections[" + std::to_string (i) + "] ('" + s.name + "' at " + six_decimals (s.t)
                                             + " s) is outside the track, out of time order, without a name or group, or has a colour or energy that is not one.");
    }
}

void check_vocals (const BeatMap& map, std::vector<MapProblem>& problems)
{
    // As with the structure, the vocals must be present before this is called.
    const Vocals& vocals = *map.vocals;
    if (vocals.version <= 0)
        return;
    const double duration = map.source.durationSec;
    check_curve (vocals.singing, "vocals.singing", "S3", duration, problems);

    // The naming rules share one message that prints all four fields, so several naming faults
    // still add a single problem.
    if (! names_model (vocals))
        add_problem (problems, "S3", "vocals names its model as '" + vocals.model + "' with the SHA-256 '" + vocals.modelSha256
                                         + "' and the id '" + vocals.modelId + "', and its rules as '" + vocals.rules
                                         + "'. It must name both, the SHA-256 in 64 lowercase hex digits and the id as its first 8.");
    if (! is_unit_value (vocals.sure))
        add_problem (problems, "S3", "vocals.sure is " + six_decimals (vocals.sure) + ". It must be from 0 to 1.");

    const auto& passages = vocals.passages;
    for (std::size_t j = 0; j < passages.size(); ++j)
    {
        const auto& p = passages[j];
        // Passages may touch: 10 to 20 followed by 20 to 30 is accepted, while a second start of
        // 19.9 overlaps.
        const bool good = inside_track (p.t0, duration) && inside_track (p.t1, duration) && p.t0 < p.t1
                          && (j == 0 || ! (p.t0 < passages[j - 1].t1));
        if (! good)
        {
            add_problem (problems, "S4", "vocals.passages[" + std::to_string (j) + "] (" + six_decimals (p.t0) + " to " + six_decimals (p.t1)
                                             + " s) is outside the track, ends before it starts, or overlaps the one before it.");
            // Leaves the passages only; the parts below are checked regardless.
            break;
        }
    }

    const auto& parts = vocals.parts;
    for (std::size_t k = 0; k < parts.size(); ++k)
    {
        const auto& p = parts[k];
        const bool good = inside_track (p.t, duration) && (k == 0 || p.t > parts[k - 1].t) && is_unit_value (p.sung);
        if (! good)
        {
            add_problem (problems, "S4", "vocals.parts[" + std::to_string (k) + "] (at " + six_decimals (p.t)
                                             + " s) is outside the track, out of time order, or has a sung share that is not from 0 to 1.");
            break;
        }
    }
}

} // namespace velmora
