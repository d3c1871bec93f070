#pragma once

#include <stdexcept>
#include <string>

namespace velmora
{

/** A refusal of the export: bad options, a map that cannot be written in a format, a file that
    cannot be written. Its text is the whole sentence for the user, without a code or prefix. */
class ExportError : public std::invalid_argument
{
public:
    explicit ExportError (const std::string& sentence) : std::invalid_argument (sentence) {}
};

/** Thrown by a streaming writer that finds the export's cancel flag set before a block. The
    export turns it into its cancelled outcome, which has its own message. */
class ExportCancelled : public std::runtime_error
{
public:
    ExportCancelled() : std::runtime_error ("The export was cancelled.") {}
};

} // namespace velmora
