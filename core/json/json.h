#pragma once

// The system's own JSON value. Unlike an ordinary JSON tree it keeps whole numbers
// and numbers with a fraction apart (2 and 2.0 survive a round trip), holds whole
// numbers beyond 64 bits as their digits, and keeps object members in order.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora
{

class JsonMemberSink;
class JsonReader;
class ReadBudget;

class Json
{
public:
    /** The kind of a value; the order is fixed (equality compares kinds first). */
    enum class Kind : int
    {
        null = 0,
        boolean = 1,
        whole = 2,
        big_whole = 3,
        fraction = 4,
        text = 5,
        list = 6,
        object = 7
    };

    using List = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;

    //==============================================================================
    Json() noexcept = default;
    Json (bool b) noexcept : value (b) {}
    Json (int i) noexcept : value (static_cast<std::int64_t> (i)) {}
    Json (std::int64_t i) noexcept : value (i) {}
    /** Always a fraction, also for integral values: Json (2.0) is written "2.0". */
    Json (double d) noexcept : value (d) {}
    Json (const char* s) : value (std::string (s)) {}
    Json (std::string s) noexcept : value (std::move (s)) {}
    Json (List l) noexcept : value (std::move (l)) {}
    Json (Object o) noexcept : value (std::move (o)) {}

    [[nodiscard]] static Json list() { return Json (List {}); }
    [[nodiscard]] static Json object() { return Json (Object {}); }

    [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind> (value.index()); }

    //==============================================================================
    // Typed access: each throws std::logic_error "Json: the value is not <phrase>."
    // for any other kind.

    [[nodiscard]] bool as_bool() const;
    /** Only a whole; a big whole or a fraction (even 3.0) is refused. */
    [[nodiscard]] std::int64_t as_int() const;
    /** Only a fraction; a whole is refused. */
    [[nodiscard]] double as_double() const;
    [[nodiscard]] const std::string& as_text() const;
    [[nodiscard]] std::string& as_text();
    /** The digits of a big whole, '-' included. */
    [[nodiscard]] const std::string& as_big_integer() const;
    [[nodiscard]] const List& as_list() const;
    [[nodiscard]] List& as_list();
    [[nodiscard]] const Object& as_object() const;
    [[nodiscard]] Object& as_object();

    /** Any number kind as a double; lost is set only when a big whole lies beyond the
        double range (the result is then an infinity). Other kinds: std::logic_error. */
    [[nodiscard]] double as_number (bool& lost) const;

    //==============================================================================
    // Objects. Keys compare as bytes; the first pair with the key counts.

    /** The member's value, or null when this is no object or has no such key. Never throws. */
    [[nodiscard]] const Json* find (std::string_view key) const noexcept;
    [[nodiscard]] Json* find (std::string_view key) noexcept;

    /** Replaces the member in place, or appends it. Not an object: std::logic_error. */
    void set (std::string key, Json member);

    /** Removes the member, keeping the order of the rest; false when no pair had the key.
        Not an object: std::logic_error. */
    bool erase (std::string_view key);

    //==============================================================================
    /** 0 for scalars; 1 + the deepest member for lists and objects (empty ones are 1). */
    [[nodiscard]] std::uint64_t depth() const noexcept;

    /** Kinds equal and payloads equal; fractions by IEEE comparison, objects in order. */
    friend bool operator== (const Json&, const Json&) = default;

    /** Reads a JSON text (RFC 8259 only). Every caller passes the nesting limit 65.
        @throws JsonError */
    [[nodiscard]] static Json parse (std::string_view text, std::uint64_t limit);

    /** As parse, charging budget as the tree is built with what each value and member name
        takes from the heap: the slot of a list's or object's storage as it grows (a whole
        number, a flag or null costs nothing more; while the storage moves to a block twice
        as large both are charged, and the old one given back once freed), the heap of every
        text, name and large number, and the index of a large object while it is read. The
        budget so bounds the tree at its peak. The charge that would pass
        the budget is refused at once, so a text of a million tiny values or names costs no more
        than the budget allows; what was charged stays charged, for a caller that reads several
        texts against one budget.
        @throws ReadBudgetError (its place: the top-level member being read) and as parse. */
    [[nodiscard]] static Json parse (std::string_view text, std::uint64_t limit, ReadBudget& budget);

    /** As parse with a budget, handing the members of each object that sink streams to it one
        at a time instead of keeping them (see JsonMemberSink); each member's tree is charged
        as it is built, as in a whole tree.
        @throws as parse, and whatever sink throws. */
    [[nodiscard]] static Json parse (std::string_view text, std::uint64_t limit, ReadBudget& budget, JsonMemberSink& sink);

    /** Compact, UTF-8 kept. @throws std::domain_error for NaN/infinity or a lone surrogate. */
    [[nodiscard]] std::string dump() const;
    /** Compact with every non-ASCII character escaped, lone surrogates included.
        @throws std::domain_error for NaN/infinity, and for a lone high surrogate followed by a
        lone low one, whose escapes would read back as the pair's one character. */
    [[nodiscard]] std::string dump_ascii() const;
    /** Indented, short containers on one line, no final line feed.
        @throws std::domain_error as dump(). */
    [[nodiscard]] std::string dump_pretty() const;

private:
    friend class JsonReader;

    struct BigWhole
    {
        std::string digits;
        friend bool operator== (const BigWhole&, const BigWhole&) = default;
    };

    explicit Json (BigWhole b) noexcept : value (std::move (b)) {}

    [[noreturn]] static void wrong_kind (const char* phrase);

    std::variant<std::monostate, bool, std::int64_t, BigWhole, double, std::string, List, Object> value;
};

} // namespace velmora
