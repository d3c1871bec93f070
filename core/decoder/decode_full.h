#pragma once

// Turning a fresh analysis into a complete beat map, and decoding such a map once more under
// the tempo corrections a re-analysis carries over to it.

#include "core/beatmap/beat_map.h"
#include "core/beatmap/constraint.h"
#include "core/decoder/cached_analysis.h"
#include "core/decoder/relevel_report.h"
#include "core/decoder/regrid_result.h"
#include "core/params/decoder_params.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

/** What the caller knows of the audio file an analysis was made from. */
struct AudioSource
{
    std::string path;                      ///< the audio file's path, UTF-8
    std::optional<std::string> fileSha256; ///< SHA-256 of the file's bytes, lower-case hex
};

/** Identity and engine texts of a new map; an empty text asks for the default. */
struct DecodeIdentity
{
    std::string docId;         ///< default: a new random UUID
    std::string revisionId;    ///< default: a further new random UUID
    std::string modified;      ///< default: the current UTC time
    std::string appVersion;    ///< default: the core library's version
    std::string engineName;    ///< used as it stands, also when empty
    std::string engineVersion; ///< default: the core library's version
};

/** A decoded map with what the decode found on the way. */
struct DecodeResult
{
    BeatMap map;
    std::vector<std::string> warnings;   ///< the beat stage's warning codes, in the order raised
    std::optional<RegridResult> regrid;  ///< present when the regrid step ran
    std::optional<RelevelReport> relevel; ///< present when the relevel pass ran
};

/** Decodes a fresh analysis into a new map: evidence, the decode driver, identity, source and
    engine provenance (the source's timingVerified copied from the manifest, true when it does
    not say), beats, bars, constraints, tempo segments under "follow"/"auto", the relevel pass
    when the set enables it, and last the drum hits of the analysis's lanes when pick_hits is
    set. cancel (may be empty) is handed to the regrid step and the relevel pass. The decode may
    use up to `threads` threads (0 or 1: the calling thread alone); the map is the same for
    every count.
    @throws ParamsError "The parameter set '<id>' holds Stage A only; the full decode needs a
    set of kind 'full'." before anything else; DecodeError (code "E_IO") for empty onset
    envelopes and for a manifest member that is missing or of the wrong kind ("durationSec"
    before the decode runs, the others after it); whatever the stages and cancel throw. */
[[nodiscard]] DecodeResult decode_full (const CachedAnalysis& analysis, const AudioSource& audio,
                                        const DecoderParams& params, const DecodeIdentity& identity, bool pick_hits,
                                        const std::function<void()>& cancel, const std::vector<Constraint>& constraints,
                                        unsigned threads = 1);

/** Decodes map (fresh from a new analysis) once more under constraints carried over from the
    map it replaces, with the map's stored parameter set and evidence: without meter ranges
    among the constraints the bar stage chooses the meters again, otherwise it keeps the map's.
    The regrid step and the relevel pass run when the set enables them. Cannot be cancelled.
    The given map is not changed.
    @throws std::invalid_argument for a map made without the bar decoder, ParamsError for a
    stored set that cannot be used, and the stages' failures. */
[[nodiscard]] DecodeResult redecode_tempo_ranges (const BeatMap& map, const std::vector<Constraint>& constraints);

} // namespace velmora
