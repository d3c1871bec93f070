/*
 * Writes and reads the block of layout and click settings that follows the song part of a saved
 * state: a twelve-byte header, then JSON text. To find it, the readers step over the song's
 * records by their lengths alone, unpacking nothing. Framing or text that fails gives default
 * settings rather than an error, and a single bad value falls back without losing the others. The
 * layout and the click settings share one JSON object but are read by separate calls, each parsing
 * the text again.
 */
#include "app/state/UiBlock.h"

#include "core/json/json.h"
#include "core/text/utf8.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace vm_app
{

namespace
{

constexpr std::uint32_t uiBlockVersion = 1;
// The song container and the UI block both open with twelve bytes: a four-byte magic, a version
// word, then a record count or a text length.
constexpr std::size_t headerBytes = 12;
// Bounds the walk over the song's records whatever count the header claims.
constexpr std::uint32_t recordsStepped = 16;
constexpr std::uint64_t uiBlockNesting = 65; ///< the nesting limit every reader of ours passes

// Low byte first, whatever the machine's own order: 01 02 00 00 reads as 513. The caller has
// checked that the bytes are there.
std::uint64_t readWord (const std::uint8_t* at, int bytes) noexcept
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t (at[i]) << (8 * i);
    return value;
}

void appendWord (std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
}

/** Whether a UI block of this program's version starts at block, which holds headerBytes. */
bool isUiBlockHeader (const std::uint8_t* block) noexcept
{
    return std::memcmp (block, "VMUI", 4) == 0 && readWord (block + 4, 4) == uiBlockVersion;
}

/** The parsed object of the chunk's UI block, or nothing when the framing or the text fails.
    Read by the program's own strict reader: the text comes from whatever the host stored. */
std::optional<velmora::Json> uiObject (const std::uint8_t* data, std::size_t size)
{
    const auto start = songStateLength (data, size);
    // When the song's framing fails, start equals size, so the difference is 0 and the search ends
    // here.
    if (size - start < headerBytes)
        return std::nullopt;
    const auto* block = data + start;
    if (! isUiBlockHeader (block))
        return std::nullopt;
    const auto length = readWord (block + 8, 4);
    // The header is known to fit by now, so the subtraction cannot wrap. Bytes after the text are
    // allowed.
    if (length > uiBlockTextLimit || length > size - start - headerBytes)
        return std::nullopt;
    const std::string_view text (reinterpret_cast<const char*> (block + headerBytes), static_cast<std::size_t> (length));
    if (! velmora::is_valid_utf8 (text))
        return std::nullopt;
    try
    {
        auto parsed = velmora::Json::parse (text, uiBlockNesting);
        if (parsed.kind() != velmora::Json::Kind::object)
            return std::nullopt;
        return parsed;
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

/** A number of any kind, or nothing for another kind or a missing key. */
std::optional<double> numberOf (const velmora::Json& object, const char* key)
{
    const auto* value = object.find (key);
    if (value == nullptr)
        return std::nullopt;
    switch (value->kind())
    {
        case velmora::Json::Kind::whole:
        case velmora::Json::Kind::big_whole:
        case velmora::Json::Kind::fraction:
        {
            bool lost = false;
            return value->as_number (lost);
        }
        default:
            return std::nullopt;
    }
}

/** A whole number of 1 to limit, else 0; a fraction is tested before it is cut, so 1e12 is no
    size rather than whatever the cut leaves. */
std::int32_t sizeOf (const velmora::Json& object, const char* key, std::int64_t limit)
{
    const auto number = numberOf (object, key);
    // Written as a negated range so that NaN is refused too. With a limit of 4000, 4000.7 passes
    // and is cut to 4000, while 4001 and 0.9 give 0.
    if (! number || ! (*number >= 1.0 && *number < static_cast<double> (limit + 1)))
        return 0;
    return static_cast<std::int32_t> (*number);
}

// Only a JSON boolean counts: a missing key or the number 1 reads as false.
bool flagOf (const velmora::Json& object, const char* key)
{
    const auto* value = object.find (key);
    return value != nullptr && value->kind() == velmora::Json::Kind::boolean && value->as_bool();
}

float levelOf (const velmora::Json& object, const char* key)
{
    const auto level = numberOf (object, key);
    // NaN would pass through clamp unchanged, so it takes the default of 1 as a missing level
    // does. Other values are pulled into range: -0.2 becomes 0 and 2 becomes 1.5.
    if (! level || std::isnan (*level))
        return 1.0f;
    return static_cast<float> (std::clamp (*level, 0.0, 1.5));
}

} // namespace

// Gives the offset just past the song part, or the whole size when the framing cannot be followed.
// Records of 10, 20 and 30 bytes end at 12 + 18 + 28 + 38 = 96.
std::size_t songStateLength (const std::uint8_t* data, std::size_t size) noexcept
{
    if (size < 4)
        return size;
    if (std::memcmp (data, "VLM0", 4) == 0)
        return 4;
    if (size < headerBytes || std::memcmp (data, "VLMR", 4) != 0)
        return size;
    const auto count = readWord (data + 8, 4);
    std::size_t at = headerBytes;
    for (std::uint64_t i = 0; i < count && i < recordsStepped; ++i)
    {
        // The offset never passes size, so neither this subtraction nor the one below can wrap.
        if (size - at < 8)
            return size;
        const auto length = readWord (data + at, 8);
        if (length > size - at - 8)
            return size;
        at += 8 + static_cast<std::size_t> (length);
    }
    return at;
}

std::size_t keptSongPartLength (const std::uint8_t* data, std::size_t size) noexcept
{
    const auto measured = songStateLength (data, size);
    if (measured != size)
        return measured;
    // The walk found no end short of the last byte, so a UI block is sought backwards from there:
    // its stored length must reach exactly to the end. In 100 bytes closing with a 20-byte text,
    // the match comes at length 20 and gives 68.
    for (std::size_t length = 0; length <= uiBlockTextLimit && headerBytes + length <= size; ++length)
    {
        const auto* block = data + size - headerBytes - length;
        if (isUiBlockHeader (block) && readWord (block + 8, 4) == length)
            return size - headerBytes - length;
    }
    return size;
}

std::vector<std::uint8_t> writeUiBlock (const UiLayout& layout, const ClickSettings& click)
{
    auto* object = new juce::DynamicObject();
    // The var takes a counted reference and frees the object at return; the raw pointer is good
    // only while it lives.
    const juce::var holder (object);
    object->setProperty ("sideWidth", layout.sideWidth);
    object->setProperty ("sideCollapsed", layout.sideCollapsed);
    object->setProperty ("laneHeight", layout.laneHeight);
    object->setProperty ("listHeight", layout.listHeight);
    object->setProperty ("hitsHidden", layout.hitsHidden);
    // Without click settings the keys are left out altogether, which readClickBlock recognises by
    // the missing "clickBeats".
    if (click.present)
    {
        object->setProperty ("clickBeats", click.beats);
        object->setProperty ("clickHits", click.hits);
        object->setProperty ("clickBeatLevel", static_cast<double> (click.beatLevel));
        object->setProperty ("clickHitLevel", static_cast<double> (click.hitLevel));
        object->setProperty ("clickMarkers", click.markers);
        object->setProperty ("clickMarkerLevel", static_cast<double> (click.markerLevel));
    }
    // One line of text, with enough decimals that a level such as 0.1f reads back as the same
    // float.
    const auto text = juce::JSON::toString (holder, true, 15).toStdString();

    std::vector<std::uint8_t> out { 'V', 'M', 'U', 'I' };
    appendWord (out, uiBlockVersion);
    appendWord (out, static_cast<std::uint32_t> (text.size()));
    out.insert (out.end(), text.begin(), text.end());
    return out;
}

UiLayout readUiBlock (const std::uint8_t* data, std::size_t size)
{
    const auto object = uiObject (data, size);
    if (! object)
        return {};
    UiLayout layout;
    layout.sideWidth = sizeOf (*object, "sideWidth", 4000);
    layout.sideCollapsed = flagOf (*object, "sideCollapsed");
    layout.laneHeight = sizeOf (*object, "laneHeight", 1000);
    layout.listHeight = sizeOf (*object, "listHeight", 4000);
    layout.hitsHidden = flagOf (*object, "hitsHidden");
    // Set once the block parses as an object, even if none of the layout's keys were in it.
    layout.present = true;
    return layout;
}

ClickSettings readClickBlock (const std::uint8_t* data, std::size_t size)
{
    const auto object = uiObject (data, size);
    // A block that holds only the layout gives defaults with present false, so they can be told
    // from stored settings.
    if (! object || object->find ("clickBeats") == nullptr)
        return {};
    ClickSettings click;
    click.beats = flagOf (*object, "clickBeats");
    click.hits = flagOf (*object, "clickHits");
    click.markers = flagOf (*object, "clickMarkers");
    click.beatLevel = levelOf (*object, "clickBeatLevel");
    click.hitLevel = levelOf (*object, "clickHitLevel");
    click.markerLevel = levelOf (*object, "clickMarkerLevel");
    click.present = true;
    return click;
}

} // namespace vm_app
