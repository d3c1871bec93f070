/*
 * Copies the processor's current choices into a key-value settings object and has a background job
 * write that object to disk. Setters change their value and then call settingsChanged, or
 * settingsChosen when particular keys have to be marked as chosen first. From there storeSettings
 * fills the object, saveSettingsJob runs the saves on the job's thread, and each outcome comes
 * back to the processor as a continuation calling settingsSaveEnded. That method alone turns
 * outcomes into the notice for the user, using two flags to keep repeated failures quiet. The
 * timecode setters at the end all pass through setTimecode, which decides whether anything has to
 * be stored.
 */
#include "app/processor/Processor.h"

#include "core/export/midi_profile.h"
#include "core/files/files.h"
#include "core/time/frame_rate.h"
#include "core/time/timecode_text.h"

#include <exception>
#include <new>
#include <string>

namespace vm_app
{

namespace
{

// The encoding is named because juce::String's constructor from a plain char pointer accepts ASCII
// only, while names and folders may hold other characters.
juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

// Completes the sentence that settingsSaveEnded begins: "The settings could not be saved: there
// was not enough memory." As a literal it exists without an allocation.
constexpr const char* noMemory = "there was not enough memory.";

/** One save, as one sentence for the user: empty when it went well, else what went wrong to end
    a sentence. Whatever the save throws ends here, as a failed save the user is told of, never
    as an exception leaving the job's thread. A save that another program's lock kept out is
    asked for again, so that it goes through as soon as the lock is free. */
std::string saveOnce (SettingsFile& target, std::string& told)
{
    try
    {
        // When save throws, told keeps the text of an earlier save. That does no harm, because
        // settingsSaveEnded reads told only when failure is empty.
        told = target.save();
        return {};
    }
    catch (const velmora::LockHeldError& problem)
    {
        target.askAgain();
        return std::string (problem.what()) + " Velmora saves them as soon as it lets go.";
    }
    catch (const velmora::FileError& problem)
    {
        return problem.what();
    }
    catch (const std::bad_alloc&)
    {
        return noMemory;
    }
    catch (const std::exception& problem)
    {
        return std::string ("a fault in Velmora stopped it (") + problem.what() + ").";
    }
    catch (...)
    {
        return "a fault in Velmora stopped it.";
    }
}

Processor::Continuation saveEnded (std::string failure, std::string told)
{
    try
    {
        // Moving the strings costs nothing, but storing the lambda as a Continuation may allocate,
        // hence the try around it.
        return [failure = std::move (failure), told = std::move (told)] (Processor& processor) { processor.settingsSaveEnded (failure, told); };
    }
    catch (...)
    {
        // A function without captures needs no memory of its own.
        return [] (Processor& processor) { processor.settingsSaveEnded (noMemory); };
    }
}

/** The settings' one saver: saves while saves are asked for, so that a save carries every
    change made while the one before it ran, and hands how each went to the processor. */
Processor::Continuation saveSettingsJob (SettingsFile& target, const std::shared_ptr<Processor::Link>& link)
{
    std::string failure;
    std::string told;
    bool saved = false;
    // The outcome of one pass is posted at the start of the next, and the last is returned. With
    // three saves, the first two go out through postToOwner and the third is the job's own
    // continuation.
    while (target.nextSave())
    {
        if (saved)
        {
            try
            {
                postToOwner (link, saveEnded (failure, told));
            }
            catch (...)
            {
                // Told by the next one.
            }
        }
        failure = saveOnce (target, told);
        saved = true;
    }
    // An empty failure would count as a save that went well and could clear a notice, so a run
    // without a save must report nothing.
    if (! saved)
        return [] (Processor&) {};
    return saveEnded (std::move (failure), std::move (told));
}

} // namespace

// Needs a settings object. It writes the full set of values whether or not they changed; asking
// for the save is left to settingsChanged.
void Processor::storeSettings()
{
    jassert (settings != nullptr);
    auto& file = *settings;

    file.setValue ("nudgeSeconds", editor.nudgeSeconds);
    file.setValue ("nudgeLargeSeconds", editor.nudgeLargeSeconds);
    file.setValue ("nudgeFineSeconds", editor.nudgeFineSeconds);
    file.setValue ("snapRadiusPixels", editor.snapRadiusPixels);
    file.setValue ("latencyTrimSeconds", editor.latencyTrimSeconds);
    file.setValue ("markerNamePattern", utf8 (editor.markerNamePattern));
    file.setValue ("snapMode", static_cast<int> (editor.snapMode));
    file.setValue ("songVolume", static_cast<double> (player.songVolume()));
    // In a plugin these two travel in the host's state, where getStateInformation puts them, so
    // they are not stored here.
    if (standalone)
    {
        file.setValue ("clickMarkers", player.click_markers.load());
        file.setValue ("clickMarkerLevel", static_cast<double> (player.marker_level.load()));
    }
    file.setValue ("similarMode", velmora::similar_mode_name (similar.mode));
    file.setValue ("similarSensitivity", similar.sensitivity);
    file.setValue ("similarAlternate", similar.alternate);
    file.setValue ("similarCopyMarkers", similar.copy_markers);
    file.setValue ("showPulse", showPulse);
    file.setValue ("detectSections", sectionsOnOpen);
    file.setValue ("findVocals", findVocals);
    file.setValue ("fastAnalysis", fastAnalysis);
    file.setValue ("listShown", listShown);
    file.setValue ("listFloating", listFloating);

    const auto& timecode = markerList.timecode;
    file.setValue ("timecodeRate", utf8 (std::string (velmora::frame_rate_info (timecode.rate).id)));
    file.setValue ("timecodeOffsetSeconds", timecode.offset);
    // The text is formatted at the current rate and so has a meaning only together with
    // timecodeRate.
    file.setValue ("timecodeStart", utf8 (velmora::format_timecode (velmora::start_timecode (timecode), timecode.rate)));
    file.setValue ("timecodeRounding", timecode.rounding == velmora::timecode_rounding_down ? "down" : "nearest");

    const auto& e = exportChoices;
    file.setValue ("exportMarkers", e.markers);
    // Any format that is neither the cue list nor magicq is stored as "reaper", so a new format
    // needs its own branch here.
    file.setValue ("exportMarkersFormat", e.markersFormat == velmora::markers_format_cue_list ? "cue"
                                          : e.markersFormat == velmora::markers_format_magicq ? "magicq"
                                                                                              : "reaper");
    file.setValue ("exportSectionsWithMarkers", e.sectionsWithMarkers);
    file.setValue ("exportBars", e.bars);
    file.setValue ("exportHits", e.hits);
    file.setValue ("exportMidi", e.midi);
    file.setValue ("exportMarkersInMidi", e.markersInMidi);
    file.setValue ("exportMarkerNumbers", e.markerNumbers == velmora::marker_numbers_time ? "time" : "own");
    file.setValue ("exportCueBom", e.bom);
    // Stored as a yes or no: ';' gives true, any other separator false.
    file.setValue ("exportSemicolons", e.separator == ';');
    file.setValue ("exportFolder", utf8 (e.folder.string()));
    file.setValue ("exportMidiProfile", utf8 (velmora::midi_profile_name (e.midiProfile).key));
    file.setValue ("exportLtc", e.ltc);
    file.setValue ("exportLtcPreroll", e.ltcPreroll);
    file.setValue ("exportLtcLevel", e.ltcLevel);
    file.setValue ("exportLtcStereo", e.ltcStereo);
    file.setValue ("exportClick", e.click);
    file.setValue ("exportClickBeat", e.clickBeat);
    file.setValue ("exportClickBar", e.clickBar);
    file.setValue ("exportClickMarkers", e.clickMarkers);
    file.setValue ("exportClickMarker", e.clickMarker);
    file.setValue ("exportClickWithSong", e.clickWithSong);
    file.setValue ("exportClickSong", e.clickSong);
    file.setValue ("exportWavRate", static_cast<int> (e.clickRate));
    file.setValue ("exportWavBits", static_cast<int> (e.clickBits));
    if (standalone)
    {
        file.setValue ("layoutSideWidth", static_cast<int> (layout.sideWidth));
        file.setValue ("layoutSideFolded", layout.sideCollapsed);
        file.setValue ("layoutLaneHeight", static_cast<int> (layout.laneHeight));
        file.setValue ("layoutListHeight", static_cast<int> (layout.listHeight));
        file.setValue ("layoutHitsHidden", layout.hitsHidden);
    }
}

void Processor::settingsChanged()
{
    if (settings != nullptr)
    {
        storeSettings();
        // The file outlives every job: the destructor ends the saver and joins it before it goes.
        SettingsFile* target = settings.get();
        // The order of the conditions matters: askToSave is not reached when the settings are kept
        // for the run, and a job is started only when it answers true. The job captures the raw
        // file pointer and the link, not the processor.
        if (! settings->keptForTheRun() && settings->askToSave()
            && ! tryInBackground ([target, link = link] { return saveSettingsJob (*target, link); }))
        {
            // askToSave was answered as if a saver would follow. None runs after a failed start,
            // so the file has to be told.
            target->saverEnded();
            return; // tryInBackground set the status line and told the listeners
        }
    }
    tellListeners();
}

void Processor::settingChosen (const char* key)
{
    settingsChosen ({ key });
}

void Processor::settingsChosen (std::initializer_list<const char*> keys)
{
    // The keys are marked before settingsChanged, because a saver on another thread may begin as
    // soon as that has asked for one.
    if (settings != nullptr)
        for (const char* key : keys)
            settings->choose (key);
    settingsChanged();
}

// Shows a failure once per run of failures. After fail, fail, success, fail, the first failure
// sets the notice, the second is silent, the success clears it and the last failure is shown
// again.
void Processor::settingsSaveEnded (const std::string& failure, const std::string& told)
{
    if (failure.empty())
    {
        settingsFailureTold = false;
        if (! told.empty())
        {
            // Stays until dismissed: where the user's old file went is worth knowing.
            settingsNotice = juce::String::fromUTF8 (told.c_str());
            settingsNoticeFromSave = false;
            tellListeners();
            return;
        }
        // A success removes only a notice that a failed save put up. One about the user's old file
        // has settingsNoticeFromSave false and stays.
        if (! settingsNoticeFromSave || settingsNotice.isEmpty())
            return;
        settingsNotice = {};
    }
    else
    {
        // Holds even if the reason differs or the user has dismissed the notice; only a successful
        // save makes failures heard again.
        if (settingsFailureTold)
            return;
        settingsFailureTold = true;
        settingsNotice = "The settings could not be saved: " + juce::String::fromUTF8 (failure.c_str());
    }
    settingsNoticeFromSave = ! failure.empty();
    tellListeners();
}

// Leaves settingsFailureTold alone, so dismissing the notice does not make the next failed save
// bring it back.
void Processor::dismissSettingsProblem()
{
    if (settingsNotice.isEmpty())
        return;
    settingsNotice = {};
    tellListeners();
}

void Processor::setListFloating (bool floating)
{
    if (floating == listFloating)
        return;
    listFloating = floating;
    settingsChanged();
}

// With chosen set, unchanged values are still marked as chosen and saved, but the marker list is
// not touched. Without it, unchanged values end the call before any save is asked for.
void Processor::setTimecode (const velmora::TimecodeSettings& timecode, bool chosen)
{
    const auto& current = markerList.timecode;
    const bool same = timecode.rate == current.rate && timecode.offset == current.offset && timecode.rounding == current.rounding;
    if (same && ! chosen)
        return;
    if (! same)
        markerList.set_timecode (timecode);
    // The four keys describe one setting in parts, so they are marked together even if just one
    // part was altered.
    if (chosen)
        settingsChosen ({ "timecodeRate", "timecodeOffsetSeconds", "timecodeStart", "timecodeRounding" });
    else
        settingsChanged();
}

void Processor::setTimecodeRate (int rateIndex, bool chosen)
{
    setTimecode (velmora::change_frame_rate (markerList.timecode, rateIndex), chosen);
}

void Processor::setTimecodeRounding (std::int32_t rounding)
{
    const auto& current = markerList.timecode;
    if (rounding == current.rounding)
        return;
    // The start is taken as text under the old rounding and parsed again under the new one, so the
    // start the user sees is kept while the offset may move. If the text cannot be parsed, only
    // the rounding changes.
    const auto start = velmora::format_timecode (velmora::start_timecode (current), current.rate);
    auto rounded = current;
    rounded.rounding = rounding;
    setTimecode (velmora::parse_start_timecode (rounded, start).value_or (rounded));
}

// Unreadable text returns false and changes nothing. True means the text was understood, even if
// it equals the present start.
bool Processor::setTimecodeStart (const std::string& text, bool chosen)
{
    const auto timecode = velmora::parse_start_timecode (markerList.timecode, text);
    if (! timecode.has_value())
        return false;
    setTimecode (*timecode, chosen);
    return true;
}

} // namespace vm_app
