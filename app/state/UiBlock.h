#pragma once

// The saved state's "VMUI" block, which follows the song part: the editor layout and, in the
// plug-in, the live click choices, as one line of JSON. Pure functions of their input; every
// problem in a chunk makes a part absent and is never reported.

#include "app/processor/UiLayout.h"
#include "app/state/ClickSettings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vm_app
{

/** The longest UI text a chunk may carry, in bytes. */
inline constexpr std::uint32_t uiBlockTextLimit = 4096;

/** How many bytes of the chunk are its song part, where the UI block must begin: 4 for "VLM0",
    the end of the records of a "VLMR" container (at most 16 are stepped over), and the whole
    chunk for anything shorter, unknown or cut short. */
[[nodiscard]] std::size_t songStateLength (const std::uint8_t* data, std::size_t size) noexcept;

/** How much of a chunk that cannot be shown is kept as its song part, to go back to the host
    with a UI block after it: songStateLength, except that a chunk it measures as all song part
    loses a UI block that ends it, so that a round trip through the host keeps its size. */
[[nodiscard]] std::size_t keptSongPartLength (const std::uint8_t* data, std::size_t size) noexcept;

/** The block: "VMUI", version 1, the text's length in bytes, then the JSON text with the five
    layout keys and, when click.present, the six click keys after them. */
[[nodiscard]] std::vector<std::uint8_t> writeUiBlock (const UiLayout& layout, const ClickSettings& click);

/** The layout of the chunk's UI block; present is false when there is none. Sizes out of their
    range read as 0. */
[[nodiscard]] UiLayout readUiBlock (const std::uint8_t* data, std::size_t size);

/** The click settings of the chunk's UI block; present only when its object has "clickBeats".
    Levels missing or not finite read as 1, others are clamped to 0 to 1.5. */
[[nodiscard]] ClickSettings readClickBlock (const std::uint8_t* data, std::size_t size);

} // namespace vm_app
