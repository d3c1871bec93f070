/*
 * Builds the texts of the shortcuts card, with the nudge sizes in force at the call written into
 * the arrow key row. The rows are plain strings: editing one changes what the card says and not
 * what a key does, so the two have to be kept in step by hand. KeysBox copies the texts when it is
 * made, so changed nudge sizes show only in a card built from new rows.
 */
#include "app/boxes/ShortcutRows.h"

#include "core/numbers/reference_numbers.h"

#include <cmath>

namespace vm_app
{

std::string millisecondsText (double seconds)
{
    const double ms = seconds * 1000.0;
    const double whole = std::round (ms);
    // Multiplying by 1000 can leave a whole value a hair off in binary, so an exact comparison
    // would now and then give it decimals. The tolerance is in milliseconds and far below the two
    // decimals shown: 10.004 is off by 0.004 and still takes the second form.
    if (std::abs (ms - whole) <= 1.0e-6)
        return velmora::py_fixed (whole, 0);
    return velmora::py_fixed (ms, 2);
}

std::vector<ShortcutRow> makeShortcutRows (const NudgeSizes& nudge)
{
    // With sizes of 0.01, 0.1 and 0.001 s this reads 10 ms, Shift 100 ms, Ctrl 1 ms. The text is
    // built before the list because it is the one description that depends on the argument.
    const auto arrows = "Move the selected markers by " + millisecondsText (nudge.normal) + " ms (Shift: "
                        + millisecondsText (nudge.large) + " ms, Ctrl: " + millisecondsText (nudge.fine)
                        + " ms). With no marker selected: the previous, the next bar";
    // The order here is the order on the card, and each entry is keys first, then description, as
    // KeysBox unpacks them by position. Keys are drawn on one line in a column 144 px wide and cut
    // short with an ellipsis beyond it, whereas a description may wrap. Each added row makes the
    // card at least 18 px taller, or 16 when it is tightened, which counts in a small window.
    return {
        { "Space, Home, Shift+F", "Play and pause; back to the start. Shift+F: Show mode, for running the show "
                                  "(Esc: back; F11 in it: full screen)" },
        { "M, Alt+M", "A marker at the playhead (Alt+M: without snapping), where it is heard while playing; the "
                      "arrow keys still step by bars" },
        { "T", "The marker tool on or off: while it is on, a click in the timeline adds a marker there" },
        { "Double click", "In the marker row: a marker there. On a marker or a section: its name, to change it" },
        { "Drag", "A marker: move it, and the other selected markers with it. In the marker row beside the markers: "
                  "a rubber band that selects. The edge of a section: move where it starts" },
        { "Click", "A marker: select it (Ctrl: add or remove it; Shift: all up to it). A flag that says +2 holds "
                   "three markers at one place: click it again for the next one. A section: select it" },
        { "Right click", "In the section band: rename the section, colour it, split it at the playhead, merge it "
                         "with the next, delete it or loop it; or start a new section there" },
        { "Left, Right", arrows },
        { "Tab, Shift+Tab", "The next, the previous marker; right after M: the marker M added. The playhead goes "
                            "there" },
        { "F2", "Change the name of the selected marker, or of the selected section" },
        { "Delete, Backspace", "Delete the selected markers (in the marker list: the rows it shows selected; also "
                               "its right click)" },
        { "Colour button", "The colour of the selected markers, or of the selected section" },
        { "Ctrl+A", "Select every marker in view, or in the selected section" },
        { "Ctrl+Z, Ctrl+Y", "Undo, redo (Ctrl+Shift+Z is redo as well). An arrow key that is held down is one "
                            "step" },
        { "N", "The next snap mode: off, beats, beats + subdivisions, hits, beats + hits" },
        { "Alt (held)", "No snapping while it is held: put or move a marker freely" },
        { "S", "A section starts at the playhead (inside a section: it is split there)" },
        { "L", "Loop on or off: the selected section, or from the first to the last selected marker" },
        { "Escape", "Clear the marker selection, then the selected section, then the time selection" },
        { "Ctrl+L", "The marker list. Click a row to go there; double click a name, a time or a note to change "
                    "it" },
        { "Up, Down", "In the marker list: the row above, below (Shift: the selection grows). Ctrl+A there: every "
                      "row it shows" },
        { "Shift+Return", "A time typed into the marker list: to the snap target nearest to it, not the exact "
                          "time" },
        { "Ctrl+M", "Automatic markers from hits, bars or sections, shown first. Ctrl+Shift+M: Suggest cues, "
                    "markers for a cue list" },
        { "Ctrl+E", "Export: the markers for REAPER or as a plain cue list, bars, hits, the tempo map" },
        { "Shift+drag, I, O, Ctrl+F", "A time selection: Shift+drag over the waveform, or I and O at the "
                                      "playhead. Ctrl+F: find every place like it" },
        { "Ctrl+Shift+D, H", "Double, halve the tempo of the time selection, else of the song (also a right click "
                             "in the timeline, or a click on the tempo display in the top bar)" },
        { "[, ], \\", "Play slower, faster by 10 % (1 to 200 %, pitch preserved), back to 100 %" },
        { "Ctrl+S", "Save the beat map beside the song (Ctrl+Shift+S: under another name). In a DAW, the DAW "
                    "saves" },
        { "Ctrl+B, Ctrl+Shift+B", "Hide the side panel and show it again; every pane back to its first size (a "
                                  "divider: drag it, double click it)" },
        { "F1", "This card" },
    };
}

} // namespace vm_app
