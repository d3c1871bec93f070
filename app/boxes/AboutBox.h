#pragma once

// The about box: the brand wordmark, the build facts and the notices, with links that open the
// website and the documents beside the program.

#include "app/boxes/SystemOpen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vm_app
{

class AboutBox : public juce::Component
{
public:
    /** A link over a row's text: only painted while the mouse is over it or it is down. */
    class Link : public juce::Button
    {
    public:
        Link();
        /** @internal */
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Link)
    };

    /** What the open-file action answers for a file name. */
    using OpenFileAction = std::function<FileOpening (const std::string&)>;

    /** Any action may be empty: without a close action there is no Close button; without an
        open-file action the box opens files with openAboutFile. The open-file action answers
        what became of opening the file of that name. With a feedback action a "Feedback" row
        follows the website's, whose "Send feedback" link calls it. */
    AboutBox (std::function<void()> closeAction, OpenFileAction openFileAction,
              std::function<void()> feedbackAction = nullptr);
    ~AboutBox() override;

    /** Lays the rows out again and sets the box's size (560 wide). */
    void layoutRows();

    /** The rows' texts, top to bottom, as laid out. */
    [[nodiscard]] std::vector<juce::String> rowTexts() const;
    /** The Close button, or null when the box has none. */
    [[nodiscard]] juce::Button* closeButtonIfAny() noexcept { return hasClose ? &closeButton : nullptr; }

    //==============================================================================================
    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    struct Row
    {
        juce::String title;
        juce::String text;
        std::string webAddress;
        std::string file;
        bool feedback = false; ///< the row whose link opens the feedback box
        juce::TextLayout layout;
        float top = 0.0f;
        std::unique_ptr<Link> link;
    };

    void openFile (const std::string& file);

    juce::TextButton closeButton { "Close" };
    bool hasClose = false;
    std::function<void()> onClose;
    OpenFileAction openFileAction;
    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutBox)
};

} // namespace vm_app
