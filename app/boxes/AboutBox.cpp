/*
 * Turns the build facts into rows of title and text, some with a link button laid over the text,
 * and draws them under the wordmark. The constructor gathers the facts, adds the website and
 * feedback rows and gives each link its action, then calls layoutRows, which wraps the texts,
 * places the links and sizes the box. paint draws from the layouts and tops stored there, so a
 * changed text shows only once layoutRows has run again. openFile relies on this when a document
 * cannot be opened and its row's text becomes an explanation.
 */
#include "app/boxes/AboutBox.h"

#include "app/boxes/SystemOpen.h"
#include "app/brand/BrandDrawings.h"
#include "app/build/AboutFacts.h"
#include "app/build/BuildInfo.h"
#include "app/feedback/LayoutText.h"
#include "app/look/Cards.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/look/TextMeasures.h"

#include <cmath>

namespace vm_app
{

namespace
{

constexpr int boxWidth = 560;
// Must equal the width paint gives the text, which runs from x 190 to 24 px short of the right
// edge: 560 - 214 = 346.
constexpr float textColumnWidth = 346.0f;
constexpr float firstRowTop = 101.0f;

} // namespace

AboutBox::Link::Link() : juce::Button ("open")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

// A child is painted over its parent, so the tint lies on top of text the box has already drawn;
// the low alpha keeps that text readable.
void AboutBox::Link::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (! highlighted && ! down)
        return;
    g.setColour (palette::accent.withAlpha (0.16f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
}

//==================================================================================================
AboutBox::AboutBox (std::function<void()> closeAction, OpenFileAction openAction, std::function<void()> feedbackAction)
    : hasClose (closeAction != nullptr), onClose (std::move (closeAction)),
      openFileAction (openAction ? std::move (openAction) : OpenFileAction (openAboutFile))
{
    // insert invalidates iterators, so place is taken anew from its result. With five facts the
    // website lands at index 2 and the feedback at 3; without a website the feedback takes index
    // 2, and a list of fewer than two gets them at its end.
    auto facts = aboutFacts();
    // The maker's addresses come third: the website, then the way to write to the maker.
    auto place = facts.begin() + std::min<std::ptrdiff_t> (2, static_cast<std::ptrdiff_t> (facts.size()));
    const auto site = siteUrl();
    if (! site.empty())
        place = facts.insert (place, AboutFact { "Website", site, {} }) + 1;
    if (feedbackAction != nullptr)
        facts.insert (place, AboutFact { "Feedback", "Send feedback", {} });

    rows.reserve (facts.size());
    for (const auto& fact : facts)
    {
        Row row;
        row.title = utf8Text (fact.label);
        row.text = utf8Text (fact.text);
        if (fact.label == "Website")
        {
            row.webAddress = fact.text;
            row.link = std::make_unique<Link>();
            row.link->setComponentID ("about-website");
            row.link->setTooltip ("Open " + row.text + " in the web browser");
            // The address is copied into the action because facts ends with the constructor.
            row.link->onClick = [address = fact.text] { openWithSystem (address); };
        }
        else if (fact.label == "Feedback" && feedbackAction != nullptr)
        {
            row.feedback = true;
            row.link = std::make_unique<Link>();
            row.link->setComponentID ("about-feedback");
            row.link->setTooltip ("Write to the maker of Velmora: a fault, an idea or a question");
            row.link->onClick = feedbackAction;
        }
        else if (! fact.file.empty())
        {
            row.file = fact.file;
            row.link = std::make_unique<Link>();
            row.link->setComponentID ("about-open:" + utf8Text (fact.file));
            row.link->setTooltip ("Open " + utf8Text (fact.file));
            row.link->onClick = [this, file = fact.file] { openFile (file); };
        }
        // The button sits behind a unique_ptr, so its address, which the parent keeps, holds when
        // the row moves into the vector.
        if (row.link != nullptr)
        {
            row.link->setTitle (row.title);
            addAndMakeVisible (*row.link);
        }
        rows.push_back (std::move (row));
    }

    // hasClose is declared before onClose and so is set before closeAction is moved from. It also
    // proves onClose callable, which is why the click makes no check.
    if (hasClose)
    {
        closeButton.setWantsKeyboardFocus (false);
        closeButton.onClick = [this] { onClose(); };
        addAndMakeVisible (closeButton);
        closeButton.setBounds (456, 18, 80, 28);
    }
    layoutRows();
}

AboutBox::~AboutBox() = default;

void AboutBox::openFile (const std::string& file)
{
    const auto opening = openFileAction (file);
    if (opening == FileOpening::opened)
        return;
    const auto sentence = opening == FileOpening::notFound
                              ? utf8Text (file) + " was not found beside the program. The installer puts it there; a "
                                                  "build that was not installed has none."
                              : utf8Text (file) + " is beside the program but could not be opened, because no program "
                                                  "to show it could be started.";
    // row.file is kept, so the link stays and another click tries again.
    for (auto& row : rows)
        if (row.file == file)
            row.text = sentence;
    // The sentence may wrap to more lines and push the rows below down. The repaint is asked for
    // separately because setSize does nothing when the size is unchanged.
    layoutRows();
    repaint();
}

void AboutBox::layoutRows()
{
    float y = firstRowTop;
    for (auto& row : rows)
    {
        const bool linked = ! row.webAddress.empty() || ! row.file.empty() || row.feedback;
        row.layout = layoutText (row.text, Look::uiFont (12.0f, 0), linked ? palette::accent : palette::text,
                                 textColumnWidth);
        row.top = y;
        const float height = row.layout.getHeight();
        if (row.link != nullptr)
        {
            // Rounds outwards so that the link covers the text with 2 px to spare above and below:
            // a 15 px text at y 101 gives 99 to 118. Across, 186 to 540 leaves 4 px on either side
            // of the text column.
            const int top = static_cast<int> (std::floor (y - 2.0f));
            const int bottom = static_cast<int> (std::ceil (y - 2.0f + height + 4.0f));
            row.link->setBounds (186, top, 540 - 186, bottom - top);
        }
        // One 15 px line would need 23 px and gets the least step of 24; a text 30 px high takes
        // 38.
        y += std::max (height + 8.0f, 24.0f);
    }
    setSize (boxWidth, static_cast<int> (std::ceil (y + 14.0f)));
}

std::vector<juce::String> AboutBox::rowTexts() const
{
    std::vector<juce::String> texts;
    for (const auto& row : rows)
        texts.push_back (row.text);
    return texts;
}

void AboutBox::paint (juce::Graphics& g)
{
    if (hasClose)
        paintDialogBackground (g, getLocalBounds());
    else
        g.fillAll (palette::panel);
    brand::drawWordmark (g, *this, { 24, 18 });
    g.setFont (Look::uiFont (12.0f, 0));
    g.setColour (palette::textDim);
    g.drawText ("Beats, bars and hits of a song, for lighting and video programmers.",
                juce::Rectangle<int> (24, 69, getWidth() - 48, 20), juce::Justification::centredLeft, true);
    for (const auto& row : rows)
    {
        g.setColour (palette::textFaint);
        g.drawText (row.title, juce::Rectangle<float> (24.0f, row.top, 160.0f, 18.0f), juce::Justification::topLeft,
                    true);
        row.layout.draw (g, { 190.0f, row.top, static_cast<float> (getWidth() - 214), row.layout.getHeight() });
    }
}

} // namespace vm_app
