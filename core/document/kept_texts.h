#pragma once

// The written text of records' kept members, made once for a writer that writes the same map
// again and again (the saved state, after every edit): the members a document brought may be far
// larger than the map and sit in any of its records, and are only carried, never changed.

#include "core/json/kept_members.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora
{

struct SplicedText;
class KeptTexts;
SplicedText write_spliced (const Json& value, KeptTexts& texts, std::size_t long_text);

/** The compact texts of the kept members of the records written under a KeptMarkers of it.
    Each is made once and kept while a record of the next write shares the same members and
    writes the same keys of its own; those no record of a write named are dropped after it. */
class KeptTexts
{
public:
    struct Text
    {
        KeptMembers members;              ///< held, so that their address names them
        std::vector<std::string> ownKeys; ///< the keys the record wrote before them
        std::string text;                 ///< the pairs append_kept_keys would add, ", " between them
        std::size_t length = 0;           ///< of text as made
        bool made = false;                ///< text holds them (write_spliced makes it when it is not)
        /** What the caller made of a long text (its packed form), kept beside it, or null: once
            it has, it may let go of the text itself. Shared, so that what the caller wrote with
            it may hold it without a copy however long the text. */
        std::shared_ptr<const std::vector<std::uint8_t>> packed;
        bool used = false;
    };

    /** The texts named by the last write, and any made since. */
    [[nodiscard]] const std::vector<std::unique_ptr<Text>>& texts() const noexcept { return held; }

    /** How often a text was made from its members: a test sees by it that a write made none. */
    [[nodiscard]] std::uint64_t made_count() const noexcept { return made; }

    /** The index of the text of extras kept after written's own keys, added when missing: the
        marker append_kept_keys writes under a KeptMarkers. */
    std::int64_t mark (const Json::Object& written, const KeptMembers& extras);

private:
    friend class KeptMarkers;
    friend SplicedText write_spliced (const Json& value, KeptTexts& texts, std::size_t long_text);

    struct Key
    {
        const Json::Object* members;
        std::size_t ownKeys;
        bool operator== (const Key&) const noexcept = default;
    };
    struct KeyHash
    {
        std::size_t operator() (const Key& key) const noexcept;
    };

    /** Drops the texts the last write did not name, before a write names its own. */
    void begin_write();

    std::vector<std::unique_ptr<Text>> held;
    std::unordered_map<Key, std::size_t, KeyHash> byKey;
    std::uint64_t made = 0;
};

/** While one is alive, append_kept_keys on its thread writes one marker member in place of a
    record's kept members, naming their text in texts, rather than a copy of them. The value made
    so is for write_spliced only: its markers are not JSON a reader would give back. Making one
    drops the texts the write before it did not name. */
class KeptMarkers
{
public:
    explicit KeptMarkers (KeptTexts& texts);
    ~KeptMarkers();
    KeptMarkers (const KeptMarkers&) = delete;
    KeptMarkers& operator= (const KeptMarkers&) = delete;

    /** The texts of the markers alive on this thread, or null. */
    [[nodiscard]] static KeptTexts* active() noexcept;

    /** The key of a marker member: a byte no UTF-8 text holds, so no member read can be one. */
    static constexpr std::string_view key { "\xff", 1 };

private:
    KeptTexts& texts;
    KeptTexts* outer;
};

/** A compact text in pieces: own[0], kept[0]'s text, own[1], ..., own.back(). Joined, they are
    what Json::dump() gives of the value with every record's kept members in it. */
struct SplicedText
{
    std::vector<std::string> own;            ///< one more piece than kept
    std::vector<KeptTexts::Text*> kept;      ///< each text at least long_text bytes
};

/** Which of a record's kept members it writes after its own keys: not those whose key it wrote
    itself (its own value wins), and of those sharing a key only the first. */
[[nodiscard]] std::vector<bool> kept_pairs_written (const Json::Object& members, std::span<const std::string_view> own_keys);

/** The compact text of value, made under a KeptMarkers of texts, with each marker's kept text
    in its place: written into the own pieces when shorter than long_text bytes, else standing
    apart in kept. Texts not made yet are made here, each once.
    @throws std::domain_error as Json::dump(). */
[[nodiscard]] SplicedText write_spliced (const Json& value, KeptTexts& texts, std::size_t long_text);

} // namespace velmora
