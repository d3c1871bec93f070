#pragma once

// The overlay box in which the user writes a message to the maker: kind, message, an optional
// reply address and the processor count. It shows exactly what goes with the message, keeps a
// message with a path-like word from being sent, and sends in the background.

#include "app/feedback/FeedbackMessage.h"
#include "app/feedback/FeedbackSender.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace vm_app
{

/** What the box says when its send ran out of memory. */
inline constexpr const char* feedback_out_of_memory_sentence =
    "Your message was not sent because the computer ran out of memory. Close other programs and try again.";

/** The feedback box. The owner keeps one for its whole life and shows or hides it; what was
    typed stays between showings. It owns its send thread: destroying the box aborts a transfer
    under way and waits for the thread, so no thread outlives it. Message thread only. */
class FeedbackBox : public juce::Component
{
public:
    /** close is what Cancel does (the owner hides the box). */
    explicit FeedbackBox (std::function<void()> close);
    ~FeedbackBox() override;

    /** Sends the current form in the background; nothing while a send runs, while the trimmed
        message is empty or while the preview names a problem. */
    void send();

    /** Takes the preview of the current form, lays it out, places the controls and repaints.
        Every change of a control calls it. */
    void refresh();

    /** The form as the controls hold it now. */
    [[nodiscard]] FeedbackInput form() const;

    /** Places the controls, takes the size 700 x (b + 48) and sets whether Send is on. */
    void layOut();

    /** The line under the preview: "Sending..." or the last answer; empty at first. */
    [[nodiscard]] const juce::String& statusText() const noexcept { return status; }

    /** Whether a message is on its way. */
    [[nodiscard]] bool isSending() const noexcept { return sending; }

    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    void startSending();
    void finishSend (const FeedbackResult& result);
    /** Ends a send that could not start with sentence, one of the box's own texts. */
    void endUnsent (const juce::String& sentence) noexcept;
    [[nodiscard]] int previewHeight() const;

    std::function<void()> close;
    FeedbackPreview preview;
    juce::TextEditor message;
    juce::TextEditor replyTo;
    juce::ComboBox kind;
    juce::ToggleButton cores { "Add the number of processor cores" };
    juce::TextButton sendButton { "Send" };
    juce::TextButton cancelButton { "Cancel" };
    juce::String status;
    // Made with the box, so that a send that cannot start can say so without memory.
    const juce::String outOfMemoryText { feedback_out_of_memory_sentence };
    const juce::String noThreadText {
        "Your message was not sent because the system has no thread to spare. Close other programs and try again."
    };
    bool sending = false;
    juce::TextLayout previewLayout;
    int previewTop = 336;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::atomic<bool> abortSend { false };
    std::thread sender;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeedbackBox)
};

} // namespace vm_app
