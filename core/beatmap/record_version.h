#pragma once

#include "core/document/object_reader.h"

#include <cstdint>
#include <string>

namespace velmora
{

/** Reads "version" of a record whose version 0 stands for "none" (structure, vocals): a whole
    number that must be at least 1, since a document only holds such a record when there is one.
    @throws SchemaError "<path>.version: expected a whole number from 1, found <n>." */
[[nodiscard]] inline std::int64_t read_record_version (ObjectReader& reader)
{
    const std::int64_t version = reader.whole ("version");
    if (version < 1)
        throw SchemaError (reader.key_path ("version") + ": expected a whole number from 1, found "
                           + std::to_string (version) + ".");
    return version;
}

} // namespace velmora
