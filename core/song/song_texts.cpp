/*
 * Passes stages to the progress callback and words unexpected errors for the user.
 */
#include "core/song/song_texts.h"

#include "core/text/utf8.h"

namespace velmora
{

void report (const ProgressFn& progress, const std::string& stage)
{
    if (progress)
        progress (stage, -1);
}

std::string unexpected_failure_sentence (std::string_view detail)
{
    auto text = make_valid_utf8 (detail);
    // Trailing blanks go first, so that the punctuation test below sees the last real character:
    // "disk full \n" becomes "disk full."
    while (! text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    if (text.empty())
        return "The song could not be opened because of an unexpected fault.";
    if (const char last = text.back(); last != '.' && last != '!' && last != '?')
        text += '.';
    return "The song could not be opened. " + text;
}

} // namespace velmora
