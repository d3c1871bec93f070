/*
 * Cuts a song's feature frames into overlapping inputs for a model and joins the answers without
 * overlap. vocal_chunks plans the ranges, and run_vocal_chunks feeds them to the model in order,
 * copying only the kept part of an answer into the result. singing_curve then picks one value per
 * frame from such a result.
 */
#include "worker/inference/vocal_chunks.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vm_worker
{

// The kept ranges follow one another without gap or overlap and cover all frames. With length 6000
// and context 300, 6600 frames stay whole, while 6601 are cut into 6000 and 601.
std::vector<VocalChunk> vocal_chunks (std::uint64_t frames, std::uint64_t length, std::uint64_t context)
{
    std::vector<VocalChunk> chunks;
    if (frames == 0)
        return chunks;
    // length + 2 x context < frames, written so that it cannot wrap.
    const bool split = length > 0 && context <= frames / 2 && length < frames - 2 * context;
    if (! split)
    {
        chunks.push_back (VocalChunk { 0, frames, 0, frames });
        return chunks;
    }
    // 13000 frames with length 6000 and context 300 keep 0-6000, 6000-12000 and 12000-13000, read
    // from 0-6300, 5700-12300 and 11700-13000. A length of 0 would not advance, which is why split
    // rules it out.
    for (std::uint64_t d = 0; d < frames; d += length)
    {
        VocalChunk chunk;
        chunk.out_start = d;
        chunk.out_end = std::min (d + length, frames);
        chunk.in_start = d > context ? d - context : 0;
        chunk.in_end = std::min (chunk.out_end + context, frames);
        chunks.push_back (chunk);
    }
    return chunks;
}

std::vector<float> run_vocal_chunks (const FbankFeatures& features, const VocalModelCall& model, std::uint64_t length,
                                     std::uint64_t context,
                                     const std::function<void (std::uint64_t done, std::uint64_t total)>& progress)
{
    const std::uint64_t frames = features.frames;
    if (features.values.size() / fbank_bands < frames || features.values.size() != frames * fbank_bands)
        throw std::invalid_argument ("run_vocal_chunks: the features do not hold frames x 80 values.");

    std::vector<float> result (3 * frames, 0.0f);
    const auto chunks = vocal_chunks (frames, length, context);
    std::vector<float> input;
    for (std::size_t k = 0; k < chunks.size(); ++k)
    {
        const VocalChunk& chunk = chunks[k];
        std::uint64_t m = chunk.in_end - chunk.in_start;
        const auto first = features.values.begin() + static_cast<std::ptrdiff_t> (chunk.in_start * fbank_bands);
        input.assign (first, first + static_cast<std::ptrdiff_t> (m * fbank_bands));
        // Happens for a song of one frame, or without context when a chunk is one frame long.
        // Raising m makes the size check below expect 6 values; the copy still takes only the
        // first frame's three.
        if (m == 1)
        {
            input.insert (input.end(), first, first + static_cast<std::ptrdiff_t> (fbank_bands));
            m = 2;
        }

        const auto values = model (input, m);
        // Checked before copying, since a shorter answer would be read past its end.
        if (values.size() != 3 * m)
            throw std::runtime_error ("The vocal model gave " + std::to_string (values.size()) + " values for "
                                      + std::to_string (m) + " frames, not 3 a frame.");
        // For the chunk keeping 6000-12000 and read from 5700, the first 900 values are context
        // and skipped, and the next 18000 go to position 18000.
        std::copy (values.begin() + static_cast<std::ptrdiff_t> (3 * (chunk.out_start - chunk.in_start)),
                   values.begin() + static_cast<std::ptrdiff_t> (3 * (chunk.out_end - chunk.in_start)),
                   result.begin() + static_cast<std::ptrdiff_t> (3 * chunk.out_start));

        if (progress)
            progress (k + 1, chunks.size());
    }
    return result;
}

std::vector<float> singing_curve (std::span<const float> values)
{
    // One or two values left over after the last full frame are ignored.
    const std::size_t frames = values.size() / 3;
    std::vector<float> curve (frames);
    for (std::size_t t = 0; t < frames; ++t)
        curve[t] = values[3 * t + 1];
    return curve;
}

} // namespace vm_worker
