/*
 * Doubles or halves the tempo of a time range. check_tempo_command turns the request into a
 * TempoRange constraint, with pins when halving, or throws a TempoRefusal; apply_tempo_change
 * turns that into a result and refits the map. Halving can be tried with two sets of pins, and the
 * better fit is kept.
 */
#include "core/editing/tempo_command.h"

#include "core/beatmap/beat_map.h"
#include "core/editing/beat_queries.h"
#include "core/editing/constraint_ids.h"
#include "core/editing/constraint_lists.h"
#include "core/editing/halving.h"
#include "core/decoder/id_carry.h"
#include "core/decoder/redecode.h"
#include "core/editing/tempo_refit.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmora
{
namespace
{

// The range is widened by this much beyond its outermost beats, so they lie strictly inside.
constexpr double range_margin_seconds = 0.000001;

// How far a keep time may lie from the beat it names, and a pin from the beat it holds.
constexpr double beat_match_seconds = 0.0005;

const std::string range_refusal = "The time selection holds fewer than two beats in a row: select at least two beats.";
const std::string keep_refusal = "The beat to keep is not a beat of the time selection.";
const std::string outside_refusal
    = "This beat map has beat corrections made outside the app that the tempo commands can't carry over.";

TempoResult refusal (std::string_view code, const std::string& message)
{
    TempoResult result;
    result.code = std::string (code);
    result.message = message;
    return result;
}

// Exact comparison is enough, as both lists take their times from beats of the same map.
bool pins_differ (const std::vector<Constraint>& a, const std::vector<Constraint>& b)
{
    if (a.size() != b.size())
        return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].t != b[i].t) // presence and value alike
            return true;
    return false;
}

} // namespace

std::vector<std::int64_t> range_meters (const BeatMap& map, std::int32_t kind)
{
    const auto& evidence = *map.evidence;
    std::vector<std::int64_t> meters { evidence.dominantMeter };
    // Halving allows just the dominant meter. Doubling adds the others, sorted and without
    // repeats, after the dominant one: dominant 4 with the set 6, 3, 4, 3 gives 4, 3, 6.
    if (kind != 0)
        return meters;
    std::vector<std::int64_t> others;
    for (const auto m : evidence.meterSet)
        if (m != evidence.dominantMeter)
            others.push_back (m);
    std::sort (others.begin(), others.end());
    others.erase (std::unique (others.begin(), others.end()), others.end());
    meters.insert (meters.end(), others.begin(), others.end());
    return meters;
}

bool prefer_second_phase (const TempoFit& first, const TempoFit& second) noexcept
{
    // Both fit: the second; one fits: that one; neither: the one that found strictly more
    // beats, the first on a tie.
    return second.fits() || (! first.fits() && second.beatsFound > first.beatsFound);
}

TempoCorrection check_tempo_command (const BeatMap& map, const TempoChange& change, const DecoderParams& params,
                                     bool alternate)
{
    const auto& beats = *map.beats;
    const bool doubling = change.kind == 0;

    // A reversed or empty range, or one with a NaN end, fails this comparison and ends in the same
    // refusal as too few beats.
    const auto indices = change.t1 > change.t0 ? beats_in_range (map, change.t0, change.t1) : std::vector<std::size_t> {};
    const auto median = indices.size() < 2 ? std::nullopt : median_beat_length (map, indices);
    if (! median.has_value())
        throw TempoRefusal { "E_RANGE", range_refusal };

    // A median of 0.5 s becomes 0.25 s when doubling and 1 s when halving; the limits are tested
    // on this new length, not the old one.
    const double g = doubling ? *median * 0.5 : *median * 2.0;
    if (g < params.I_min)
        throw TempoRefusal { "E_TEMPO", "Doubling would put the beats " + py_fixed (g * 1000.0, 0)
                                            + " ms apart, closer than Velmora counts beats ("
                                            + py_fixed (params.I_min * 1000.0, 0) + " ms)." };
    if (g > params.I_max)
        throw TempoRefusal { "E_TEMPO", "Halving would put the beats " + py_fixed (g, 2)
                                            + " s apart, further than Velmora counts beats (" + py_fixed (params.I_max, 1)
                                            + " s)." };

    const std::vector<double> pins = pin_times (map.constraints);
    const Beat& first = beats[indices.front()];
    const Beat& last = beats[indices.back()];

    TempoCorrection correction;
    correction.beatLength = g;
    const std::int64_t first_id = map.nextIds.constraints;
    Constraint& range = correction.range;
    // The range takes step 0 and the pins steps 1, 2 and so on from the same first id, so their
    // ids stay apart.
    range.id = constraint_id_after (first_id, 0);
    range.seq = range.id;
    range.kind = "TempoRange";
    range.origin = "user";
    range.status = "ok";
    // Covers the selection, the outermost beats and their anchor times, whichever reach furthest.
    // With t0 and the first beat at 10 and its anchor at 9.9997, the range starts at 9.999699.
    range.t0 = std::min ({ change.t0, first.t, anchor_time (first, pins) }) - range_margin_seconds;
    range.t1 = std::max ({ change.t1, last.t, anchor_time (last, pins) }) + range_margin_seconds;
    // Dividing below and multiplying above allows the same ratio either way: a length of 1 s with
    // an eps_tr of 0.25 gives 0.8 to 1.25 s.
    range.pMin = g / (1.0 + params.eps_tr);
    range.pMax = g * (1.0 + params.eps_tr);
    range.meters = range_meters (map, change.kind);

    // Doubling needs no pins, so neither keep nor alternate has an effect on it.
    if (doubling)
        return correction;

    if (! change.keep.has_value())
        throw TempoRefusal { "E_KEEP", keep_refusal };
    const double keep = *change.keep;
    // A keep of 12.3004 names the beat at 12.3, one of 12.3006 does not. A "bridged" beat is never
    // accepted, however near.
    const auto kept = std::find_if (indices.begin(), indices.end(), [&] (std::size_t i) {
        return std::abs (beats[i].t - keep) <= beat_match_seconds && ! beats[i].has_flag ("bridged");
    });
    if (kept == indices.end())
        throw TempoRefusal { "E_KEEP", keep_refusal };

    std::uint64_t step = 0;
    // kept was found in indices, which is what halving_pins requires of its keep_index.
    for (const auto i : halving_pins (map, indices, *kept, alternate))
    {
        Constraint pin;
        pin.id = constraint_id_after (first_id, ++step);
        pin.seq = pin.id;
        pin.kind = "PinBeat";
        pin.origin = "user";
        pin.status = "ok";
        pin.t = beats[i].t;
        correction.pins.push_back (std::move (pin));
    }
    return correction;
}

TempoResult apply_tempo_change (const BeatMap& map, const TempoChange& change, const BeatSearchRecord* earlier)
{
    DecoderParams params;
    try
    {
        // Only std::invalid_argument becomes a refusal; any other exception passes to the caller.
        params = full_params_of_map (map);
    }
    catch (const std::invalid_argument& e)
    {
        return refusal ("E_NO_BARS", e.what());
    }

    if (has_outside_corrections (map))
        return refusal ("E_CONSTRAINTS", outside_refusal);

    TempoCorrection plain;
    std::optional<TempoCorrection> shifted;
    try
    {
        plain = check_tempo_command (map, change, params, false);
        if (change.kind != 0)
        {
            auto alternate = check_tempo_command (map, change, params, true);
            // The two corrections can differ in their pins alone, so equal pins would mean the
            // same refit done twice.
            if (pins_differ (plain.pins, alternate.pins))
                shifted = std::move (alternate);
        }
    }
    catch (const TempoRefusal& r)
    {
        return refusal (r.code, r.message);
    }

    TempoResult chosen = refit_after_tempo (map, params, plain, earlier);
    if (shifted.has_value())
    {
        TempoResult other = refit_after_tempo (map, params, *shifted, earlier);
        // The order of the arguments matters: the shifted phase wins when it fits, even if the
        // plain one fits too. When neither fits, 44 beats found against 40 wins for it, while 44
        // against 44 keeps the plain one.
        if (prefer_second_phase (chosen.fit, other.fit))
            chosen = std::move (other);
    }
    // Set whether or not the chosen refit fits: a poor fit is no refusal here, and its fit stays
    // in the result for the caller to read.
    chosen.ok = true;
    chosen.code.clear();
    chosen.message.clear();
    return chosen;
}

} // namespace velmora
