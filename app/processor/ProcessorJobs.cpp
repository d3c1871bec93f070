/*
 * Runs slow work on threads of its own and brings the outcome back to the processor on the message
 * thread. inBackground joins the jobs that have ended, then starts a thread on runJob, which posts
 * either the continuation the job function returned or the failure call prepared beforehand.
 * Posted calls hold the shared link and not the processor: they read its owner when they run, and
 * do nothing if it is null. saveJob builds a job function for this route.
 */
#include "app/processor/Processor.h"

#include "app/threads/PreparedCall.h"

#include "core/beatmap/beat_map.h"
#include "core/saving/map_file.h"

#include <system_error>

namespace vm_app
{

namespace
{

/** Owned by the thread procedure and released before its thread ends. */
struct ThreadArgument
{
    Processor::Job* job = nullptr;
    std::shared_ptr<Processor::Link> link;
    Processor::JobFunction function;
    PreparedCall failed; ///< may be empty
};

void runJob (std::unique_ptr<ThreadArgument> argument)
{
    try
    {
        auto continuation = argument->function();
        // A job function must return a callable continuation even when it has nothing to report,
        // since postToOwner's call invokes it without a null check.
        jassert (continuation != nullptr);
        postToOwner (argument->link, std::move (continuation));
    }
    catch (...)
    {
        // An exception leaving the thread would end the program (in a host, the host too).
        argument->failed.post();
    }
    // Once this is true, the next inBackground call may join the thread. That join then waits for
    // little more than the release of the argument below, not for the work itself.
    argument->job->finished.exchange (true);
    argument.reset();
}

} // namespace

void postToOwner (std::shared_ptr<Processor::Link> link, Processor::Continuation call)
{
    // The owner is loaded inside the posted call, on the message thread, and not here: it may
    // become null between the posting and the call.
    juce::MessageManager::callAsync ([link = std::move (link), call = std::move (call)]
                                     {
                                         if (auto* owner = link->owner.load())
                                             call (*owner);
                                     });
}

void Processor::inBackground (JobFunction function, Continuation failed)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::erase_if (jobs, [] (const std::unique_ptr<Job>& job)
                   {
                       // Unfinished jobs stay in the list, because joining one would hold up the
                       // message thread until its work ended.
                       if (! job->finished.load())
                           return false;
                       // A std::thread destroyed while still joinable ends the program, so the
                       // join has to come before the Job is erased.
                       job->thread.join();
                       return true;
                   });

    auto job = std::make_unique<Job>();
    // Built before the thread starts, so the catch block in runJob only has to post it. It stays
    // empty when the caller gave no failure continuation.
    PreparedCall failedCall;
    if (failed != nullptr)
        failedCall = PreparedCall ([link = link, failed = std::move (failed)]
                                   {
                                       if (auto* owner = link->owner.load())
                                           failed (*owner);
                                   });
    // std::function needs a copyable callable and a unique_ptr is not one, hence the shared holder
    // around it. The raw job pointer stays good when the Job moves into jobs, as only its
    // unique_ptr moves.
    auto argument = std::make_shared<std::unique_ptr<ThreadArgument>> (std::make_unique<ThreadArgument> (
        ThreadArgument { job.get(), link, std::move (function), std::move (failedCall) }));
    // The procedure takes the argument over, so it is freed when the thread ends or, if the
    // thread never starts, with the last copy of the holder here.
    std::function<void()> procedure = [argument] { runJob (std::move (*argument)); };
    // If starting the thread throws, the Job goes without a running thread and jobs is left
    // without an entry for it.
    job->thread = threadStarter != nullptr ? threadStarter (std::move (procedure)) : std::thread (std::move (procedure));
    jobs.push_back (std::move (job));
}

bool Processor::tryInBackground (JobFunction function, Continuation failed)
{
    try
    {
        inBackground (std::move (function), std::move (failed));
        return true;
    }
    catch (const std::system_error&)
    {
        // runJob never ran for this work, so the caller learns of the failure from the false
        // return and the status text. Exceptions of other types pass through to the caller.
        setStatus ("The work could not be started because the system has no thread to spare. Close other programs and try again.");
        return false;
    }
}

void Processor::setStatus (const juce::String& text)
{
    status = text;
    // Counts each call, so setting the same text twice can still be told apart from setting it
    // once.
    ++statusSets;
    tellListeners();
}

Processor::JobFunction saveJob (std::shared_ptr<const velmora::BeatMap> map, std::filesystem::path path,
                                std::string expectedRevisionId, bool replaceOther, bool ownFileWithoutIds,
                                std::function<void (Processor&, const velmora::SaveOutcome&)> end)
{
    jassert (map != nullptr && end != nullptr);
    // The work holds a shared, const map, so it writes that snapshot even if the processor moves
    // on to another one. Only the save runs on the worker; end runs in the returned continuation,
    // with the outcome carried along.
    return [map = std::move (map), path = std::move (path), expected = std::move (expectedRevisionId), replaceOther,
            ownFileWithoutIds, end = std::move (end)]() -> Processor::Continuation
    {
        auto outcome = velmora::save_map_file (*map, path, expected, replaceOther, ownFileWithoutIds);
        return [end, outcome = std::move (outcome)] (Processor& processor) { end (processor, outcome); };
    };
}

} // namespace vm_app
