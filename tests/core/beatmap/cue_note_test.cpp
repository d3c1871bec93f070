/*
 * Checks how a cue's note is read from and written into its data value, which may hold anything.
 * cue_note gives text only when data is an object whose "note" is text, and set_note edits that
 * one member.
 */
#include "core/beatmap/cue.h"

#include <gtest/gtest.h>

namespace
{

using velmora::Json;

TEST (CueNote, ReadsOnlyATextNoteOfAnObject)
{
    velmora::Cue cue;
    EXPECT_EQ (velmora::cue_note (cue), "");
    cue.data = Json (Json::Object { { "note", Json (3) } });
    EXPECT_EQ (velmora::cue_note (cue), "");
    cue.data = Json (Json::Object { { "note", Json ("count in") } });
    EXPECT_EQ (velmora::cue_note (cue), "count in");
}

TEST (CueNote, SettingAndClearingKeepsTheOtherData)
{
    velmora::Cue cue;
    cue.data = Json ("free text");
    cue.set_note ("");
    EXPECT_EQ (cue.data, Json ("free text")) << "an empty note on data that is no object changes nothing";

    // Data that is no object gives way to a new object holding the note, so the earlier "free
    // text" is gone afterwards.
    cue.set_note ("lights up");
    EXPECT_EQ (cue.data, Json (Json::Object { { "note", Json ("lights up") } }));

    cue.data.set ("dmx", Json (12));
    cue.set_note ("");
    EXPECT_EQ (cue.data, Json (Json::Object { { "dmx", Json (12) } }));

    cue.data = Json (Json::Object { { "note", Json ("x") } });
    cue.set_note ("");
    EXPECT_EQ (cue.data.kind(), Json::Kind::null) << "an object left empty becomes null";
}

} // namespace
