// A scripted run's tick, its result, the picture and the one status line it ends with.

#include "standalone/StandaloneApp.h"

#include "app/build/BuildInfo.h"
#include "app/editor/EditorComponent.h"
#include "app/timeline/TimelineView.h"
#include "core/document/beat_map_file.h"
#include "core/files/files.h"
#include "core/json/json_writer.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace vm_app
{

namespace
{

std::string jsonText (std::string_view text)
{
    return velmora::JsonWriter::write_text (text, false);
}

/** The body's items: each key quoted, then ": " and its value, separated by ", ". */
class Body
{
public:
    // The value goes in as it stands, so it must already be JSON: a number, a list or an object in
    // its braces. Plain text belongs in string, which quotes it. Keys are not checked for
    // duplicates.
    Body& add (std::string_view key, const std::string& value)
    {
        if (! text.empty())
            text += ", ";
        text += jsonText (key) + ": " + value;
        return *this;
    }
    // The count is unsigned, so a signed number that may be negative has to be limited before it
    // gets here.
    Body& add (std::string_view key, std::uint64_t count) { return add (key, std::to_string (count)); }
    Body& flag (std::string_view key, bool value) { return add (key, std::string (value ? "true" : "false")); }
    Body& string (std::string_view key, std::string_view value) { return add (key, jsonText (value)); }

    // The items without outer braces, so that a body can be put inside another object or joined to
    // more items.
    std::string text;
};

// No items give "[]"; two give both texts quoted, with a comma and a blank between them.
std::string listOf (const std::vector<std::string>& items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i > 0 ? ", " : "") + jsonText (items[i]);
    return out + "]";
}

std::string errorBody (std::string_view text)
{
    return Body().string ("error", text).text;
}

} // namespace

// Each tick goes through the same gates in order: a failed open, the timeout, a song still
// opening, then the script. Ticks go on until one of them writes the status or stops the timer.
void StandaloneApp::timerCallback()
{
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    const auto song = processor->currentSong().first;
    if (! processor->openError().empty())
    {
        std::cerr << "Velmora: " << processor->openError() << std::endl;
        writeStatus (1, errorBody (processor->openError()), seconds);
        return;
    }
    // Tested before the script is advanced, so a line that waits for something that never ends
    // cannot keep the run alive.
    if (seconds > options.timeout)
    {
        writeStatus (3, errorBody ("The time ran out."), seconds);
        return;
    }
    // Only a run that was given a file waits for a song; without one the script starts with no
    // song open.
    if (options.file.isNotEmpty() && (processor->opening() || song == nullptr))
        return;
    if (! advanceScript())
        return;

    // A false ok, or a false from takeSnapshot, means that the status has already been written, so
    // this tick must not write a second one.
    bool ok = true;
    auto body = resultBody (ok);
    if (! ok || (options.snapshot.isNotEmpty() && ! takeSnapshot (body)))
        return;
    // Failed script lines give code 4 but keep the full body, so the facts can still be read. A
    // run that neither quits nor was closed writes no status: its ticks stop and the window stays
    // open.
    if (options.quit || closed)
        writeStatus (failed.empty() ? 0 : 4, body, seconds);
    else
        stopTimer();
}

// This does more than report: it also applies the options for level, view and position, which is
// why it runs before the picture is taken. The caller sets ok to true beforehand; here it is only
// ever set to false, after an error status was written.
std::string StandaloneApp::resultBody (bool& ok)
{
    auto song = processor->currentSong().first;
    Body body;
    body.flag ("song", song != nullptr);
    // These facts are given even when no song is open; without a map the counts taken from it are
    // 0.
    if (! scriptLines.empty())
    {
        const auto& history = processor->editHistory();
        const auto& map = history.current();
        const auto markers = map ? map->cues.size() : 0;
        // Counts the markers whose src is exactly the given word.
        const auto fromSource = [&map] (std::string_view source) {
            return map ? static_cast<std::uint64_t> (std::count_if (map->cues.begin(), map->cues.end(),
                                                                    [source] (const auto& cue) { return cue.src == source; }))
                       : 0;
        };
        const auto& exported = processor->exportState();
        const auto bounds = window->getScreenBounds();
        // Built as a body of its own and then added in braces as one raw value, so its keys stay
        // apart from the outer ones.
        const auto script = Body()
                                .add ("lines", scriptLines.size())
                                .add ("failed", listOf (failed))
                                .add ("prompts", listOf (prompts))
                                .flag ("closed", closed);
        body.add ("script", "{" + script.text + "}")
            .add ("markers", markers)
            .add ("sections", map ? map->sections.size() : 0)
            .flag ("modified", history.is_modified())
            .add ("saves", processor->savedCount())
            .add ("undoSteps", history.currentIndex)
            .add ("exports", exported.count)
            .add ("exported", exported.written.size())
            .add ("listRows", processor->markerListModel().visible.size())
            .add ("similarRows", countSimilarMatches (processor->similarSession()))
            .add ("similarTicked", processor->similarSession().ticked_count())
            .add ("similarMarkers", fromSource ("similar"))
            .add ("speedPercent", static_cast<std::uint64_t> (std::lround (processor->playbackRate() * 100.0)))
            .add ("songVolume", velmora::py_fixed (processor->songVolume(), 2))
            .flag ("show", processor->showMode())
            .flag ("showPulse", processor->pulseShown())
            .string ("window", std::to_string (bounds.getX()) + " " + std::to_string (bounds.getY()) + " "
                                   + std::to_string (bounds.getWidth()) + " " + std::to_string (bounds.getHeight()))
            .add ("suggested", fromSource ("suggested"));
    }
    if (song != nullptr)
    {
        auto& model = processor->editorModel();
        // A negative level means that none was given, so 0 is a real level. The view's length must
        // be above 0 instead.
        if (options.level >= 0.0)
            processor->setSensitivity (options.level);
        // The zoom comes before the position, because the start worked out next depends on how
        // many seconds are visible.
        if (options.view > 0.0)
            model.zoom_around (options.view, model.viewStart);
        if (options.at >= 0.0)
        {
            // The asked time is placed a fifth of the way into the view: with 10 seconds visible,
            // 30 asks for a view that starts at 28.
            model.set_view_start (options.at - 0.2 * model.visibleSeconds);
            processor->setPlayhead (options.at);
        }
        // Fetched again, so that the counts below belong to the song as it is after the options
        // were applied and not to the one held since the start.
        song = processor->currentSong().first;
        body.add ("beats", song->map->beats->size())
            .add ("bars", song->map->bars->size())
            .flag ("audio", song->hasAudio)
            .flag ("analysed", song->analysed)
            .flag ("fromCache", song->fromCache)
            .string ("mapFile", song->mapPath.filename().string())
            .string ("notice", song->notice);
        // Either export may throw. The first failure ends both, and its message takes the place of
        // the facts gathered so far.
        try
        {
            if (options.exportMap.isNotEmpty())
                velmora::save_beat_map (*song->map, absolutePath (options.exportMap).getFullPathName().toStdString(), false);
            if (options.exportState.isNotEmpty())
            {
                // The state is joined once and written from that copy, so the size reported is the
                // size of what went to the file.
                const auto state = processor->songState()->joined();
                velmora::write_file_atomically (absolutePath (options.exportState).getFullPathName().toStdString(),
                                                state.data(), state.size(), false);
                body.add ("stateBytes", state.size());
            }
        }
        catch (const std::exception& problem)
        {
            std::cerr << "Velmora: " << problem.what() << std::endl;
            // The time is worked out anew, since this function is not given the tick's own figure.
            writeStatus (1, errorBody (problem.what()), (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0);
            ok = false;
        }
    }
    return body.text;
}

// Paints the editor into a picture, writes it and appends its facts to body. On failure it writes
// the error status itself and returns false, leaving body as it was.
bool StandaloneApp::takeSnapshot (std::string& body)
{
    // Refreshed and laid out first, so that the picture shows the state after the script and the
    // options, without waiting for a repaint.
    editor->refresh();
    editor->resized();
    juce::Image picture (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        // The graphics context lives only in this block, so drawing has ended before the picture
        // is encoded.
        juce::Graphics g (picture);
        editor->paintEntireComponent (g, true);
    }
    const auto file = absolutePath (options.snapshot);
    juce::MemoryOutputStream png;
    // Encoded in memory first: if that fails, the target file is not touched at all.
    bool written = juce::PNGImageFormat().writeImageToStream (picture, png);
    // Written through a file beside it, so that a failed write keeps the picture that was there.
    try
    {
        if (written)
            velmora::write_file_atomically (file.getFullPathName().toStdString(), png.getData(), png.getDataSize(), false);
    }
    catch (const std::exception&)
    {
        // A failed write is turned into the same false as a failed encoding, so both are reported
        // in one place below.
        written = false;
    }
    if (! written)
    {
        std::cerr << "Velmora: the picture could not be written to " << file.getFullPathName() << std::endl;
        writeStatus (1, errorBody ("The picture could not be written."), (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0);
        return false;
    }
    // The counts of the paint that made the picture.
    const auto& counts = editor->timeline().paintCounts();
    // A negative count becomes 0; converted directly, -1 would appear as 18446744073709551615.
    const auto count = [] (int n) { return static_cast<std::uint64_t> (std::max (n, 0)); };
    const auto facts = Body()
                           .add ("width", static_cast<std::uint64_t> (picture.getWidth()))
                           .add ("height", static_cast<std::uint64_t> (picture.getHeight()))
                           .add ("markers", count (counts.markers))
                           .add ("markerLines", count (counts.markerLines))
                           .add ("markerStacks", count (counts.markerStacks))
                           .add ("markerNames", count (counts.markerNames))
                           .add ("matches", count (counts.matches))
                           .flag ("range", counts.range)
                           .add ("sections", count (counts.sections))
                           .add ("barLines", count (counts.barLines))
                           .add ("beatLines", count (counts.beatLines))
                           .add ("barNumbers", count (counts.barNumbers))
                           .add ("signatureLabels", count (counts.signatureLabels))
                           .add ("flaggedBars", count (counts.flaggedBars))
                           .add ("laneRows", count (counts.laneRows))
                           .add ("hits", count (counts.hits))
                           .add ("layerMs", velmora::py_fixed (counts.layerMs, 2));
    // The body is a plain string here, so the separator that Body would add has to be put in by
    // hand, and only if something stands before it.
    if (! body.empty())
        body += ", ";
    body += jsonText ("snapshot") + ": {" + facts.text + "}";
    return true;
}

// Ends the run with its one line of JSON. The code becomes the process's exit code: 0 for success,
// 1 for a failed open, export or picture, 3 for the timeout and 4 for failed script lines.
void StandaloneApp::writeStatus (int code, const std::string& body, double seconds)
{
    // Stopped first, so that no later tick can write a second status before the application has
    // quit.
    stopTimer();
    Body line;
    // This item is always first, so the comma put before the body below has something to follow,
    // and the items after it add their own.
    line.flag ("ok", code == 0);
    if (! body.empty())
        line.text += ", " + body;
    // The editor is tested because a status may be written without one.
    line.string ("keyboard", editor != nullptr && editor->keyStateQuery ? "scripted" : "system")
        .add ("seconds", velmora::py_fixed (seconds, 2))
        .string ("app", versionLine());
    // The end of line also flushes the stream, so the status is out before the application is told
    // to quit.
    std::cout << "{" << line.text << "}" << std::endl;
    setApplicationReturnValue (code);
    quit();
}

} // namespace vm_app
