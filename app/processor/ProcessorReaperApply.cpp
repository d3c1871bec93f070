// The processor's REAPER operations: applying the map with its deferral and its two questions,
// the answers, the grid check, and the REAPER log that the text command interface reads.

#include "app/processor/Processor.h"

#include "app/reaper/ReaperHost.h"
#include "core/song/loaded_song.h"

namespace vm_app
{

namespace
{

// The host stores the plug-in's state after a change; an apply inside that second would be
// stored half done, so it waits a little longer than that.
constexpr std::uint32_t settleMilliseconds = 1000;
// The wait counts from the last change: 300 ms after one, the timer runs 1020 - 300 = 720 ms. The
// extra 20 ms keep a timer that fires slightly early from finding the second unfinished and
// deferring again.
constexpr int deferralMilliseconds = 1020;
constexpr double gridTolerance = 0.001;

juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}

velmora::Placement placementAt (double offset, double scale)
{
    velmora::Placement at;
    at.songZero = offset;
    at.rate = scale;
    return at;
}

} // namespace

void Processor::logReaper (const std::string& line)
{
    reaperLines.push_back (line);
}

// Leaves question.id and question.count alone: declineReaper reads the id after this call, and the
// count has to go on rising from one question to the next.
void Processor::dropReaperQuestion()
{
    question.up = false;
    question.question.clear();
    question.detail.clear();
    question.button.clear();
    question.consent = {};
}

// The consent stored here already includes the permission being asked for, so confirmReaper can
// pass it on unchanged.
void Processor::ask (const std::string& id, const std::string& text, const std::string& detail, const std::string& button,
                     ReaperConsent consent)
{
    question.up = true;
    question.id = id;
    question.question = text;
    question.detail = detail;
    question.button = button;
    ++question.count;
    question.consent = consent;
    logReaper ("asked: " + detail);
    tellListeners();
}

void Processor::showReaperResult (const std::string& text, const velmora::reaper::GridCheck& check)
{
    reaperOutcome.text = text;
    // A check that covered no bars shows nothing about the grid, so it counts as a problem even
    // with no mismatch listed.
    reaperOutcome.problem = check.bars == 0 || ! check.mismatches.empty();
    reaperOutcome.grid = check;
    if (reaperOutcome.problem)
    {
        result.clear();
        status = utf8 (text);
    }
    else
    {
        status.clear();
        result = utf8 (text);
    }
    tellListeners();
}

void Processor::reportReaperFailure (const std::string& text)
{
    // A caller reading the log must not take an older line for the answer to this request.
    reaperOutcome = ReaperResult { text, true, std::nullopt };
    logReaper ("failed: " + text);
    status = utf8 (text);
    tellListeners();
}

// The word in what completes the refusal, as in "applied". A refusal is also reported here, so the
// caller only has to return. The connection is tested first because the last test calls into
// reaper.
bool Processor::reaperReady (const char* what)
{
    std::string refusal;
    if (! inReaper())
        refusal = std::string ("Velmora is not connected to REAPER, so nothing was ") + what + ".";
    else if (currentSong().first == nullptr || currentSong().first->map == nullptr)
        refusal = std::string ("There is no beat map, so nothing was ") + what + ". Open a song first.";
    else if (! reaper->ownProjectKnown())
        refusal = std::string ("Velmora cannot tell which REAPER project it is in, so nothing was ") + what + ".";
    if (refusal.empty())
        return true;
    reportReaperFailure (refusal);
    return false;
}

void Processor::applyToReaper (bool replaceTempoMap)
{
    applyWith (ReaperConsent { replaceTempoMap, false });
}

// Each yes runs the whole sequence again with one more permission, so the answer to the first
// question still holds when the second comes up. The consent is taken by value because
// confirmReaper passes in the stored one, which dropReaperQuestion clears.
void Processor::applyWith (ReaperConsent consent)
{
    dropReaperQuestion();
    if (! reaperReady ("applied"))
        return;

    if (lastChangeTime != 0)
    {
        const auto elapsed = juce::Time::getMillisecondCounter() - lastChangeTime;
        if (elapsed < settleMilliseconds)
        {
            // One timer is enough: requests made while it is pending end here, and the consent
            // captured by the first is the one used.
            if (applyWaiting)
                return;
            applyWaiting = true;
            // The timer can fire after the processor is gone, so the callback holds link instead
            // of this and does nothing when the owner pointer is null.
            juce::Timer::callAfterDelay (deferralMilliseconds - static_cast<int> (elapsed),
                                         [owner = link, consent]
                                         {
                                             if (auto* processor = owner->owner.load())
                                             {
                                                 // Cleared before applying: if another change came in
                                                 // meanwhile, applyWith must start a new timer, and a
                                                 // flag still set would make it return without one.
                                                 processor->applyWaiting = false;
                                                 processor->applyWith (consent);
                                             }
                                         });
            tellListeners();
            return;
        }
    }

    // Forced, so that a file whose comparison is still pending is hashed now and the song's item
    // is not left undecided.
    refreshPlacement (true);
    if (! consent.applyAtSavedPosition && placement.item == nullptr && ! placement.warning.empty())
    {
        auto there = consent;
        there.applyAtSavedPosition = true;
        ask ("reaper-place", "Apply at the position saved in the map?", placement.warning, "Apply there", there);
        return;
    }

    const auto current = currentSong().first;
    velmora::reaper::ApplyRequest request;
    request.consent = consent;
    request.songItem = placement.item;
    request.note = placement.notice;
    request.mapPath = current->mapPath.string();
    auto& project = reaper->project();
    const auto applied = velmora::reaper::apply_map (project, *current->map, placementAt (placementOffset, placementScale),
                                                     request);

    if (applied.needsConsent)
    {
        // A yes goes back through applyWith, which refreshes the placement again, since the
        // project may change while the question is up.
        auto replace = consent;
        replace.replaceTempoMap = true;
        ask ("reaper-tempo", "Replace REAPER's tempo map?", applied.question, "Replace it", replace);
        return;
    }
    if (applied.applied)
    {
        ++appliesDone;
        logReaper ("applied: " + applied.message);
        // The map stays applied whatever this comparison finds; a mismatch only marks the shown
        // outcome as a problem.
        const auto check = velmora::reaper::compare_grid (project, applied.grid, gridTolerance);
        logReaper ("grid: " + check.text);
        showReaperResult (applied.message + " " + check.text, check);
        return;
    }
    reportReaperFailure (applied.message);
}

void Processor::confirmReaper()
{
    if (question.up)
        applyWith (question.consent);
}

void Processor::declineReaper()
{
    if (! question.up)
        return;
    dropReaperQuestion();
    if (question.id == "reaper-tempo")
    {
        logReaper ("kept: the project's own tempo map");
        reaperOutcome.text = "Nothing was applied: the project keeps its own tempo map.";
    }
    else
    {
        logReaper ("kept: nothing applied");
        reaperOutcome.text = "Nothing was applied.";
    }
    // Declining is an answer and not a failure.
    reaperOutcome.problem = false;
    tellListeners();
}

// Returns silently without REAPER or a map, where applying would report a refusal.
void Processor::checkReaperGrid()
{
    const auto current = currentSong().first;
    if (! inReaper() || current == nullptr || current->map == nullptr)
        return;
    refreshPlacement (true);
    const auto check = velmora::reaper::check_grid (reaper->project(), *current->map,
                                                    placementAt (placementOffset, placementScale), gridTolerance);
    logReaper ("grid: " + check.text);
    showReaperResult (check.text, check);
}

} // namespace vm_app
