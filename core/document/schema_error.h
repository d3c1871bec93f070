#pragma once

#include <stdexcept>
#include <string>

namespace velmora
{

/** The refusal of a beat-map document: one complete sentence, shown to the user unchanged.
    Every refusal of the record readers and of the migration is one of these; so are the
    writers' refusals of a record that its reader would not take back. A failure to read the
    file itself is a FileError instead. */
class SchemaError : public std::invalid_argument
{
public:
    explicit SchemaError (const std::string& sentence);
};

} // namespace velmora
