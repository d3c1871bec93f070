#include "app/processor/Processor.h"

#include "core/export/export_names.h"
#include "core/export/midi_profile.h"
#include "core/numbers/reference_numbers.h"
#include "core/platform/environment.h"
#include "core/song/loaded_song.h"
#include "core/text/utf8.h"
#include "core/time/frame_rate.h"
#include "core/time/timecode_text.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace vm_app
{

namespace
{

constexpr int longestNamePattern = 200; ///< code points

/** The key's value as UTF-8; fallback when the key is missing. */
std::string text (const juce::PropertySet& file, const char* key, const char* fallback)
{
    return file.getValue (key, fallback).toStdString();
}

/** A number key inside [low, high], else fallback (also for a missing value or one that is not
    a finite number). Read as the text commands read numbers: JUCE's reader wraps a long
    exponent round ("1e2147483648" reads as 0). */
double numberIn (const juce::PropertySet& file, const char* key, double fallback, double low, double high)
{
    if (! file.containsKey (key))
        return fallback;
    const auto parsed = velmora::parse_double (text (file, key, ""));
    const double value = parsed.value;
    return parsed.ok && std::isfinite (value) && value >= low && value <= high ? value : fallback;
}

/** An integer key, else fallback (also for a missing value or one past the range of int). */
std::int32_t integer (const juce::PropertySet& file, const char* key, std::int32_t fallback)
{
    const auto value = text (file, key, "");
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars (value.data(), value.data() + value.size(), number);
    return error == std::errc() && end == value.data() + value.size() ? number : fallback;
}

/** A size key inside [1, high], else 0 (not set). */
std::int32_t sizeIn (const juce::PropertySet& file, const char* key, std::int32_t high)
{
    const auto value = integer (file, key, 0);
    return value >= 1 && value <= high ? value : 0;
}

bool flag (const juce::PropertySet& file, const char* key, bool fallback)
{
    const auto value = text (file, key, "");
    return value == "1" ? true : value == "0" ? false : fallback;
}

/** A pattern that names no marker the editor accepts would make every added marker fail. */
bool usableNamePattern (const juce::String& pattern)
{
    if (! juce::CharPointer_UTF8::isValidString (pattern.toRawUTF8(), std::numeric_limits<int>::max()))
        return false;
    if (pattern.length() > longestNamePattern)
        return false;
    for (auto c : pattern)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

} // namespace

std::optional<std::string> envText (const char* name, bool* unreadable)
{
    try
    {
        return velmora::get_env (name);
    }
    catch (const std::system_error&)
    {
        // Not UTF-8: no path of ours can be built from it, so it counts as unset.
        if (unreadable != nullptr)
            *unreadable = true;
        return std::nullopt;
    }
}

std::filesystem::path envPath (const char* name, bool* unreadable)
{
    const auto value = envText (name, unreadable);
    return value.has_value() ? std::filesystem::path (*value) : std::filesystem::path();
}

std::filesystem::path homeFolder (bool* unknown)
{
    if (auto home = envPath ("HOME", unknown); ! home.empty())
        return home;
    // Without HOME the home folder is the one the password database gives this user; without
    // that too there is none, rather than the folder the program happened to start in.
    const long suggested = ::sysconf (_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer (suggested > 0 ? static_cast<std::size_t> (suggested) : 16384);
    for (;;)
    {
        passwd entry {};
        passwd* found = nullptr;
        const int error = ::getpwuid_r (::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (std::size_t (1) << 20))
        {
            buffer.resize (buffer.size() * 2);
            continue;
        }
        if (error == 0 && found != nullptr && found->pw_dir != nullptr)
        {
            const std::string_view dir (found->pw_dir);
            if (velmora::is_valid_utf8 (dir) && std::filesystem::path (dir).is_absolute())
                return std::filesystem::path (dir);
        }
        break;
    }
    if (unknown != nullptr)
        *unknown = true;
    return {};
}

std::filesystem::path xdgFolder (const char* variable, const char* fallback, bool* unknown)
{
    const auto value = envPath (variable, unknown);
    if (value.is_absolute())
        return value;
    return homeFolder (unknown) / fallback;
}

std::optional<std::filesystem::path> settingsPath()
{
    // A variable that is not UTF-8, or no home folder at all, leaves the file's place unknown:
    // the settings are off for this run rather than read from, or written to, some other file.
    bool unknown = false;
    const auto value = envText ("VELMORA_SETTINGS", &unknown);
    if (value == "off" || unknown)
        return std::nullopt;
    if (value.has_value())
        return std::filesystem::path (*value);
    // JUCE's default file ignores XDG_CONFIG_HOME, so the folder is found here.
    auto path = xdgFolder ("XDG_CONFIG_HOME", ".config", &unknown) / "Velmora" / "Velmora.settings";
    if (unknown)
        return std::nullopt;
    return path;
}

void Processor::loadSettings()
{
    const auto path = settingsPath();
    if (! path.has_value())
        return;

    settings = std::make_unique<SettingsFile> (*path);
    settingsNotice = juce::String::fromUTF8 (settings->problem().c_str());
    const auto& file = settings->values();

    editor.nudgeSeconds = numberIn (file, "nudgeSeconds", 0.01, 0.0001, 10.0);
    editor.nudgeLargeSeconds = numberIn (file, "nudgeLargeSeconds", 0.1, 0.0001, 60.0);
    editor.nudgeFineSeconds = numberIn (file, "nudgeFineSeconds", 0.001, 0.0001, 1.0);
    editor.snapRadiusPixels = numberIn (file, "snapRadiusPixels", 10.0, 1.0, 100.0);
    editor.latencyTrimSeconds = numberIn (file, "latencyTrimSeconds", 0.0, -1.0, 1.0);
    const auto pattern = file.getValue ("markerNamePattern", "M{n}");
    editor.markerNamePattern = usableNamePattern (pattern) ? pattern.toStdString() : "M{n}";
    const auto snapMode = integer (file, "snapMode", 0);
    if (snapMode >= 0 && snapMode <= 4)
        editor.set_snap_mode (snapMode);

    if (standalone)
    {
        player.click_markers = flag (file, "clickMarkers", false);
        player.marker_level = static_cast<float> (numberIn (file, "clickMarkerLevel", 1.0, 0.0, 1.5));
    }
    player.setSongVolume (static_cast<float> (numberIn (file, "songVolume", static_cast<double> (0.7f), 0.0, 1.0)));

    similar.mode = text (file, "similarMode", "rhythm") == "sound" ? velmora::SimilarMode::sound : velmora::SimilarMode::rhythm;
    similar.sensitivity = numberIn (file, "similarSensitivity", 0.5, 0.0, 1.0);
    similar.alternate = flag (file, "similarAlternate", false);
    similar.copy_markers = flag (file, "similarCopyMarkers", true);

    showPulse = flag (file, "showPulse", true);
    sectionsOnOpen = flag (file, "detectSections", true);
    findVocals = flag (file, "findVocals", true);
    fastAnalysis = flag (file, "fastAnalysis", false);
    listShown = flag (file, "listShown", false);
    listFloating = flag (file, "listFloating", false);

    velmora::TimecodeSettings timecode;
    timecode.rate = velmora::parse_frame_rate (text (file, "timecodeRate", "30")).value_or (4);
    timecode.offset = numberIn (file, "timecodeOffsetSeconds", 0.0, -360000.0, 360000.0);
    timecode.rounding = text (file, "timecodeRounding", "nearest") == "down" ? velmora::timecode_rounding_down
                                                                              : velmora::timecode_rounding_nearest;
    if (const auto start = velmora::parse_start_timecode (timecode, text (file, "timecodeStart", "")))
        timecode = *start;
    markerList.set_timecode (timecode);

    auto& e = exportChoices;
    e.markers = flag (file, "exportMarkers", true);
    const auto format = text (file, "exportMarkersFormat", "reaper");
    e.markersFormat = format == "cue"      ? velmora::markers_format_cue_list
                      : format == "magicq" ? velmora::markers_format_magicq
                                           : velmora::markers_format_reaper;
    e.sectionsWithMarkers = flag (file, "exportSectionsWithMarkers", false);
    e.bars = flag (file, "exportBars", false);
    e.hits = flag (file, "exportHits", false);
    e.midi = flag (file, "exportMidi", false);
    e.markersInMidi = flag (file, "exportMarkersInMidi", true);
    e.markerNumbers = text (file, "exportMarkerNumbers", "own") == "time" ? velmora::marker_numbers_time
                                                                          : velmora::marker_numbers_own;
    e.bom = flag (file, "exportCueBom", true);
    e.separator = flag (file, "exportSemicolons", false) ? ';' : ',';
    e.folder = std::filesystem::path (text (file, "exportFolder", ""));
    if (const auto profile = velmora::parse_midi_profile (text (file, "exportMidiProfile", "reaper")))
        e.midiProfile = *profile;
    e.ltc = flag (file, "exportLtc", false);
    e.ltcPreroll = numberIn (file, "exportLtcPreroll", 0.0, 0.0, 600.0);
    e.ltcLevel = numberIn (file, "exportLtcLevel", -18.0, -60.0, 0.0);
    e.ltcStereo = flag (file, "exportLtcStereo", false);
    e.click = flag (file, "exportClick", false);
    e.clickBeat = numberIn (file, "exportClickBeat", e.clickBeat, 0.0, 1.0);
    e.clickBar = numberIn (file, "exportClickBar", e.clickBar, 0.0, 1.0);
    e.clickMarkers = flag (file, "exportClickMarkers", true);
    e.clickMarker = numberIn (file, "exportClickMarker", e.clickMarker, 0.0, 1.0);
    e.clickWithSong = flag (file, "exportClickWithSong", false);
    e.clickSong = numberIn (file, "exportClickSong", e.clickSong, 0.0, 1.0);
    const std::uint32_t rate = integer (file, "exportWavRate", 48000) == 44100 ? 44100u : 48000u;
    const std::uint16_t bits = integer (file, "exportWavBits", 16) == 24 ? 24 : 16;
    e.ltcRate = e.clickRate = rate;
    e.ltcBits = e.clickBits = bits;

    // The plug-in's layout travels in the host's saved state instead.
    if (standalone)
    {
        layout.sideWidth = sizeIn (file, "layoutSideWidth", 4000);
        layout.sideCollapsed = flag (file, "layoutSideFolded", false);
        layout.laneHeight = sizeIn (file, "layoutLaneHeight", 1000);
        layout.listHeight = sizeIn (file, "layoutListHeight", 4000);
        layout.hitsHidden = flag (file, "layoutHitsHidden", false);
        const std::scoped_lock lock (layoutLock);
        stateLayout = layout;
    }

    // What the settings are now, in the form a save writes them, is what this program
    // changes from: a save writes a key only once it differs from this.
    storeSettings();
    settings->markUnchanged();
}

UiLayout Processor::layoutForState() const
{
    const std::scoped_lock lock (layoutLock);
    return stateLayout;
}

bool Processor::storeLayout (const UiLayout& changed)
{
    if (changed == layout)
        return false;
    layout = changed;
    layout.present = false;
    ++layoutChanges;
    const std::scoped_lock lock (layoutLock);
    stateLayout = layout;
    return true;
}

velmora::ExportSettings Processor::exportSettings() const
{
    auto settings = exportChoices;
    settings.hitSensitivity = editor.hitSensitivity;
    settings.timecode = markerList.timecode;

    const auto current = currentSong().first;
    if (current == nullptr)
        return settings;
    std::filesystem::path songPath;
    for (const auto& candidate : { current->audioPath, current->wantedAudioPath, current->mapPath })
        if (songPath.empty())
            songPath = candidate;
    if (songPath.empty() && current->map != nullptr)
        songPath = std::filesystem::path (current->map->source.path);
    settings.nameStart = velmora::export_name_start (songPath.string());
    if (settings.folder.empty())
        settings.folder = songPath.parent_path();
    return settings;
}

} // namespace vm_app
