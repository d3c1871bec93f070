// The text command interface's "reaper" group: applying the map to the REAPER project, the
// answers to the apply's questions, the grid check and taking the track's audio.

#include "app/processor/Processor.h"
#include "app/script/ScriptCall.h"

#include <algorithm>

namespace vm_app
{

namespace
{

bool startsWith (const std::string& text, std::string_view start)
{
    return text.rfind (start, 0) == 0;
}

/** After an apply or a yes: done only when this line applied the map. A question the line
    raised, a deferred apply or a failure each get their own reply, never an older line's. */
bool appliedByThisLine (ScriptCall& call, std::size_t logBefore)
{
    const auto& processor = call.processor;
    const auto& log = processor.reaperLog();
    const auto added = log.begin() + static_cast<std::ptrdiff_t> (std::min (logBefore, log.size()));
    if (std::any_of (added, log.end(), [] (const std::string& line) { return startsWith (line, "applied: "); }))
        return true;

    const auto& question = processor.reaperQuestion();
    if (question.up)
        return call.refuse ("the apply waits for an answer: " + question.question + " " + question.detail
                            + " (reaper yes or reaper no)");
    if (processor.reaperApplyWaiting())
        return call.refuse ("the apply waits a second for the host to store the project, and then runs");
    if (added != log.end() && startsWith (log.back(), "failed: ")
        && ! processor.reaperResult().text.empty())
        return call.refuse (processor.reaperResult().text);
    return call.refuse ("nothing was applied");
}

bool applyLine (ScriptCall& call)
{
    const auto before = call.processor.reaperLog().size();
    call.processor.applyToReaper (false);
    return appliedByThisLine (call, before);
}

bool replaceLine (ScriptCall& call)
{
    if (! call.processor.reaperQuestion().up)
        return call.refuse ("no question of the apply is up");
    const auto before = call.processor.reaperLog().size();
    call.processor.confirmReaper();
    return appliedByThisLine (call, before);
}

bool keepLine (ScriptCall& call)
{
    if (! call.processor.reaperQuestion().up)
        return call.refuse ("no question of the apply is up");
    call.processor.declineReaper();
    return true;
}

bool checkLine (ScriptCall& call)
{
    call.processor.checkReaperGrid();
    return true;
}

bool trackAudioLine (ScriptCall& call)
{
    return call.operation (call.processor.takeTrackAudio());
}

constexpr ScriptRow reaperWords[] {
    { "apply", applyLine }, { "replace", replaceLine }, { "yes", replaceLine }, { "keep", keepLine },
    { "no", keepLine },     { "check", checkLine },     { "track-audio", trackAudioLine },
};

} // namespace

bool reaperLine (ScriptCall& call)
{
    if (! call.processor.inReaper())
        return call.refuse ("Velmora is not in REAPER");
    const auto& word = call.words.rest1;
    for (const auto& row : reaperWords)
        if (row.word == word)
            return row.run (call);
    return call.refuse ("reaper takes apply, replace (yes), keep (no), check or track-audio");
}

} // namespace vm_app
