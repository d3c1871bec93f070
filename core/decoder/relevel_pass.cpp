#include "core/decoder/relevel_pass.h"

#include "core/decoder/map_bars.h"
#include "core/decoder/map_queries.h"
#include "core/decoder/map_renumbering.h"
#include "core/decoder/redecode.h"
#include "core/decoder/relevel_proposals.h"
#include "core/decoder/tempo_segments.h"
#include "core/editing/beat_queries.h"
#include "core/editing/halving.h"
#include "core/editing/tempo_command.h"
#include "core/numbers/reference_numbers.h"
#include "core/threads/shared_work.h"
#include "core/threads/usable_processors.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velmora
{
namespace
{

RelevelStep step_of (const RelevelProposal& p)
{
    RelevelStep step;
    step.kind = p.kind;
    step.first = p.first;
    step.end = p.end;
    step.t0 = p.t0;
    step.t1 = p.t1;
    step.reason = p.reason;
    step.action = p.kind == "slow" ? 0 : 1;
    return step;
}

// The strongest beat code from two frames before the frame nearest time to two after it, or
// none when that window holds no frame.
std::optional<std::uint8_t> strongest_code (const std::vector<std::uint8_t>& codes, double fps, double time)
{
    const std::int64_t f = py_round (fps * time);
    const auto count = static_cast<std::int64_t> (codes.size());
    const std::int64_t lo = f < 2 ? 0 : f - 2;
    const std::int64_t hi = f > count - 3 ? count : f + 3; // min (f + 3, count), without overflow
    if (lo >= hi)
        return std::nullopt;
    return *std::max_element (codes.begin() + lo, codes.begin() + hi);
}

// Makes the constraints the tempo edits added the relevel step's; true when one is a pin.
bool mark_relevel_constraints (BeatMap& map, std::int64_t first_new_id)
{
    bool added_pin = false;
    for (auto& c : map.constraints)
        if (c.id >= first_new_id)
        {
            c.origin = "engine";
            c.step = "relevel";
            added_pin = added_pin || c.kind == "PinBeat";
        }
    return added_pin;
}

void flag_relevelled_bars (BeatMap& map, const DecoderParams& params)
{
    const auto& beats = *map.beats;
    std::unordered_map<std::int64_t, std::int64_t> index_of;
    for (std::size_t i = 0; i < beats.size(); ++i)
        index_of[beats[i].id] = static_cast<std::int64_t> (i);

    auto& bars = detach (map.bars);
    std::vector<BarBeatRange> spans;
    spans.reserve (bars.size());
    for (const auto& bar : bars)
        spans.push_back ({ index_of.at (bar.startBeatId), bar.beatCount });

    const auto flags = bars_in_ranges (spans, beat_times (beats), relevel_ranges (map.constraints), params);
    for (std::size_t k = 0; k < bars.size(); ++k)
    {
        auto& bar = bars[k];
        std::vector<std::string> others;
        for (const auto& f : bar.flags)
            if (f != "regridded" && f != "relevelled")
                others.push_back (f);
        bar.flags = bar_flags (bar.has_flag ("regridded"), flags[k] != 0, others);
    }
}

} // namespace

bool relevel_enabled (const DecoderParams& params) noexcept
{
    return params.decoder == "full" && params.relevel != 0;
}

RelevelKeep relevel_keep_beat (const BeatMap& map, double t0, double t1)
{
    const auto indices = beats_in_range (map, t0, t1);
    if (indices.size() < 4)
        return { beat_to_keep (map, t0, t1, 0), "default" };

    const auto& beats = *map.beats;
    const auto& evidence = *map.evidence;
    // The code list's own length bounds the window, whatever nFrames claims.
    const auto& codes = evidence.beat.bytes;
    std::int64_t sum[2] = { 0, 0 };
    std::int64_t count[2] = { 0, 0 };
    for (std::size_t k = 0; k < indices.size(); ++k)
    {
        const Beat& b = beats[indices[k]];
        if (const auto code = strongest_code (codes, evidence.fps, b.tModel.value_or (b.t)))
        {
            sum[k % 2] += *code;
            ++count[k % 2];
        }
    }

    const std::size_t parity = count[0] > 0 && count[1] > 0 && count[1] * sum[0] >= count[0] * sum[1] ? 0 : 1;
    for (std::size_t k = parity; k < indices.size(); k += 2)
        if (! beats[indices[k]].has_flag ("bridged"))
            return { beats[indices[k]].t, "logits" };
    return { beat_to_keep (map, t0, t1, 0), "default" };
}

BeatMap relevel_map (const BeatMap& map, const DecoderParams& params, RelevelReport& report,
                     const std::function<void()>& cancel, const BeatSearchRecord* earlier, unsigned threads)
{
    report = RelevelReport {};
    if (! relevel_enabled (params) || map.beats->size() < 2)
        return map;

    report.period = engine_beat_period (map);
    if (! report.period.has_value())
        return map;
    const double period = *report.period;
    const auto labels = label_intervals (map, period, params);
    report.steadiness = tempo_steadiness (map, labels, period);
    report.proposals = relevel_proposals (map, labels, params);
    screen_relevel_proposals (map, report.proposals, period, report.steadiness, params);

    std::unordered_set<std::int64_t> user_ids;
    for (const auto& c : map.constraints)
        if (c.origin == "user")
            user_ids.insert (c.id);

    std::vector<const RelevelProposal*> allowed;
    for (const auto& proposal : report.proposals)
        if (proposal.reason.empty())
            allowed.push_back (&proposal);

    // Each try edits the map as the kept edits before it left it. With threads to spare, a round
    // of tries is made at once on the working map as it stands, and the tries are then taken in
    // order: up to the first kept edit they are what one thread would have made; the ones after
    // it are thrown away and made again on the edited map. So a round is only as wide as its
    // tries are likely to be used: after a kept edit, as wide as the last round's tries up to
    // it; after a round with none kept, twice as wide, up to a try per usable thread. Real songs
    // mostly keep no edit, and then every try is made at once; where every edit is kept, the
    // tries after the first round are made one by one, not each remaining one again.
    BeatMap work = map;
    bool any_applied = false;
    std::size_t next = 0;
    const std::size_t widest = std::max<std::size_t> (1, std::min<std::size_t> (threads, usable_processor_count()));
    std::size_t width = widest;
    while (next < allowed.size())
    {
        const std::size_t count = std::min (width, allowed.size() - next);
        std::vector<RelevelStep> steps (count);
        std::vector<std::optional<TempoOutcome>> outcomes (count);
        const auto make_try = [&] (std::size_t k) {
            RelevelStep& step = steps[k];
            step = step_of (*allowed[next + k]);
            if (step.action == 1)
            {
                auto keep = relevel_keep_beat (work, step.t0, step.t1);
                step.keep = keep.time;
                step.keep_from = std::move (keep.from);
                if (! step.keep.has_value())
                {
                    step.code = "E_KEEP";
                    return;
                }
            }
            TempoChange change;
            change.kind = step.action;
            change.t0 = step.t0;
            change.t1 = step.t1;
            change.keep = step.keep;
            outcomes[k] = apply_tempo_change (work, change, earlier);
        };
        // A try made ahead may be thrown away with its failure, so each keeps its own.
        std::vector<std::exception_ptr> failures (count);
        share_work (
            count, threads,
            [&] (std::size_t k) noexcept {
                try
                {
                    make_try (k);
                }
                catch (...)
                {
                    failures[k] = std::current_exception();
                }
            },
            cancel);

        std::size_t taken = count;
        for (std::size_t k = 0; k < count; ++k)
        {
            if (failures[k])
                std::rethrow_exception (failures[k]);
            RelevelStep& step = steps[k];
            bool applied = false;
            if (outcomes[k].has_value())
            {
                TempoOutcome& outcome = *outcomes[k];
                if (! outcome.ok)
                    step.code = outcome.code;
                else if (std::any_of (outcome.droppedIds.begin(), outcome.droppedIds.end(),
                                      [&] (std::int64_t id) { return user_ids.count (id) != 0; }))
                    step.code = "E_USER";
                else
                {
                    step.fit = outcome.fit;
                    step.applied = outcome.fit.fits();
                    if (step.applied)
                    {
                        work = std::move (outcome.map);
                        any_applied = true;
                        applied = true;
                    }
                }
            }
            report.steps.push_back (std::move (step));
            if (applied)
            {
                taken = k + 1;
                break;
            }
        }
        next += taken;
        width = taken < count ? taken : std::min (2 * width, widest);
    }

    if (! any_applied)
        return map;
    return finish_relevel (work, map, map.nextIds.constraints, params, earlier);
}

BeatMap finish_relevel (const BeatMap& edited, const BeatMap& given, std::int64_t first_new_id,
                        const DecoderParams& params, const BeatSearchRecord* earlier)
{
    BeatMap result = edited;
    if (mark_relevel_constraints (result, first_new_id))
    {
        const std::vector<Constraint> constraints = result.constraints;
        result = redecode_with_constraints (result, constraints, nullptr, earlier);
    }

    renumber_ids (result);
    result.nextIds = given.nextIds;
    result.raise_next_ids();
    flag_relevelled_bars (result, params);
    refresh_positions (result);
    return result;
}

} // namespace velmora
