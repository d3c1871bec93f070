/*
 * Assembles the vocals block and keeps its parts current in a map. The passages are computed first
 * because the parts and the sureness figure are both worked out from them. Maps pass through by
 * value and share the block by pointer, so an update swaps in another block instead of writing to
 * the one held.
 */
#include "core/vocals/vocals_block.h"

#include "core/numbers/reference_numbers.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace velmora
{

namespace
{
    constexpr std::size_t model_id_length = 8;
    constexpr double byte_top = 255.0;

    bool same_parts (const std::vector<PartVocals>& a, const std::vector<PartVocals>& b) noexcept
    {
        if (a.size() != b.size())
            return false;
        // Exact comparison is enough: unchanged sections and passages repeat the same arithmetic
        // and so give the same rounded shares.
        for (std::size_t i = 0; i < a.size(); ++i)
            if (! (a[i].t == b[i].t) || ! (a[i].sung == b[i].sung))
                return false;
        return true;
    }
} // namespace

Vocals make_vocals (const BeatMap& map, const std::vector<float>& values, double fps, const std::string& model,
                    const std::string& model_sha256, const VocalRules& rules)
{
    const double duration = map.source.durationSec;
    Vocals vocals;
    vocals.version = 1;
    vocals.model = model;
    vocals.modelId = model_sha256.substr (0, model_id_length);
    vocals.modelSha256 = model_sha256;
    vocals.rules = vocal_rules_id;
    vocals.passages = find_vocal_passages (values, fps, duration, rules);

    // The map must hold beats and a structure, as both are dereferenced here.
    const auto& beats = *map.beats;
    const std::vector<double> levels = singing_per_beat (beats, values, fps);
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        vocals.singing.t.push_back (beats[i].t);
        // Levels lie within 0 to 1, so the product fits a byte; 0.5 gives 127.5, which goes to the
        // even 128.
        vocals.singing.v.bytes.push_back (static_cast<std::uint8_t> (round_even (levels[i] * byte_top)));
    }

    vocals.parts = vocal_parts (vocals.passages, *map.structure, duration);
    vocals.sure = vocals_sure (values, fps, vocals.passages, rules);
    return vocals;
}

BeatMap with_vocals (BeatMap map, Vocals vocals)
{
    map.vocals = std::make_shared<const Vocals> (std::move (vocals));
    return map;
}

BeatMap update_vocal_passages (BeatMap map)
{
    // A version of 0 or less marks a map without vocals.
    if (map.vocals->version <= 0)
        return map;
    auto parts = vocal_parts (map.vocals->passages, *map.structure, map.source.durationSec);
    if (same_parts (parts, map.vocals->parts))
        return map;
    // Always a fresh block: the shared one may have been made const, and other snapshots hold it.
    auto block = std::make_shared<Vocals> (*map.vocals);
    block->parts = std::move (parts);
    map.vocals = std::move (block);
    return map;
}

} // namespace velmora
