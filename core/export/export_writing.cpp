#include "core/export/export_writing.h"

#include "core/export/click_track.h"
#include "core/export/export_error.h"
#include "core/export/wav_file_sink.h"
#include "core/files/files.h"
#include "core/numbers/reference_numbers.h"
#include "core/text/text_helpers.h"

#include <cmath>
#include <exception>
#include <memory>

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
};

} // namespace

ExportOutcome write_export (const ExportPlan& plan, const ExportProgress& progress, const std::atomic<bool>* cancel)
{
    if (! plan.problem.empty())
        return stopped (plan.problem);
    if (! plan.files.empty())
        if (const std::string problem = folder_problem (plan.files.front().path.parent_path()); ! problem.empty())
            return stopped (problem);

    const auto streams = [] (const PlannedFile& file) { return file.streamed && file.note.empty(); };
    const auto weight = [] (const PlannedFile& file) { return static_cast<double> (file.samples == 0 ? 1 : file.samples); };
    double total = 0.0;
    for (const PlannedFile& file : plan.files)
        if (streams (file))
            total += weight (file);

    const ExportOutcome cancelled_outcome { {}, {}, {}, "Export cancelled: nothing was written.", true };
    std::vector<Slot> slots (plan.files.size());
    double done = 0.0;
    for (std::size_t j = 0; j < plan.files.size(); ++j)
    {
        const PlannedFile& file = plan.files[j];
        if (! streams (file))
            continue;
        const double w = weight (file);
        const std::string text = "Writing " + file_name_text (file.path);
        const WriterProgress adapter = [&progress, &text, done, w, total] (double p) {
            if (progress && total > 0.0)
                progress ((done + w * p) / total, text);
        };
        try
        {
            if (plan.map == nullptr)
                throw ExportError ("The export plan holds no beat map to write the audio from.");
            auto sink = std::make_unique<WavFileSink> (file.path);
            if (file.kind == ExportKind::timecode)
                write_ltc (*plan.map, ltc_options_for (*plan.map, plan.settings), plan.audio, *sink, adapter, cancel);
            else
                slots[j].addition = gain_text (
                    write_click_track (*plan.map, click_options_of (plan.settings), plan.audio, *sink, adapter, cancel).gain);
            slots[j].sink = std::move (sink);
        }
        catch (const ExportCancelled&)
        {
            return cancelled_outcome;
        }
        catch (const std::exception& e)
        {
            slots[j].error = e.what();
        }
        done += w;
    }
    if (cancel != nullptr && cancel->load())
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
        if (! slots[i].error.empty())
        {
            outcome.notWritten.push_back (name + ": " + slots[i].error);
            continue;
        }
        try
        {
            if (file.streamed)
                slots[i].sink->commit();
            else
                write_file_atomically (file.path, file.bytes, false);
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
