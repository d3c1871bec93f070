#pragma once

// Shared by the libFuzzer targets: the input as text, and the check that turns a broken
// promise into a finding (libFuzzer keeps the input that aborted the run).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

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

/** Whether text holds words; words of letters only count as a whole word (so "stod" is not
    found in "tstodimecd"). */
inline bool holdsWords (std::string_view text, std::string_view words)
{
    const auto isLetter = [] (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const bool letters = std::all_of (words.begin(), words.end(), isLetter);
    const auto isWordChar = [&isLetter] (char c) { return isLetter (c) || (c >= '0' && c <= '9') || c == '_'; };
    for (auto at = text.find (words); at != std::string_view::npos; at = text.find (words, at + 1))
        if (! letters
            || ((at == 0 || ! isWordChar (text[at - 1])) && (at + words.size() == text.size() || ! isWordChar (text[at + words.size()]))))
            return true;
    return false;
}

/** Ends the run as a finding when a reply or an error carries a library's or an internal
    function's words rather than a sentence of ours: the text of an exception passed on as it
    came (std::string's, std::vector's, the number readers', a JSON library's, our own JSON
    value's or codec's). Words that this reply's own input holds are passed over, since replies
    quote what was typed; an earlier input's words are not, so the targets let nothing an input
    typed outlive it, and a finding reproduces from its input alone. */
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
        if (input.find (words) == std::string_view::npos && holdsWords (reply, words))
        {
            std::fprintf (stderr, "velmora fuzz finding: a reply in a library's words (%.*s): %.*s\n",
                          static_cast<int> (words.size()), words.data(), static_cast<int> (reply.size()), reply.data());
            std::abort();
        }
}

} // namespace velmora_fuzz
