#pragma once

// Shared by the libFuzzer targets: the input as text, and the check that turns a broken
// promise into a finding (libFuzzer keeps the input that aborted the run).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace velmora_fuzz
{

inline std::string_view text_of (const std::uint8_t* data, std::size_t size)
{
    return { reinterpret_cast<const char*> (data), size };
}

/** Ends the run as a finding when the promise does not hold; `what` names the promise. */
inline void require (bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf (stderr, "velmora fuzz finding: %s\n", what);
    std::abort();
}

/** Ends the run as a finding when a reply or an error carries a library's or an internal
    function's words rather than a sentence of ours: the text of an exception passed on as it
    came (std::string's, std::vector's, the number readers', a JSON library's, our own JSON
    value's or codec's). Words that the input holds anywhere are passed over, since replies
    quote what was typed, in that line or in an earlier one (a marker's name). */
inline void requireOwnWords (std::string_view reply, std::string_view input)
{
    static constexpr std::string_view internal[] {
        "basic_string", "vector::", "_M_", "__", "std::", "stoi", "stol", "stoul", "stof", "stod", "stold",
        "json.exception", "nlohmann", "juce::", "bad_alloc", "bad_cast", "bad_function_call", "bad_variant_access",
        "bad optional access", "wrong index for variant", "map::at", "array::at", "deque::", "bitset::",
        "filesystem error", "Json: the value", "JsonWriter", "JsonReader", "encode_binary", "gzip_decompress",
        "base64_decode", "logic_error", "out_of_range", "invalid_argument", "length_error", "what()",
    };
    for (const auto& words : internal)
        if (reply.find (words) != std::string_view::npos && input.find (words) == std::string_view::npos)
        {
            std::fprintf (stderr, "velmora fuzz finding: a reply in a library's words (%.*s): %.*s\n",
                          static_cast<int> (words.size()), words.data(), static_cast<int> (reply.size()), reply.data());
            std::abort();
        }
}

} // namespace velmora_fuzz
