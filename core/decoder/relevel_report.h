#pragma once

// What a relevelling found and did: the song's beat period, how steady its tempo is, every run
// of beats at half or double that rate, and every tempo edit tried on one of them.

#include "core/editing/tempo_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

/** A run of beats at about twice ("slow") or half ("fast") the song's beat period. */
struct RelevelProposal
{
    std::string kind;        ///< "slow" (the tempo is doubled there) or "fast" (it is halved)
    std::int64_t first = 0;  ///< index of the run's first beat
    std::int64_t end = 0;    ///< index of the beat that closes the run's last interval
    double t0 = 0.0;         ///< seconds; time of beat first
    double t1 = 0.0;         ///< seconds; time of beat end
    std::string reason;      ///< empty when it may be applied, else "steadiness", "bpm", "user-range" or "cap"
};

/** One proposal that was tried with a tempo edit. */
struct RelevelStep
{
    std::string kind;        ///< the proposal's kind
    std::int64_t first = 0;  ///< the proposal's beat indices
    std::int64_t end = 0;
    double t0 = 0.0;         ///< seconds; the proposal's times
    double t1 = 0.0;
    std::string reason;      ///< the proposal's reason (always empty: only allowed proposals are tried)
    std::int32_t action = 0; ///< 0 doubles the tempo ("slow"), 1 halves it ("fast")
    std::optional<double> keep; ///< seconds; halving only: the beat that stays a beat
    std::string keep_from;   ///< "logits" or "default" for halving; empty for doubling
    std::string code;        ///< "E_KEEP", "E_USER" or the tempo edit's refusal; empty otherwise
    std::optional<TempoFit> fit; ///< present when the edit succeeded and touched no user correction
    bool applied = false;    ///< the change was taken into the map
};

/** The out-record of a relevelling; the pass resets it before it starts. */
struct RelevelReport
{
    std::optional<double> period;      ///< seconds; median of the usable beat intervals
    std::optional<double> steadiness;  ///< spread of the normal intervals around the period
    std::vector<RelevelProposal> proposals; ///< in time order, screened
    std::vector<RelevelStep> steps;    ///< one per proposal tried
};

} // namespace velmora
