#pragma once

// What every group of the text command interface shares: the line's words, the reply and the
// ways a row refuses. Internal to app/script.

#include "app/script/ScriptWords.h"

#include "core/editing/command.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vm_app
{

class Processor;

/** One line being carried out. */
struct ScriptCall
{
    Processor& processor;
    const ScriptWords& words;
    std::string& reply;
    std::uint64_t statusMark = 0; ///< the processor's status count before the line

    /** reply becomes text; false. */
    bool refuse (std::string text);
    /** "the line '<line>' is not understood"; false. */
    bool notUnderstood();
    /** A row whose command or operation was refused: the status line when this line set it,
        else "there was nothing to do" (an older refusal is not this line's reason); false. */
    bool refused();
    /** Runs the command as the editor does (markers made in the editor, no merge); a missing
        command or a refusal is refused(). */
    bool run (const std::optional<velmora::Command>& command);
    /** true, or refused() for false: for the rows that call an operation. */
    bool operation (bool done);
    /** A number argument, or none with the not-a-number reply. */
    [[nodiscard]] std::optional<double> number (std::string_view text);
    /** Hands a number argument to store and gives true, or refuses it as not a number. */
    bool withNumber (std::string_view text, const std::function<void (double)>& store);
    /** A whole-number argument read leniently, or none with the not-a-number reply. */
    [[nodiscard]] std::optional<std::int64_t> whole (std::string_view text);
};

/** One row of a group's table: a word and what it does. */
struct ScriptRow
{
    std::string_view word;
    bool (*run) (ScriptCall&);
};

/** Runs the row whose word is word; without one, the not-understood reply. */
bool runScriptRow (ScriptCall& call, std::string_view word, std::span<const ScriptRow> rows);

// The first words: the editing words; the playhead, view and click words; and the groups
// with a table of their own under their second word.
[[nodiscard]] std::span<const ScriptRow> editingWords();
[[nodiscard]] std::span<const ScriptRow> playbackWords();
bool listLine (ScriptCall& call);    ///< "list"
bool autoLine (ScriptCall& call);    ///< "auto"
bool similarLine (ScriptCall& call); ///< "similar"
bool otherLine (ScriptCall& call);   ///< "other"
bool reaperLine (ScriptCall& call);  ///< "reaper"
bool exportLine (ScriptCall& call);  ///< "export"

} // namespace vm_app
