#include "core/export/export_writing.h"

#include "core/export/click_track.h"
#include "core/export/export_error.h"
#include "core/export/wav_file_sink.h"
#include "core/files/files.h"
#include "core/numbers/reference_numbers.h"
#include "core/text/text_helpers.h"
#include "core/threads/shared_work.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

namespace velmora
{
namespace
{

ExportOutcome stopped (const std::string& sentence)
{
    ExportOutcome outcome;
    outcome.notWritten.push_back (sentence);
    outcome.message = sentence;
    return outcome;
}

/** The sentence for a folder that is missing or is no folder, or "" when it is a folder. */
std::string folder_problem (const std::filesystem::path& folder)
{
    if (folder.empty())
        return "";
    std::error_code error;
    const auto status = std::filesystem::status (folder, error);
    if (std::filesystem::is_directory (status))
        return "";
    std::error_code link_error;
    const bool something_there = std::filesystem::exists (std::filesystem::symlink_status (folder, link_error)) && ! link_error;
    return "The folder " + message_path_text (folder) + (something_there ? " is not a folder" : " is not there (any more)")
           + ", so nothing was written. Choose another folder.";
}

/** What the click writer's gain adds to the file's title. */
std::string gain_text (double gain)
{
    if (! (gain < 1.0))
        return "";
    return ", turned down by " + py_fixed (20.0 * std::log10 (1.0 / gain), 1) + " dB to avoid clipping";
}

struct Slot
{
    std::unique_ptr<WavFileSink> sink;
    std::string addition;
    std::string error;
    bool outOfMemory = false; ///< set where even the words of the error could not be had
    bool cancelled = false;
};

const char* const out_of_memory_reason = "It could not be written because the computer ran out of memory.";

/** The export's progress over WAV files that stream at the same time: the weighted sum of their
    own fractions, named after the first file (in kind order) still being written. Calls reach
    the export's progress function one at a time. */
class SharedProgress
{
public:
    SharedProgress (const ExportProgress& progress_, const ExportPlan& plan, const std::vector<std::size_t>& streamed,
                    const std::vector<double>& weights_)
        : progress (progress_), weights (weights_), fractions (streamed.size(), 0.0)
    {
        for (const double w : weights)
            total += w;
        for (const std::size_t j : streamed)
            texts.push_back ("Writing " + file_name_text (plan.files[j].path));
    }

    /** The k-th streamed file's writer is p of the way through it; a file that failed is
        reported at 1, so that the progress still reaches the end. */
    void report (std::size_t k, double p)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        fractions[k] = p;
        if (! progress || ! (total > 0.0))
            return;
        double done = 0.0;
        for (std::size_t i = 0; i < fractions.size(); ++i)
            done += weights[i] * fractions[i];
        std::size_t named = 0;
        while (named + 1 < fractions.size() && fractions[named] >= 1.0)
            ++named;
        progress (done / total, texts[named]);
    }

private:
    const ExportProgress& progress;
    std::vector<double> weights;
    std::vector<double> fractions;
    std::vector<std::string> texts;
    double total = 0.0;
    std::mutex mutex;
};

/** Streams one WAV file of the plan into a new sink in its slot; what concerns the file goes
    into the slot. @throws what telling it throws (std::bad_alloc, say) */
void stream_file (const ExportPlan& plan, const PlannedFile& file, Slot& slot, const WriterProgress& adapter,
                  const std::atomic<bool>* cancel)
{
    try
    {
        if (plan.map == nullptr)
            throw ExportError ("The export plan holds no beat map to write the audio from.");
        auto sink = std::make_unique<WavFileSink> (file.path);
        if (file.kind == ExportKind::timecode)
            write_ltc (*plan.map, ltc_options_for (*plan.map, plan.settings), plan.audio, *sink, adapter, cancel);
        else
            slot.addition = gain_text (write_click_track (*plan.map, click_options_of (plan.settings), plan.audio, *sink, adapter, cancel).gain);
        slot.sink = std::move (sink);
    }
    catch (const ExportCancelled&)
    {
        slot.cancelled = true;
    }
    catch (const std::bad_alloc&)
    {
        // Its sentence is made on the calling thread: this one has no memory to spare.
        slot.outOfMemory = true;
    }
    catch (const std::exception& e)
    {
        slot.error = e.what();
    }
}

} // namespace

ExportOutcome write_export (const ExportPlan& plan, const ExportProgress& progress, const std::atomic<bool>* cancel)
{
    if (! plan.problem.empty())
        return stopped (plan.problem);
    if (! plan.files.empty())
        if (const std::string problem = folder_problem (plan.files.front().path.parent_path()); ! problem.empty())
            return stopped (problem);

    std::vector<std::size_t> streamed;
    std::vector<double> weights;
    for (std::size_t j = 0; j < plan.files.size(); ++j)
    {
        const PlannedFile& file = plan.files[j];
        if (file.streamed && file.note.empty())
        {
            streamed.push_back (j);
            weights.push_back (static_cast<double> (file.samples == 0 ? 1 : file.samples));
        }
    }

    // The WAV files depend on one another in nothing, so they stream at the same time.
    std::vector<Slot> slots (plan.files.size());
    SharedProgress shared (progress, plan, streamed, weights);
    std::vector<WriterProgress> adapters;
    for (std::size_t k = 0; k < streamed.size(); ++k)
        adapters.emplace_back ([&shared, k] (double p) { shared.report (k, p); });
    share_work (streamed.size(), static_cast<unsigned> (streamed.size()), [&] (std::size_t k) {
        const std::size_t j = streamed[k];
        stream_file (plan, plan.files[j], slots[j], adapters[k], cancel);
        if (! slots[j].error.empty() || slots[j].outOfMemory)
            shared.report (k, 1.0);
    });

    const ExportOutcome cancelled_outcome { {}, {}, {}, "Export cancelled: nothing was written.", true };
    const bool any_cancelled = std::any_of (slots.begin(), slots.end(), [] (const Slot& slot) { return slot.cancelled; });
    if (any_cancelled || (cancel != nullptr && cancel->load()))
        return cancelled_outcome;

    ExportOutcome outcome;
    std::string summary;
    std::filesystem::path folder;
    for (std::size_t i = 0; i < plan.files.size(); ++i)
    {
        const PlannedFile& file = plan.files[i];
        const std::string name = file_name_text (file.path);
        if (! file.note.empty())
        {
            outcome.notWritten.push_back (name + ": " + file.note);
            continue;
        }
        if (slots[i].outOfMemory || ! slots[i].error.empty())
        {
            outcome.notWritten.push_back (name + ": " + (slots[i].outOfMemory ? out_of_memory_reason : slots[i].error));
            continue;
        }
        try
        {
            if (file.streamed)
                slots[i].sink->commit();
            else
                write_file_atomically (file.path, file.bytes, false);
        }
        catch (const std::bad_alloc&)
        {
            outcome.notWritten.push_back (name + ": " + out_of_memory_reason);
            continue;
        }
        catch (const std::exception& e)
        {
            outcome.notWritten.push_back (name + ": " + e.what());
            continue;
        }
        outcome.written.push_back (file.path);
        outcome.writtenTitles.push_back (file.title + slots[i].addition);
        folder = file.path.parent_path();
        summary += (outcome.written.size() == 1 ? "" : ", ") + name + " (" + file.title + slots[i].addition + ")";
    }

    if (! outcome.written.empty())
        outcome.message = "Wrote " + count_text (outcome.written.size(), "file", "files") + " to " + message_path_text (folder) + ": "
                          + summary + ".";
    if (! outcome.notWritten.empty())
    {
        outcome.message += outcome.message.empty() ? "Not written: " : " Not written: ";
        for (std::size_t k = 0; k < outcome.notWritten.size(); ++k)
            outcome.message += (k == 0 ? "" : " ") + outcome.notWritten[k];
    }
    return outcome;
}

} // namespace velmora
