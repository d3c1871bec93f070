#include "core/saving/save_queue.h"

#include "core/export/export_plan.h"

#include <utility>

namespace velmora
{

std::optional<SaveEntry> SaveQueue::request (const SaveRequest& request, std::uint64_t songNumber, const std::string& revisionId)
{
    SaveEntry entry { request, songNumber, revisionId };
    if (current)
    {
        waiting = std::move (entry);
        return std::nullopt;
    }
    current = entry;
    return entry;
}

FinishedSave SaveQueue::finished (const SaveOutcome& outcome, std::uint64_t songNumber, const std::string& revisionId)
{
    FinishedSave result;
    if (! current)
        return result;
    result.entry = std::exchange (current, std::nullopt);
    const std::optional<SaveEntry> waited = std::exchange (waiting, std::nullopt);
    const SaveEntry& entry = *result.entry;
    result.sameSong = entry.songNumber == songNumber;

    const auto report = [this, &result] (bool value) {
        if (! awaited)
            return;
        result.reportNow = true;
        result.reportValue = value;
        awaited = false;
    };

    if (! result.sameSong)
    {
        // The song is gone, so nobody can be asked for consent; but the user asked for this
        // save and must hear that it did not happen.
        if (! outcome.written)
            result.error = ! outcome.error.empty()
                               ? outcome.error
                               : "The beat map was not saved to " + message_path_text (entry.request.path)
                                     + " because another file is there, and its song is no longer open.";
        if (waited && waited->songNumber == songNumber)
            result.next = waited->request;
        else
            report (false);
        return result;
    }

    if (outcome.written)
    {
        result.markSaved = entry.request.ownFile;
        const bool unchanged = entry.revisionId == revisionId;
        const bool same_again = waited && waited->request.path == entry.request.path
                                && waited->request.ownFile == entry.request.ownFile && unchanged;
        if (waited && ! same_again)
            result.next = waited->request;
        else if (awaited)
        {
            // A copy written elsewhere (a plug-in's Save as) was asked for that snapshot and is
            // saved, whatever was edited since. Only the map's own file must hold the revision
            // now open, so an edit during its save saves it once more before anyone hears.
            if (unchanged || ! entry.request.ownFile)
                report (true);
            else
                result.next = SaveRequest { entry.request.path, false, true };
        }
        return result;
    }
    if (outcome.kind == SaveKind::OtherDocument && outcome.error.empty())
    {
        result.needConsent = true;
        return result;
    }
    result.error = outcome.error;
    report (false);
    return result;
}

bool SaveQueue::take_changed() noexcept
{
    return std::exchange (awaited, false);
}

} // namespace velmora
