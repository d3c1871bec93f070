// Reading the settings file, which both deliverables do in their start (the plug-in inside
// its host's call to make it). Prints the milliseconds (median of 7) of:
//   - the text read of a whole settings file of ours, and of texts of one long value at a
//     quarter, half and all of the longest text that is read (the cost grows with the length,
//     not with its square);
//   - a plug-in processor's start with each of those files, and with a file of one 100 MB
//     value and one of 5.4 million elements, both refused unread as larger than the bound.
// Aims: the processor's start with any file under 50 ms.
//
//   bench_settings

#include "app/processor/SettingsText.h"
#include "bench/support/timing.h"
#include "tests/support/processor_maker.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{

constexpr int rounds = 7;

const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n";
const std::string tail = "</PROPERTIES>\r\n";

/** A settings text of the given length whose one value of a key of no one's fills it. */
std::string oneLongValue (std::size_t bytes)
{
    const std::string open = head + "  <VALUE name=\"zz\" val=\"";
    const std::string close = "\"/>\r\n" + tail;
    return open + std::string (bytes - open.size() - close.size(), 'x') + close;
}

/** A settings text of count VALUE elements of ours. */
std::string manyElements (std::size_t count)
{
    std::string text = head;
    for (std::size_t i = 0; i < count; ++i)
        text += "  <VALUE name=\"nudgeSeconds\" val=\"0.01\"/>\r\n";
    return text + tail;
}

/** The file a standalone program writes with every key set. */
std::string ourFile()
{
    juce::StringPairArray values;
    const char* keys[] = { "nudgeSeconds", "nudgeLargeSeconds", "nudgeFineSeconds", "snapRadiusPixels", "latencyTrimSeconds",
                           "markerNamePattern", "snapMode", "songVolume", "clickMarkers", "clickMarkerLevel", "similarMode",
                           "similarSensitivity", "similarAlternate", "similarCopyMarkers", "showPulse", "detectSections",
                           "findVocals", "fastAnalysis", "listShown", "listFloating", "timecodeRate", "timecodeOffsetSeconds",
                           "timecodeStart", "timecodeRounding", "exportMarkers", "exportMarkersFormat",
                           "exportSectionsWithMarkers", "exportBars", "exportHits", "exportMidi", "exportMarkersInMidi",
                           "exportMarkerNumbers", "exportCueBom", "exportSemicolons", "exportFolder", "exportMidiProfile",
                           "exportLtc", "exportLtcPreroll", "exportLtcLevel", "exportLtcStereo", "exportClick",
                           "exportClickBeat", "exportClickBar", "exportClickMarkers", "exportClickMarker",
                           "exportClickWithSong", "exportClickSong", "exportWavRate", "exportWavBits", "layoutSideWidth",
                           "layoutSideFolded", "layoutLaneHeight", "layoutListHeight", "layoutHitsHidden" };
    for (const char* key : keys)
        values.set (key, "0.699999988079071");
    values.set ("exportFolder", "/home/someone/Music/Exports/A folder with a long name");
    return vm_app::settingsText (values);
}

double textRead (const std::string& text)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
    {
        const auto start = velmora::bench::Clock::now();
        const auto read = vm_app::readSettingsText (text);
        times.push_back (velmora::bench::ms_since (start));
        if (! read.has_value())
            std::fprintf (stderr, "bench_settings: a text of %zu bytes did not read\n", text.size());
    }
    return velmora::bench::median (times);
}

double processorStart (const std::filesystem::path& path, const std::string& text)
{
    std::ofstream (path, std::ios::binary | std::ios::trunc) << text;
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
    {
        const auto start = velmora::bench::Clock::now();
        const auto processor = velmora::test::make_plugin();
        times.push_back (velmora::bench::ms_since (start));
    }
    return velmora::bench::median (times);
}

} // namespace

int main()
{
    const velmora::test::TempFolder folder ("velmora-bench-settings");
    const auto path = folder.path() / "Velmora.settings";
    ::setenv ("VELMORA_SETTINGS", path.c_str(), 1);
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto own = ourFile();
    const auto bound = vm_app::settingsLargestText;
    const struct
    {
        const char* name;
        std::string text;
    } readable[] = {
        { "our own file", own },
        { "one value, a quarter of the bound", oneLongValue (bound / 4) },
        { "one value, half the bound", oneLongValue (bound / 2) },
        { "one value, the bound", oneLongValue (bound) },
    };
    for (const auto& r : readable)
        std::printf ("settings text read, %s (%zu bytes): %.3f ms\n", r.name, r.text.size(), textRead (r.text));
    for (const auto& r : readable)
        std::printf ("plug-in start, %s: %.3f ms\n", r.name, processorStart (path, r.text));

    const struct
    {
        const char* name;
        std::string text;
    } refused[] = {
        { "one value of 100 MB", oneLongValue (std::size_t { 100 } << 20) },
        { "5.4 million elements", manyElements (5400000) },
    };
    for (const auto& r : refused)
        std::printf ("plug-in start, %s (%zu bytes, refused unread): %.3f ms\n", r.name, r.text.size(), processorStart (path, r.text));
    return 0;
}
