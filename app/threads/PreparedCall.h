#pragma once

// A call to the message thread made ready before a job thread starts, so that the job can still
// end on the message thread when it has run out of memory: posting it allocates nothing through
// operator new.

#include <juce_events/juce_events.h>

#include <functional>
#include <utility>

namespace vm_app
{

class PreparedCall
{
public:
    PreparedCall() = default;
    /** Makes the message that will carry call; throws what allocating it throws. */
    explicit PreparedCall (std::function<void()> call) : message (new Message (std::move (call))) {}
    // One message, posted once: it moves, never copies.
    PreparedCall (PreparedCall&&) noexcept = default;
    PreparedCall& operator= (PreparedCall&&) noexcept = default;
    PreparedCall (const PreparedCall&) = delete;
    PreparedCall& operator= (const PreparedCall&) = delete;

    /** Whether there is a call to post. */
    [[nodiscard]] bool ready() const noexcept { return message != nullptr; }

    /** Posts the call once, from any thread; later posts, and posts of an empty one, do nothing.
        Without a message loop the call is dropped. */
    void post() noexcept
    {
        if (message == nullptr)
            return;
        try
        {
            (void) message->post();
        }
        catch (...)
        {
            // A queue that cannot take the message leaves the job without an ending, as
            // it would be without a prepared call; the program goes on.
        }
        message = nullptr;
    }

private:
    struct Message : juce::MessageManager::MessageBase
    {
        explicit Message (std::function<void()> f) : call (std::move (f)) {}
        void messageCallback() override { call(); }
        std::function<void()> call;
    };

    juce::MessageManager::MessageBase::Ptr message;
};

} // namespace vm_app
