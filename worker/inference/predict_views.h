#pragma once

// The beat model over a whole song in one or three views: each view is the song's spectrogram
// stretched by its factor, run chunk by chunk, mapped back to the song's frame grid, and the
// views are averaged. Views may run at the same time on worker threads sharing one model; when
// memory runs out doing so, they run again one after another.

#include "core/spectral/spectral_records.h"
#include "worker/inference/chunk_plan.h"
#include "worker/inference/logits.h"

#include <cstdint>
#include <exception>
#include <functional>

namespace velmora
{

/** Gives the model-run function for a view (0, 1 or 2). Called on the thread that runs the
    view; the functions of different views may run at the same time. */
using ModelRunFactory = std::function<ModelRun (std::size_t view)>;

/** The beat and downbeat values of every frame of the song, averaged over the views of an
    analysis with `views` views (1 or 3), with up to `views_at_once` views running at the same
    time (the calling thread is one of the workers). `progress`, when set, is told after every
    chunk of every view, with the chunks done over all views and the chunks of all views, one
    call at a time from any worker. Every worker has ended when this returns, also on failure.
    @throws std::invalid_argument for a view count other than 1 or 3; the first failure of a
    view passes through (a failure of the calling thread's own view stops further views from
    starting). */
[[nodiscard]] Logits predict_views (const MelSpectrogram& spectrogram, const ModelRunFactory& factory,
                                    std::uint64_t views, std::uint64_t views_at_once,
                                    const ChunkProgress& progress);

/** `predict_views`, and when it ran views at the same time and memory ran out
    (`is_out_of_memory`), once more with the views one after another. Progress calls never go
    back: a call is passed on only when its done count is above every one passed on before.
    `ran_at_once`, when not null, receives the number of views that really ran at the same time.
    Any other failure, or running out of memory with one view at a time, passes through. */
[[nodiscard]] Logits predict_views_or_in_turn (const MelSpectrogram& spectrogram, const ModelRunFactory& factory,
                                               std::uint64_t views, std::uint64_t views_at_once,
                                               const ChunkProgress& progress, std::uint64_t* ran_at_once);

/** Whether `error` means that memory ran out: a std::bad_alloc (or derived), or a text that,
    in lower case, contains "bad allocation", "bad_alloc", "failed to allocate", "out of memory"
    or "not enough memory" (ONNX Runtime reports its own allocation failures in words). */
[[nodiscard]] bool is_out_of_memory (const std::exception& error) noexcept;

} // namespace velmora
