// The script's checks: "expect" compares one fact of the map, the editor, the panels or the
// window with the text the line gives.

#include "standalone/StandaloneApp.h"

#include "app/editor/EditorComponent.h"
#include "app/panels/AutoMarkersPanel.h"
#include "app/panels/TypedNumber.h"
#include "app/show/ShowView.h"
#include "app/timeline/HitsHeader.h"
#include "app/timeline/TimelineView.h"
#include "core/editing/constraint_lists.h"
#include "core/numbers/reference_numbers.h"
#include "core/playback/speed.h"
#include "core/time/timecode_text.h"
#include "standalone/ScriptTokens.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace vm_app
{

namespace
{

std::string countText (std::size_t n)
{
    return std::to_string (n);
}

/** The items with "|" between them. */
std::string joined (const std::vector<std::string>& items)
{
    // The bar goes before each item but the first: "4", "4", "3" give "4|4|3", one item stands
    // alone and no items give the empty text.
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i > 0 ? "|" : "") + items[i];
    return out;
}

// Pick turns one item into its text; the order of the items is kept, so an expected list must name
// them in the map's order.
template <typename Items, typename Pick>
std::string joinedOf (const Items& items, Pick pick)
{
    std::vector<std::string> texts;
    for (const auto& item : items)
        texts.push_back (pick (item));
    return joined (texts);
}

template <typename Items, typename Test>
std::string countOf (const Items& items, Test test)
{
    return countText (static_cast<std::size_t> (std::count_if (items.begin(), items.end(), test)));
}

/** A slider's value as a whole number, halves to even. */
std::string sliderText (const juce::Slider& slider)
{
    // Under the default rounding 2.5 gives 2 and 3.5 gives 4.
    return std::to_string (static_cast<long long> (std::nearbyint (slider.getValue())));
}

// Left, top, width and height, in that order, between single blanks.
std::string rectangleText (juce::Rectangle<int> r)
{
    return std::to_string (r.getX()) + " " + std::to_string (r.getY()) + " " + std::to_string (r.getWidth()) + " "
         + std::to_string (r.getHeight());
}

/** The facts that are numbers, which an expected value matches as numbers: "4 8" is the
    range 4.000 8.000, "0.7" the volume 0.70. */
const std::set<std::string> numberFacts {
    "markers", "sections", "beats", "bars", "user-tempo", "off-grid-sections", "user-sections", "suggested", "undo",
    "list", "selected", "preview", "preview-replaced", "exported", "similar", "ticked", "passages", "speed",
    "volume", "sensitivity", "range",
};

/** Whether both texts are the same numbers, one or more, each a plain decimal between blanks. */
bool sameNumbers (const std::string& actual, const std::string& wanted)
{
    // "4.000 8.000" and "4 8" both give two words, which match pair by pair. A different number of
    // words never matches, so "4" is not enough for a range.
    const auto actualWords = scriptRestTokens (actual);
    const auto wantedWords = scriptRestTokens (wanted);
    if (actualWords.size() != wantedWords.size())
        return false;
    for (std::size_t i = 0; i < actualWords.size(); ++i)
    {
        const auto a = readTypedNumber (actualWords[i], true);
        const auto b = readTypedNumber (wantedWords[i], true);
        // A word that does not read as a number, such as "none", makes the texts differ here; only
        // the exact comparison in expect() can still match it. The numbers must be equal, with no
        // tolerance.
        if (! a || ! b || *a != *b)
            return false;
    }
    // Two texts without words hold no numbers, so they are not the same numbers.
    return ! actualWords.empty();
}

} // namespace

// Being in kiosk mode is not enough for "yes": the window's real bounds are held against the whole
// area of the display it is on.
std::string StandaloneApp::fullScreenText() const
{
    if (! window->isKioskFullScreen())
        return "no";
    const auto bounds = window->getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds);
    if (display != nullptr)
    {
        const auto area = display->totalArea;
        // The window must reach all four edges and may be at most one unit wider or higher than
        // the display. On a 1920x1080 display at 0 0, a window at -1 0 of 1921x1080 passes, while
        // one 1922 wide does not.
        if (bounds.getX() <= area.getX() && bounds.getY() <= area.getY() && bounds.getRight() >= area.getRight()
            && bounds.getBottom() >= area.getBottom() && bounds.getWidth() < area.getWidth() + 2
            && bounds.getHeight() < area.getHeight() + 2)
            return "yes";
    }
    // Gives both rectangles, so that a failed check shows which edge is off.
    return "partly (the window " + rectangleText (bounds) + ", the display "
         + (display != nullptr ? rectangleText (display->totalArea) : std::string ("none")) + ")";
}

// The target is looked up in three tables: texts that need only hold the words, the show view's
// texts, then all other facts. The first table that knows it decides. The caller must pass at
// least one token, as tokens[0] is read untested; wanted is the text to compare with.
bool StandaloneApp::expect (const std::vector<std::string>& tokens, const std::string& wanted, std::string& error)
{
    const auto& target = tokens[0];
    const auto& history = processor->editHistory();
    // Takes the map's place while the history has no current one. It is declared here so that it
    // outlives the tables below, whose functions read the map by reference.
    const velmora::BeatMap empty;
    const auto& map = history.current() ? *history.current() : empty;
    auto& model = processor->editorModel();

    // Checks that pass when the text holds the expected words, each with how it says no. No
    // words expect the empty text, as every other target does: every text holds the empty one.
    const std::map<std::string, std::pair<std::string, std::function<std::string()>>> holding {
        { "similar-says", { "the find similar panel says '", [this] { return processor->similarSession().status_text(); } } },
        { "count", { "the dialog says '", [this] { processor->refreshAutoMarkerPreview(); return processor->autoMarkerPreview().summary; } } },
        { "notice", { "the notice says '", [this] { editor->refresh(); return editor->noticeText().toStdString(); } } },
    };
    // Some of these functions refresh their panel or preview before giving its text, so the check
    // sees the present state and not the last one drawn.
    if (const auto found = holding.find (target); found != holding.end())
    {
        const auto text = found->second.second();
        // With "3 markers" wanted, "Adds 3 markers" passes. With nothing wanted only an empty text
        // passes, since a plain search would find the empty text in everything.
        if (wanted.empty() ? text.empty() : text.find (wanted) != std::string::npos)
            return true;
        error = found->second.first + text + "', not '" + wanted + "'";
        return false;
    }

    // The show view's texts, which only a showing view has.
    const std::map<std::string, std::function<juce::String (const ShowView&)>> showTexts {
        { "show-counter", [] (const ShowView& view) { return view.counterText(); } },
        { "show-next", [] (const ShowView& view) { return view.nextText(); } },
        { "show-countdown", [] (const ShowView& view) { return view.countdownText(); } },
        { "show-following", [] (const ShowView& view) { return view.followingText(); } },
        { "show-last", [] (const ShowView& view) { return view.lastText(); } },
    };
    if (const auto text = showTexts.find (target); text != showTexts.end())
    {
        // Tested before the view is touched: with Show mode off the line fails with that reason,
        // whatever text it expects.
        if (! editor->isShowMode())
        {
            error = "Show mode is off";
            return false;
        }
        editor->refresh();
        auto actual = text->second (editor->showView()).toStdString();
        // These two may be empty, and a script expects that with the word "none". The other show
        // texts are compared as they are, even when empty.
        if (actual.empty() && (target == "show-following" || target == "show-last"))
            actual = "none";
        if (actual == wanted)
            return true;
        error = target + " is " + actual + ", not " + wanted;
        return false;
    }

    // Paints the whole editor into a picture of its own, so the counts belong to the current state
    // even when the window is hidden. Only the energy and vocals checks call it, because a full
    // paint is costly.
    const auto timelineCounts = [this] {
        editor->refresh();
        // A picture needs at least one pixel each way, so an editor without a size still gets 1x1.
        juce::Image picture (juce::Image::ARGB, std::max (editor->getWidth(), 1), std::max (editor->getHeight(), 1), true);
        juce::Graphics g (picture);
        editor->paintEntireComponent (g, true);
        return editor->timeline().paintCounts();
    };
    // The table is built for each check, but only the function of the wanted target runs, so the
    // refreshes and paints of the others do not happen. The functions hold references to this
    // call's locals and must not be kept beyond it.
    const std::map<std::string, std::function<std::string()>> facts {
        { "prompt", [this] { return editor->isPromptShowing() ? editor->promptText().toStdString() : std::string ("none"); } },
        { "markers", [&] { return countText (map.cues.size()); } },
        { "sections", [&] { return countText (map.sections.size()); } },
        { "beats", [&] { return countText (map.beats->size()); } },
        { "bars", [&] { return countText (map.bars->size()); } },
        { "user-tempo", [&] { return countText (velmora::user_tempo_ranges (map).size()); } },
        { "bar-beats", [&] { return joinedOf (*map.bars, [] (const auto& bar) { return std::to_string (bar.beatCount); }); } },
        { "off-grid-sections", [&] { return countOf (map.sections, [] (const auto& s) { return ! s.onGrid; }); } },
        { "modified", [&] { return yesNo (history.is_modified()); } },
        { "other", [this] { return yesNo (editor->offersOtherMap()); } },
        { "list", [this] { return countText (processor->markerListModel().visible.size()); } },
        { "selected", [&] { return countText (model.selectedIds.size()); } },
        { "preview", [&] {
              // The preview is brought up to date before it is counted, so a form the script has
              // just changed counts as it now stands. Replaced markers are left out here and
              // counted by "preview-replaced".
              processor->refreshAutoMarkerPreview();
              return countOf (model.markerPreview, [] (const auto& p) { return ! p.replaced; }); } },
        { "preview-replaced", [&] {
              processor->refreshAutoMarkerPreview();
              return countOf (model.markerPreview, [] (const auto& p) { return p.replaced; }); } },
        { "suggested", [&] { return countOf (map.cues, [] (const auto& cue) { return cue.src == "suggested"; }); } },
        { "cue-source", [&] {
              // The last blank divides the name from the source, so a name may hold blanks: "Drop
              // 1 suggested" looks for the cue "Drop 1". The answer repeats the name, because it
              // is compared with the whole expected text. Of several cues with one name the first
              // counts, and an unknown name gives "none".
              const auto blank = wanted.rfind (' ');
              const auto name = blank == std::string::npos ? std::string() : wanted.substr (0, blank);
              const auto cue = std::find_if (map.cues.begin(), map.cues.end(), [&name] (const auto& c) { return c.name == name; });
              return name + " " + (cue != map.cues.end() ? cue->src : std::string ("none")); } },
        { "auto", [this] {
              static const char* const kinds[] { "hits", "bars", "sections", "cues" };
              const auto kind = processor->autoMarkerForm().kind;
              // A hidden form answers "hidden" whatever kind it holds. A kind outside the four
              // names is shown as its number instead of reading past the array.
              return ! processor->autoMarkersShown() ? std::string ("hidden")
                     : kind >= 0 && kind < 4 ? std::string (kinds[kind]) : std::to_string (kind); } },
        { "exported", [this] { return countText (processor->exportState().written.size()); } },
        { "closed", [this] { return yesNo (closed); } },
        { "floating", [this] { const auto* w = editor->floatingListWindow(); return yesNo (w != nullptr && w->isShowing()); } },
        { "start", [this] { return velmora::format_time_as_timecode (0.0, processor->markerListModel().timecode); } },
        { "undo", [&] { return countText (history.currentIndex); } },
        { "similar", [this] { return countText (countSimilarMatches (processor->similarSession())); } },
        { "ticked", [this] { return countText (processor->similarSession().ticked_count()); } },
        { "speed", [this] {
              // The rate becomes a whole percentage, 0.75 giving 75, and only the text before the
              // first blank is kept; a text without a blank is kept whole.
              const auto text = velmora::speed_text (static_cast<int> (std::lround (processor->playbackRate() * 100.0)));
              return text.substr (0, text.find (' ')); } },
        { "sensitivity", [this] {
              // Both places that show the sensitivity are refreshed and read, so the expected text
              // needs two numbers, the header's first. This shows whether the two sliders agree.
              editor->refresh();
              editor->autoMarkersPanel().refresh();
              return sliderText (editor->hitsHeader().sensitivitySlider()) + " " + sliderText (editor->autoMarkersPanel().sensitivitySlider()); } },
        { "hits", [this] {
              editor->refresh();
              // Shown needs both the layout's setting and a header that is really visible; either
              // one missing gives "hidden".
              return std::string (! processor->uiLayout().hitsHidden && editor->hitsHeader().isVisible() ? "shown" : "hidden"); } },
        { "side", [this] { editor->refresh(); return std::string (processor->uiLayout().sideCollapsed ? "hidden" : "shown"); } },
        { "click-markers", [this] { return std::string (processor->playback().click_markers.load() ? "on" : "off"); } },
        { "volume", [this] { return velmora::py_fixed (processor->songVolume(), 2); } },
        { "range", [&] {
              // The ends are rounded to three decimals before they are compared, so a start of
              // 4.0004 matches "4". Without a selection the answer is "none".
              return model.timeSelection ? velmora::py_fixed (model.timeSelection->start, 3) + " " + velmora::py_fixed (model.timeSelection->end, 3)
                                         : std::string ("none"); } },
        { "section-names", [&] { return joinedOf (map.sections, [] (const auto& s) { return s.name; }); } },
        { "section-sources", [&] { return joinedOf (map.sections, [] (const auto& s) { return s.src; }); } },
        { "section", [&] {
              std::string name = "none";
              // The second token is the section's id, and the answer repeats it before the name,
              // so "3 Chorus" is compared whole. An id that is no number or belongs to no section
              // leaves "none". This target needs a second token.
              if (const auto id = wholeNumberOf (tokens[1]))
                  for (const auto& section : map.sections)
                      if (section.id == *id)
                      {
                          name = section.name;
                          break;
                      }
              return tokens[1] + " " + name; } },
        { "user-sections", [&] { return countOf (map.sections, [] (const auto& s) { return s.src != "engine"; }); } },
        { "structure", [&] { return yesNo (map.structure->version > 0); } },
        { "energy", [&] {
              const auto counts = timelineCounts();
              // The first state that holds wins: points that were drawn make it "curve" even if
              // another count is set too, and "none" means that the paint counted none of them.
              return std::string (counts.energyPoints > 0 ? "curve" : counts.energyReanalyse ? "message"
                                  : counts.energyNoBeats ? "no-beats" : "none"); } },
        { "vocals", [&] {
              const auto counts = timelineCounts();
              // Same order of choice as for the energy, with two more states: switched off and not
              // found, both asked before the missing beats.
              return std::string (counts.vocalsPoints > 0 ? "curve" : counts.vocalsReanalyse ? "message" : counts.vocalsOff ? "off"
                                  : counts.vocalsNotFound ? "not-found" : counts.vocalsNoBeats ? "no-beats" : "none"); } },
        { "vocals-block", [&] { return yesNo (map.vocals->version > 0); } },
        { "passages", [&] { return countText (map.vocals->version > 0 ? map.vocals->passages.size() : 0); } },
        { "suggested-kinds", [&] {
              // Cues without a suggestion are passed over, so this list can be shorter than the
              // number of markers.
              std::vector<std::string> kinds;
              for (const auto& cue : map.cues)
                  if (cue.suggestion)
                      kinds.push_back (*cue.suggestion);
              return joined (kinds); } },
        { "show", [this] { return yesNo (editor->isShowMode()); } },
        { "fullscreen", [this] { return fullScreenText(); } },
    };
    const auto fact = facts.find (target);
    // A misspelt target fails the line instead of passing unnoticed.
    if (fact == facts.end())
    {
        error = "'" + target + "' cannot be expected";
        return false;
    }
    const auto actual = fact->second();
    // The exact text is tried first. Only the targets in numberFacts may also match by value, so
    // that "2" matches a volume of "2.00" while a section named "1" does not match "1.0".
    if (actual == wanted || (numberFacts.contains (target) && sameNumbers (actual, wanted)))
        return true;
    // An empty text would leave a gap in the message, so it is written as "nothing".
    const auto shown = [] (const std::string& text) { return text.empty() ? std::string ("nothing") : text; };
    error = target + " is " + shown (actual) + ", not " + shown (wanted);
    return false;
}

} // namespace vm_app
