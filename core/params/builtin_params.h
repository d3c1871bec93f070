#pragma once

// The eight parameter documents built into the program, as the texts they were embedded as.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace velmora
{

/** One built-in document: the set's name and the bytes of its JSON text. */
struct BuiltinParamsText
{
    std::string_view name;
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;

    /** The document's text. */
    [[nodiscard]] std::string_view text() const noexcept
    {
        return { reinterpret_cast<const char*> (bytes), size };
    }
};

/** The built-in documents in their fixed order: stage-a-1, stage-a-2, stage-ab-1 .. stage-ab-6. */
[[nodiscard]] std::span<const BuiltinParamsText> builtin_params_texts() noexcept;

/** The text of the built-in set of that name (compared whole), or nothing. */
[[nodiscard]] std::optional<std::string_view> builtin_params_text (std::string_view name) noexcept;

} // namespace velmora
