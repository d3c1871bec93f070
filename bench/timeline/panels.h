#pragma once

// The marker list and the show view of the timeline benchmark's song, timed as they paint.

#include "core/song/loaded_song.h"

#include <memory>

namespace vm_app
{
class Processor;
}

/** Opens song with 5000 markers in processor and prints the list's and the show view's figures. */
void benchPanels (vm_app::Processor& processor, const std::shared_ptr<const velmora::LoadedSong>& song);
