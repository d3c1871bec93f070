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
    /** A refusal told as what is wrong and then what to do about it, kept apart for a caller
        that cannot do that and has its own advice. */
    ExportError (const std::string& fact, const std::string& advice)
        : std::invalid_argument (fact + " " + advice), factText (fact) {}

    /** The sentence without its advice; the whole sentence when it has none. */
    [[nodiscard]] std::string fact() const { return factText.empty() ? what() : factText; }

private:
    std::string factText;
};

/** A file that the map holds nothing for (a song without length): no failure of the export. */
class NothingToWrite : public ExportError
{
public:
    using ExportError::ExportError;
};

/** A file that the format cannot hold where the song lies in time: the project offset or the
    timecode start puts it beyond the format's reach. */
class PlacementError : public ExportError
{
public:
    using ExportError::ExportError;
};

/** Thrown by a streaming writer that finds the export's cancel flag set before a block. The
    export turns it into its cancelled outcome, which has its own message. */
class ExportCancelled : public std::runtime_error
{
public:
    ExportCancelled() : std::runtime_error ("The export was cancelled.") {}
};

} // namespace velmora
