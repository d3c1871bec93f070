#include "core/document/kept_texts.h"

#include "core/json/json_writer.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace velmora
{

namespace
{

thread_local KeptTexts* activeTexts = nullptr;

const std::string& key_of (const std::string& key) noexcept
{
    return key;
}

const std::string& key_of (const Json::Object::value_type& pair) noexcept
{
    return pair.first;
}

/** The hash of a record's own keys in order, from its object or from the keys a text keeps. */
template <typename Keys>
std::size_t keys_hash (const Keys& keys) noexcept
{
    std::size_t hash = keys.size();
    for (const auto& key : keys)
        hash = hash * 1099511628211u ^ std::hash<std::string> {}(key_of (key));
    return hash;
}

/** Puts each marker's kept text in its place as JsonWriter writes the value: short ones into the
    own piece being written, long ones apart, between two own pieces. */
class Splicer final : public JsonWriter::MarkerText
{
public:
    Splicer (const std::vector<std::unique_ptr<KeptTexts::Text>>& texts, std::size_t long_text, std::uint64_t& made)
        : MarkerText (KeptMarkers::key), texts (texts), longText (long_text), made (made)
    {
    }

    bool write (std::string& out, const Json& marker, std::string_view separator) override
    {
        if (marker.kind() != Json::Kind::whole || marker.as_int() < 0 || static_cast<std::uint64_t> (marker.as_int()) >= texts.size())
            throw std::domain_error ("a kept member's marker names no text.");
        auto& text = *texts[static_cast<std::size_t> (marker.as_int())];
        make (text);
        if (text.length == 0)
            return false;
        out += separator;
        if (text.length < longText)
        {
            out += text.text;
        }
        else
        {
            pieces.own.push_back (std::move (out));
            out = {};
            pieces.kept.push_back (&text);
        }
        return true;
    }

    /** The own pieces before the last, which the writer is still writing, and the texts between. */
    SplicedText pieces;

private:
    void make (KeptTexts::Text& text)
    {
        if (text.made)
            return;
        const auto& members = text.members.members();
        const std::vector<std::string_view> own (text.ownKeys.begin(), text.ownKeys.end());
        const auto kept = kept_pairs_written (members, own);
        std::string written;
        for (std::size_t i = 0; i < members.size(); ++i)
        {
            if (! kept[i])
                continue;
            if (! written.empty())
                written += ", ";
            JsonWriter::write_member (written, members[i].first, members[i].second, false);
        }
        text.text = std::move (written);
        text.length = text.text.size();
        text.made = true;
        ++made;
    }

    const std::vector<std::unique_ptr<KeptTexts::Text>>& texts;
    std::size_t longText;
    std::uint64_t& made;
};

} // namespace

std::vector<bool> kept_pairs_written (const Json::Object& members, std::span<const std::string_view> own_keys)
{
    // Found by sorting the names' hashes, which walks memory in order: a hash set of a million
    // names, a node or a slot per name, costs a second in the misses of its scattered look-ups.
    std::vector<std::pair<std::size_t, std::size_t>> hashes;
    hashes.reserve (members.size());
    for (std::size_t i = 0; i < members.size(); ++i)
        hashes.emplace_back (std::hash<std::string> {}(members[i].first), i);
    std::sort (hashes.begin(), hashes.end());
    std::vector<bool> written (members.size(), true);
    for (auto run = hashes.begin(); run != hashes.end();)
    {
        const auto end = std::find_if (run, hashes.end(), [&] (const auto& entry) { return entry.first != run->first; });
        // Names of one hash, in document order: each is dropped when an earlier one is equal.
        for (auto later = run + 1; later < end; ++later)
            for (auto earlier = run; earlier < later; ++earlier)
                if (written[earlier->second] && members[earlier->second].first == members[later->second].first)
                {
                    written[later->second] = false;
                    break;
                }
        run = end;
    }
    for (std::size_t i = 0; i < members.size(); ++i)
        if (written[i] && std::find (own_keys.begin(), own_keys.end(), members[i].first) != own_keys.end())
            written[i] = false;
    return written;
}

std::size_t KeptTexts::KeyHash::operator() (const Key& key) const noexcept
{
    return std::hash<const void*> {}(key.members) ^ key.ownKeys;
}

std::int64_t KeptTexts::mark (const Json::Object& written, const KeptMembers& extras)
{
    const Key key { &extras.members(), keys_hash (written) };
    if (const auto found = byKey.find (key); found != byKey.end())
    {
        auto& text = *held[found->second];
        if (std::equal (text.ownKeys.begin(), text.ownKeys.end(), written.begin(), written.end(),
                        [] (const std::string& a, const auto& pair) { return a == pair.first; }))
        {
            text.used = true;
            return static_cast<std::int64_t> (found->second);
        }
    }
    auto text = std::make_unique<Text>();
    text->members = extras;
    text->ownKeys.reserve (written.size());
    for (const auto& pair : written)
        text->ownKeys.push_back (pair.first);
    text->used = true;
    held.push_back (std::move (text));
    byKey[key] = held.size() - 1;
    return static_cast<std::int64_t> (held.size() - 1);
}

void KeptTexts::begin_write()
{
    std::vector<std::unique_ptr<Text>> named;
    for (auto& text : held)
        if (text->used)
        {
            text->used = false;
            named.push_back (std::move (text));
        }
    held = std::move (named);
    byKey.clear();
    for (std::size_t i = 0; i < held.size(); ++i)
        byKey[Key { &held[i]->members.members(), keys_hash (held[i]->ownKeys) }] = i;
}

KeptMarkers::KeptMarkers (KeptTexts& texts_) : texts (texts_), outer (activeTexts)
{
    texts.begin_write();
    activeTexts = &texts;
}

KeptMarkers::~KeptMarkers()
{
    activeTexts = outer;
}

KeptTexts* KeptMarkers::active() noexcept
{
    return activeTexts;
}

SplicedText write_spliced (const Json& value, KeptTexts& texts, std::size_t long_text)
{
    Splicer splicer (texts.held, long_text, texts.made);
    std::string last;
    JsonWriter::write (last, value, false, &splicer);
    splicer.pieces.own.push_back (std::move (last));
    return std::move (splicer.pieces);
}

} // namespace velmora
