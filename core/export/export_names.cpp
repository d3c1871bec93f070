/*
 * Builds the names of export files and the texts that describe them. One table, indexed by the
 * kind's number, supplies suffixes and descriptions, and a kind outside it yields empty text.
 * export_name_start reduces a song path to a usable stem; export_file_names takes the stem and
 * folder from the settings and joins them with the suffix of each chosen kind. Nothing here
 * touches the disk.
 */
#include "core/export/export_names.h"

#include "core/numbers/reference_numbers.h"

#include <array>

namespace velmora
{
namespace
{

// Both views refer to string literals, so the texts handed out stay valid for the whole run.
struct KindText
{
    std::string_view suffix;
    std::string_view description;
};

// The rows must stand in the order of the ExportKind values, because texts_of uses the value as
// the index. Each suffix brings its own leading space and extension.
constexpr std::array<KindText, export_kind_count> kind_texts = { {
    { " markers.csv", "Your markers for REAPER: names, colours, exact times." },
    { " cue list.csv", "Your markers with timecode, for a spreadsheet." },
    { " MagicQ.csv", "For ChamSys MagicQ: Cue Stack > VIEW TC > IMPORT TC TIMINGS > Make Cues." },
    { " bars.csv", "A marker on every bar and a region per section, for REAPER." },
    { " hits.csv", "The hits that stand out, as REAPER markers to place cues by." },
    { " tempo map.mid", "Tempo and time signatures, so the DAW's grid follows the song." },
    { " timecode.wav", "Play this on a spare output into the console's timecode input." },
    { " click.wav", "A click on every beat, accented on each downbeat, to play along." },
} };

// The index is checked while still signed, so a negative value gives null too.
const KindText* texts_of (ExportKind kind) noexcept
{
    const auto index = static_cast<std::int32_t> (kind);
    return index >= 0 && index < export_kind_count ? &kind_texts[static_cast<std::size_t> (index)] : nullptr;
}

bool has_extension_dot (std::string_view name, std::size_t dot) noexcept
{
    // In ".", "..", or a name whose only dot is its first character, nothing is an extension.
    return dot != std::string_view::npos && dot != 0 && name != "." && name != "..";
}

// Does not depend on the locale, and leaves the bytes of multi-byte UTF-8 characters alone.
char ascii_lower (char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
}

/** "label track", ASCII letters folded, with its space made "-" wherever it occurs. */
std::string without_label_track (std::string name)
{
    constexpr std::string_view words = "label track";
    // Adding to i instead of subtracting from the size keeps a name shorter than the words from
    // wrapping round.
    for (std::size_t i = 0; i + words.size() <= name.size(); ++i)
    {
        bool same = true;
        for (std::size_t k = 0; k < words.size() && same; ++k)
            same = ascii_lower (name[i + k]) == words[k];
        // Index 5 of the words is the space. "Label Track 1" becomes "Label-Track 1": the case is
        // kept, and the length does not change under the loop.
        if (same)
            name[i + 5] = '-';
    }
    return name;
}

// Joins as plain text, so a name beginning with "/" does not replace the folder as the path
// operator would. Relies on native() being a std::string, as on POSIX systems.
std::filesystem::path joined (const std::filesystem::path& folder, const std::string& name)
{
    const std::string& text = folder.native();
    if (text.empty())
        return name;
    return text.back() == '/' ? text + name : text + "/" + name;
}

} // namespace

std::string export_name_start (std::string_view song_path)
{
    std::string_view name = song_path;
    // Both kinds of slash count on every platform, so a Windows path is cut correctly anywhere.
    if (const auto slash = name.find_last_of ("\\/"); slash != std::string_view::npos)
        name.remove_prefix (slash + 1);
    // Runs after the folder is gone, so a drive letter's colon in "C:\Music\Song.mp3" cannot cut
    // the name short.
    if (const auto colon = name.find (':'); colon != std::string_view::npos)
        name = name.substr (0, colon);

    constexpr std::string_view map_extension = ".velmora";
    // Taken off before the general extension, so "Song.mp3.velmora" loses both and gives "Song".
    // The match is case-sensitive.
    if (name.ends_with (map_extension) && has_extension_dot (name, name.size() - map_extension.size()))
        name.remove_suffix (map_extension.size());
    if (const auto dot = name.rfind ('.'); has_extension_dot (name, dot))
        name = name.substr (0, dot);

    std::string out;
    for (const char c : name)
    {
        // Without the cast, UTF-8 bytes above 0x7F could be negative where char is signed, and
        // would be refused as control characters.
        const auto byte = static_cast<unsigned char> (c);
        const bool refused = byte < 0x20 || std::string_view ("\"*/:<>?\\|").find (c) != std::string_view::npos;
        out += refused ? '_' : c;
    }
    // A name of "..." ends up empty here and falls back to "song".
    while (! out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out.empty() ? "song" : out;
}

std::vector<std::pair<ExportKind, std::filesystem::path>> export_file_names (const ExportSettings& settings)
{
    std::vector<ExportKind> kinds;
    // Markers give one file in one of three formats; a format that is neither of the two named
    // here means MagicQ.
    if (settings.markers)
        kinds.push_back (settings.markersFormat == markers_format_reaper     ? ExportKind::markers
                         : settings.markersFormat == markers_format_cue_list ? ExportKind::cue_list
                                                                             : ExportKind::magicq);
    // The order of this list, after the marker file, is the order of the result.
    const std::pair<bool, ExportKind> others[] = { { settings.bars, ExportKind::bars },
                                                   { settings.hits, ExportKind::hits },
                                                   { settings.midi, ExportKind::tempo_map },
                                                   { settings.ltc, ExportKind::timecode },
                                                   { settings.click, ExportKind::click } };
    for (const auto& [chosen, kind] : others)
        if (chosen)
            kinds.push_back (kind);

    std::vector<std::pair<ExportKind, std::filesystem::path>> names;
    for (const ExportKind kind : kinds)
    {
        const std::string start = kind == ExportKind::magicq ? without_label_track (settings.nameStart) : settings.nameStart;
        names.emplace_back (kind, joined (settings.folder, start + std::string (export_kind_suffix (kind))));
    }
    return names;
}

std::string_view export_kind_suffix (ExportKind kind)
{
    const KindText* texts = texts_of (kind);
    return texts == nullptr ? std::string_view() : texts->suffix;
}

std::string_view export_kind_description (ExportKind kind)
{
    const KindText* texts = texts_of (kind);
    return texts == nullptr ? std::string_view() : texts->description;
}

std::string khz_text (std::uint32_t rate_hz)
{
    // 48000 needs no decimals, 44100 one and 22050 two.
    const int decimals = rate_hz % 1000 == 0 ? 0 : rate_hz % 100 == 0 ? 1 : 2;
    return py_fixed (static_cast<double> (rate_hz) / 1000.0, decimals) + " kHz";
}

} // namespace velmora
