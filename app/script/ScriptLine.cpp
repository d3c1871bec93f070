/*
 * Splits a line into words, finds the table that has the first word and runs its row; a group's
 * row then looks up the second word in a table of its own. One ScriptCall goes along the whole way
 * with the processor, the words, a reply buffer and the status count from before the row. Rows
 * read arguments and run commands through its helpers, which fill the buffer and give false on
 * failure. The buffer reaches the caller only when the line fails.
 */
#include "app/script/ScriptLine.h"

#include "app/processor/Processor.h"
#include "app/script/ScriptCall.h"

#include "core/editing/refused.h"

#include <algorithm>
#include <array>

namespace vm_app
{

bool ScriptCall::refuse (std::string text)
{
    // A later refusal overwrites an earlier one, so a row should return as soon as a helper has
    // failed.
    reply = std::move (text);
    return false;
}

bool ScriptCall::notUnderstood()
{
    return refuse ("the line '" + words.line + "' is not understood");
}

// The status count tells whose reason it is: with a mark of 7, a count of 8 means the status was
// set during this line, while 7 means its text is older.
bool ScriptCall::refused()
{
    // An older refusal on the status line is not this line's reason.
    if (processor.statusSetCount() != statusMark)
        return Processor::statusReply (processor, reply);
    return refuse ("there was nothing to do");
}

bool ScriptCall::run (const std::optional<velmora::Command>& command)
{
    if (! command.has_value())
        return refused();
    return operation (processor.run (*command, velmora::AddedAt::editor, false));
}

bool ScriptCall::operation (bool done)
{
    return done || refused();
}

std::optional<double> ScriptCall::number (std::string_view text)
{
    double value = 0.0;
    // readNumberWord() is given the reply to fill, so nothing is refused here; whole() has to
    // write its own.
    if (! Processor::readNumberWord (reply, std::string (text), value))
        return std::nullopt;
    return value;
}

bool ScriptCall::withNumber (std::string_view text, const std::function<void (double)>& store)
{
    const auto value = number (text);
    if (value.has_value())
        store (*value);
    return value.has_value();
}

std::optional<std::int64_t> ScriptCall::whole (std::string_view text)
{
    const auto value = readScriptWhole (text);
    if (! value.has_value())
        refuse (notANumber (text));
    return value;
}

bool runScriptRow (ScriptCall& call, std::string_view word, std::span<const ScriptRow> rows)
{
    for (const auto& row : rows)
        if (row.word == word)
            return row.run (call);
    return call.notUnderstood();
}

namespace
{

constexpr ScriptRow groups[] {
    { "list", listLine },     { "auto", autoLine },     { "similar", similarLine },
    { "other", otherLine },   { "reaper", reaperLine }, { "export", exportLine },
};

} // namespace

bool runScriptLine (Processor& processor, const std::string& line, std::string& reply)
{
    // Checked before any row runs, because rows such as "list select" dereference the map without
    // testing it.
    if (processor.editorModel().map == nullptr)
    {
        reply = "no song is open";
        return false;
    }

    const auto words = splitScriptLine (line);
    std::string answer; // reply stays untouched when the line is carried out
    // The call keeps references to words and answer, so both must outlive it. The status count has
    // to be taken now, before a row can set the status.
    ScriptCall call { processor, words, answer, processor.statusSetCount() };

    bool done = false;
    try
    {
        // The first words are spread over three tables; a word none of them has is not understood.
        const std::array<std::span<const ScriptRow>, 3> tables { editingWords(), playbackWords(), groups };
        const auto holds = [&words] (std::span<const ScriptRow> rows)
        {
            return std::any_of (rows.begin(), rows.end(), [&words] (const ScriptRow& row) { return row.word == words.word1; });
        };
        // The first table that has the word wins. When none has it, the last one is searched in
        // vain, just to reach the usual not-understood reply.
        const auto table = std::find_if (tables.begin(), tables.end(), holds);
        done = runScriptRow (call, words.word1, table != tables.end() ? *table : tables.back());
    }
    catch (const std::exception& failure)
    {
        // The rows catch what they expect; anything else still becomes the reply.
        done = call.refuse (failure.what());
    }
    catch (const velmora::Refused& refusal)
    {
        done = call.refuse (refusal.sentence);
    }
    if (! done)
        reply = answer;
    return done;
}

} // namespace vm_app
