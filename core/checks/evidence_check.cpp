/*
 * Tests that the evidence arrays have the lengths their counts state and that the logit range and
 * meters keep to their bounds, appending a problem for each broken rule. check_evidence
 * dereferences map.evidence without a test, so the evidence must be present. It runs the rules in
 * a fixed order that is also the order of the messages, and a failed rule does not stop those
 * after it.
 */
#include "core/checks/evidence_check.h"

#include "core/beatmap/beat_map.h"
#include "core/checks/check_texts.h"

#include <algorithm>
#include <string>

namespace velmora
{

namespace
{
    constexpr std::int64_t least_meter = 1;
    constexpr std::int64_t greatest_meter = 12;

    bool is_known_meter (std::int64_t m) noexcept
    {
        return m >= least_meter && m <= greatest_meter;
    }

    void check_meters (const Evidence& evidence, std::vector<MapProblem>& problems)
    {
        const auto& set = evidence.meterSet;
        const std::string set_text = whole_list_text (set);

        std::vector<std::int64_t> missing;
        // Gathers the gaps first so that one problem names them together: a set of 2, 3, 4 and 6
        // is reported as missing [5, 7].
        for (std::int64_t m = 2; m <= 7; ++m)
            if (std::find (set.begin(), set.end(), m) == set.end())
                missing.push_back (m);
        if (! missing.empty())
            add_problem (problems, "V11", "evidence.meterSet is " + set_text + "; it must contain every meter from 2 to 7 (missing: "
                                              + whole_list_text (missing) + ").");

        const std::string dominant = std::to_string (evidence.dominantMeter);
        if (std::find (set.begin(), set.end(), evidence.dominantMeter) == set.end())
            add_problem (problems, "V11", "evidence.dominantMeter is " + dominant + ", which is not in meterSet " + set_text + ".");

        // Meters outside the required 2 to 7 are allowed within these bounds, so 1 or 8 passes
        // while 0 or 13 fails.
        if (! std::all_of (set.begin(), set.end(), is_known_meter))
            add_problem (problems, "V11", "evidence.meterSet is " + set_text + "; every meter in it must be from 1 to 12.");
        // Tested apart from membership: a dominantMeter of 13 that is not in the set gives two
        // problems, one for each rule.
        if (! is_known_meter (evidence.dominantMeter))
            add_problem (problems, "V11", "evidence.dominantMeter is " + dominant + "; it must be from 1 to 12.");
    }
} // namespace

void check_frame_count (const Evidence& evidence, std::vector<MapProblem>& problems, std::string_view name,
                        const BinaryField& array)
{
    const auto entries = array.bytes.size();
    // The sign is tested before the cast to unsigned, which would turn -1 into a very large count.
    // A negative nFrames therefore fails whatever the array holds.
    if (evidence.nFrames < 0 || entries != static_cast<std::uint64_t> (evidence.nFrames))
        add_problem (problems, "V11", "evidence." + std::string (name) + " holds " + std::to_string (entries)
                                          + " frames, but nFrames is " + std::to_string (evidence.nFrames) + ".");
}

// Onset envelopes have their own count, so their length may differ from nFrames.
void check_onset_frame_count (const Evidence& evidence, std::vector<MapProblem>& problems, std::string_view name,
                              const BinaryField& array)
{
    const auto entries = array.bytes.size();
    const auto n = evidence.onset.n;
    if (n < 0 || entries != static_cast<std::uint64_t> (n))
        add_problem (problems, "V11", "evidence.onset." + std::string (name) + " holds " + std::to_string (entries)
                                          + " frames, but onset.n is " + std::to_string (n) + ".");
}

void check_evidence (const BeatMap& map, std::vector<MapProblem>& problems)
{
    const Evidence& evidence = *map.evidence;
    check_frame_count (evidence, problems, "beat", evidence.beat);
    check_frame_count (evidence, problems, "downbeat", evidence.downbeat);
    check_onset_frame_count (evidence, problems, "full", evidence.onset.full.data);
    check_onset_frame_count (evidence, problems, "low", evidence.onset.low.data);

    const auto times = evidence.novelty.t.size();
    // Each novelty value takes one byte, so the byte count is the number of values. No times and
    // no values is accepted.
    const auto values = evidence.novelty.v.bytes.size();
    if (times != values)
        add_problem (problems, "V11", "evidence.novelty has " + std::to_string (times) + " times but " + std::to_string (values)
                                          + " values.");

    const auto& range = evidence.logitRange;
    // The size is tested first so that entries 0 and 1 are read only when they exist. Negating the
    // comparison makes NaN at either end fail, as equal numbers do.
    if (range.size() != 2 || ! (range[1] > range[0]))
        add_problem (problems, "V11", "evidence.logitRange is " + number_list_text (range)
                                          + "; it must be two numbers, the second larger than the first.");

    check_meters (evidence, problems);
}

} // namespace velmora
