#pragma once

// The iterative reader behind Json::parse. It keeps its own stack of open
// containers instead of recursing, so a deeply nested text cannot exhaust the
// call stack, and it never holds more than max_open_containers open at once.

#include "core/json/json.h"
#include "core/json/json_error.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora
{

class JsonReader
{
public:
    /** However high the caller's limit, no more containers than this are ever open. */
    static constexpr std::size_t max_open_containers = 2996;

    /** Objects switch from a linear key search to a hash index at this many pairs. */
    static constexpr std::size_t index_threshold = 16;

    /** values_left is spent as values are read (see Json::parse); nullptr: no bound. */
    JsonReader (std::string_view text, std::uint64_t limit, std::uint64_t* values_left = nullptr) noexcept;

    /** Reads the whole text as one value. @throws JsonError */
    [[nodiscard]] Json parse_value();

    /** One open list or object. */
    struct Frame
    {
        bool is_object = false;
        /** False once opened at or beyond the limit: members are checked, not stored. */
        bool keep = true;
        Json::Object pairs;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
        Json::List items;
        std::string key;
    };

private:
    struct Scalar
    {
        Json value;
        std::size_t end = 0;
    };
    struct Text
    {
        std::string bytes;
        std::size_t end = 0;
    };

    [[nodiscard]] Scalar parse_scalar (std::size_t pos) const;
    [[nodiscard]] Scalar parse_number (std::size_t pos) const;
    /** From the byte after the opening quote to the byte after the closing one. */
    [[nodiscard]] Text parse_string (std::size_t pos) const;
    static void insert_pair (Frame& frame, std::string key, Json member);
    [[noreturn]] void fail (const char* message, std::size_t pos) const;

    [[nodiscard]] std::size_t skip_whitespace (std::size_t pos) const noexcept;
    /** Reads '"' key '"' ws ':' ws at pos; returns the key and the position of the value. */
    [[nodiscard]] Text parse_member_head (std::size_t pos) const;

    std::string_view text;
    std::uint64_t limit;
    std::uint64_t* values_left;
    std::vector<Frame> stack;
    bool too_deep = false;
};

} // namespace velmora
