#include "core/document/kept_texts.h"

#include "core/document/record_writer.h"
#include "tests/core/document/refusal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using document_test::parse;
using velmora::Json;
using velmora::KeptMembers;

/** A record as the map's are written: its own members, its children, then its kept members. */
struct Record
{
    bool own = true;
    std::vector<Record> children;
    KeptMembers extras;

    Json to_json() const
    {
        Json::Object o;
        if (own)
            velmora::add_member (o, "id", Json (1));
        if (! children.empty())
            velmora::add_member (o, "children", velmora::write_list (children));
        return velmora::append_kept_keys (std::move (o), extras);
    }
};

KeptMembers kept (std::string_view text)
{
    return parse (text).as_object();
}

std::string joined (const velmora::SplicedText& text)
{
    std::string out = text.own.at (0);
    for (std::size_t i = 0; i < text.kept.size(); ++i)
        out += text.kept[i]->text + text.own.at (i + 1);
    return out;
}

std::string spliced (const Record& record, velmora::KeptTexts& texts, std::size_t long_text)
{
    Json value;
    {
        const velmora::KeptMarkers markers (texts);
        value = record.to_json();
    }
    return joined (velmora::write_spliced (value, texts, long_text));
}

Record family()
{
    Record record;
    record.extras = kept (R"({"z": 1, "id": "the record's own wins"})");
    Record child;
    child.extras = kept (R"({"names": {"a": [1, 2.5], "b": null}})");
    Record bare;
    bare.own = false;
    bare.extras = kept (R"({"only": "kept"})");
    Record unkept;
    child.children = { bare, unkept };
    Record shadowed;
    shadowed.extras = kept (R"({"id": 2})");
    // Built by hand, as the reader keeps only the first of a name: the first is written.
    Record repeated;
    repeated.extras = Json::Object { { "x", Json (1) }, { "y", Json (2) }, { "x", Json (3) }, { "id", Json (4) } };
    record.children = { child, shadowed, child, repeated };
    return record;
}

TEST (KeptTexts, TheSplicedTextIsTheCompactTextOfTheRecordWithItsKeptMembers)
{
    // Kept texts written into the own pieces, standing apart, or some of each.
    const auto record = family();
    for (const std::size_t long_text : { std::size_t (0), std::size_t (12), std::size_t (1) << 30 })
    {
        velmora::KeptTexts texts;
        EXPECT_EQ (spliced (record, texts, long_text), record.to_json().dump()) << long_text;
    }
    velmora::KeptTexts texts;
    Json value;
    {
        const velmora::KeptMarkers markers (texts);
        value = record.to_json();
    }
    EXPECT_EQ (velmora::write_spliced (value, texts, 0).kept.size(), 6u) << "the shadowed member stands nowhere";
    EXPECT_EQ (record.to_json().dump().find ("\xff"), std::string::npos) << "markers outside a KeptMarkers";
}

TEST (KeptTexts, EachTextIsMadeOnceWhileItsRecordSharesItsMembers)
{
    auto record = family();
    velmora::KeptTexts texts;
    (void) spliced (record, texts, 0);
    const auto made = texts.made_count();
    EXPECT_EQ (made, 5u) << "the copies of a record, which share its members and keys, share a text";

    // A copy shares the members: an edit elsewhere makes no text again.
    auto edited = record;
    edited.children.push_back (Record {});
    EXPECT_EQ (spliced (edited, texts, 0), edited.to_json().dump());
    EXPECT_EQ (texts.made_count(), made);

    // Equal members read afresh are other members; the texts no write names any longer go.
    edited.extras = kept (R"({"z": 1, "id": "the record's own wins"})");
    EXPECT_EQ (spliced (edited, texts, 0), edited.to_json().dump());
    EXPECT_EQ (texts.made_count(), made + 1);
    (void) spliced (edited, texts, 0);
    EXPECT_EQ (texts.texts().size(), 5u);

    // The same members after other keys of the record's own are another text.
    edited.extras = record.children[0].children[0].extras;
    EXPECT_EQ (spliced (edited, texts, 0), edited.to_json().dump());
    EXPECT_EQ (texts.made_count(), made + 2);
}

} // namespace
