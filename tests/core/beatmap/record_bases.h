#pragma once

// Valid objects of each record, as a document holds them, for tests that break one member.

#include "core/json/json.h"

namespace beatmap_test
{

enum class Record
{
    cue,
    section,
    evidence,
    lanes,
    structure,
    vocals
};

/** A valid object of the record with every member it may hold. */
velmora::Json base_object (Record record);

/** Reads value as the document reader reads the record (cues[0], sections[0], evidence, lanes,
    structure, vocals) and writes the record back as JSON. */
velmora::Json read_and_write (Record record, velmora::Json value);

} // namespace beatmap_test
