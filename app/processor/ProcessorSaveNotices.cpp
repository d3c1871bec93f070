#include "app/processor/Processor.h"

#include "core/numbers/reference_numbers.h"

#include <cmath>
#include <string_view>

namespace vm_app
{

void Processor::runWhenSaved()
{
    saveQueue.awaited = false;
    if (afterSave != nullptr)
        std::exchange (afterSave, nullptr) (false);
}

void Processor::whenSaved (std::function<void (bool)> action)
{
    afterSave = std::move (action);
    saveQueue.awaited = true;
}

void Processor::dismissSaveProblem (bool keepWaiting)
{
    const bool shown = saveProblemShown || saveProblemText.isNotEmpty();
    const bool waits = ! keepWaiting && saveQueue.awaited;
    if (! shown && ! waits)
        return;
    saveProblemShown = false;
    saveProblemText = {};
    otherVersionQuestion = false;
    if (! keepWaiting && saveQueue.take_changed() && afterSave != nullptr)
        std::exchange (afterSave, nullptr) (false);
    tellListeners();
}

void Processor::dismissOpenError()
{
    if (progress.error.empty())
        return;
    progress.error.clear();
    tellListeners();
}

void Processor::dismissResult()
{
    if (result.isEmpty())
        return;
    result = {};
    tellListeners();
}

void Processor::dismissStatus()
{
    if (status.isEmpty())
        return;
    status = {};
    tellListeners();
}

bool Processor::statusReply (const Processor& processor, std::string& reply)
{
    reply = processor.status.isEmpty() ? std::string ("there was nothing to do") : processor.status.toStdString();
    return false;
}

bool Processor::readNumberWord (std::string& reply, const std::string& word, double& number)
{
    // Only the characters are tested; the longest leading number then gives the value. One
    // leading '+' is taken as a sign (from_chars takes none), and a second sign after it reads
    // as no number at all.
    const bool numberCharacters = ! word.empty() && word.find_first_not_of ("0123456789.-+eE") == std::string::npos;
    if (numberCharacters)
    {
        std::string_view body (word);
        if (body.front() == '+')
            body.remove_prefix (1);
        const bool secondSign = ! body.empty() && (body.front() == '+' || (body.front() == '-' && body.size() < word.size()));
        const double value = secondSign ? 0.0 : velmora::parse_double (body).value;
        // "1e999" reads as infinity, which no setting or export can take.
        if (std::isfinite (value))
        {
            number = value;
            return true;
        }
    }
    reply = "'" + word + "' is not a number";
    return false;
}

} // namespace vm_app
