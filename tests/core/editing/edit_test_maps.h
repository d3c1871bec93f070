#pragma once

// The small song the apply and history tests edit: the marker tests' song (a pickup, eight
// bars of 4/4 from 1 s, four of 3/4 from 17 s, 23 s long, the user's sections Verse at 1 s
// and Chorus at 9 s, a kick at 2 s and a snare fill from 7 s) with three markers: Intro at
// 2 s, one without a name at 5 s and a suggested Drop at 12 s. Positions are the grid's.

#include "core/beatmap/beat_map.h"
#include "core/decoder/map_renumbering.h"
#include "tests/core/markers/marker_test_maps.h"

namespace edit_test
{

inline velmora::BeatMap song()
{
    velmora::BeatMap map = marker_test::song_map();
    map.cues = { marker_test::cue (1, 2.0, "Intro"), marker_test::cue (2, 5.0, ""), marker_test::cue (3, 12.0, "Drop") };
    map.cues[2].src = "suggested";
    map.cues[2].suggestion = "section";
    map.nextIds.cues = 4;
    map.nextIds.sections = 3;
    map.doc.revisionId = "on-disk";
    velmora::refresh_positions (map);
    return map;
}

/** The song with both sections detected, not the user's, and a structure to detect them from. */
inline velmora::BeatMap detected_song()
{
    velmora::BeatMap map = song();
    for (auto& section : map.sections)
        section.src = "engine";
    return map;
}

/** A structure of two detected sections, Intro at 0.5 s and Outro at 15 s. */
inline velmora::Structure two_part_structure()
{
    velmora::Structure structure;
    structure.version = 1;
    velmora::DetectedSection intro;
    intro.t = 0.5;
    intro.name = "Intro";
    intro.cluster = "A";
    velmora::DetectedSection outro = intro;
    outro.t = 15.0;
    outro.name = "Outro";
    outro.cluster = "B";
    structure.sections = { intro, outro };
    return structure;
}

} // namespace edit_test
