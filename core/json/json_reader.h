#pragma once

// The iterative reader behind Json::parse. It keeps its own stack of open
// containers instead of recursing, so a deeply nested text cannot exhaust the
// call stack, and it never holds more than max_open_containers open at once.

#include "core/json/json.h"
#include "core/json/json_error.h"
#include "core/json/member_sink.h"
#include "core/json/read_budget.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

class JsonReader
{
public:
    /** However high the caller's limit, no more containers than this are ever open. */
    static constexpr std::size_t max_open_containers = 2996;

    /** Objects switch from a linear key search to a hash index at this many pairs. */
    static constexpr std::size_t index_threshold = 16;

    /** budget is charged as the tree is built (see Json::parse); nullptr: no budget. sink, when
        not null, takes the members of the objects it streams. */
    JsonReader (std::string_view text, std::uint64_t limit, ReadBudget* budget = nullptr,
                JsonMemberSink* sink = nullptr) noexcept;

    /** Reads the whole text as one value. @throws JsonError */
    [[nodiscard]] Json parse_value();

    /** The positions of a large object's pairs by key: an open-addressed table of each pair's
        position and the hash of its key, so that no key is copied and no node is made for it
        (an object of half a million names once doubled what reading it cost). */
    struct KeyIndex
    {
        struct Slot
        {
            std::uint32_t hash = 0;
            std::uint32_t position = 0; ///< the pair's position + 1; 0 for an empty slot
        };
        std::vector<Slot> slots;
        std::size_t count = 0;

        /** The slot of key in pairs, or the empty slot where it would go. */
        [[nodiscard]] Slot& find (const Json::Object& pairs, std::string_view key, std::uint32_t hash);
        /** Doubles the table (at least 32 slots), placing every position again. */
        void grow();
    };

    /** One open list or object. */
    struct Frame
    {
        bool is_object = false;
        /** False once opened at or beyond the limit or within a dropped value: members are
            checked, not stored. */
        bool keep = true;
        /** The member being read has a name the object holds already: it is dropped. */
        bool dropping = false;
        /** Its members go to the sink, not into pairs. */
        bool streamed = false;
        [[nodiscard]] bool keeps_member() const noexcept { return keep && ! dropping; }
        Json::Object pairs;
        std::unique_ptr<KeyIndex> index;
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
    /** Keeps the member under frame's pending key, which note_duplicate found new. */
    void insert_pair (Frame& frame, Json member);
    [[nodiscard]] static bool has_pair (Frame& frame, std::string_view key);
    /** Marks the member under frame's pending key as dropped when the object holds the key, or,
        for a streamed object, when the sink does not want it. */
    void note_duplicate (Frame& frame);
    /** Grows a list's or object's storage, charging the budget. */
    template <typename Vector>
    void make_room (Vector& storage);
    /** The top-level member being read, which names a charge's place. */
    [[nodiscard]] const std::string& place() const noexcept;
    /** Charges the budget, naming the top-level member being read. */
    void charge (std::uint64_t bytes);
    /** Holds bytes of the budget for a while (see ReadBudget::hold). */
    void hold (std::uint64_t bytes);
    void release (std::uint64_t bytes) noexcept;
    [[noreturn]] void fail (const char* message, std::size_t pos) const;

    [[nodiscard]] std::size_t skip_whitespace (std::size_t pos) const noexcept;
    /** Reads '"' key '"' ws ':' ws at pos; returns the key and the position of the value. */
    [[nodiscard]] Text parse_member_head (std::size_t pos) const;

    std::string_view text;
    std::uint64_t limit;
    ReadBudget* budget;
    JsonMemberSink* sink;
    std::vector<Frame> stack;
    bool too_deep = false;
};

} // namespace velmora
