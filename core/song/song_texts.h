#pragma once

// The song job's sentences and progress stages, shared by its open paths.

#include "core/song/open_options.h"

#include <string>
#include <string_view>

namespace velmora
{

/** Ends every reason why a beside map was not taken. */
inline constexpr std::string_view beside_map_replace_note = " Saving will ask before it replaces that file.";

/** Reports a stage without a percentage; an empty callback is allowed. */
void report (const ProgressFn& progress, const std::string& stage);

/** The sentence for a failure of a lower layer that has no sentence of this subsystem: the
    detail made valid UTF-8 and ended with a full stop, after a sentence of its own. */
[[nodiscard]] std::string unexpected_failure_sentence (std::string_view detail);

} // namespace velmora
