#include "core/song/open_error.h"
#include "core/song/song_job.h"

namespace velmora
{

// The analysis of an audio file through the helper program is not part of this build yet: an
// audio file opens only through a valid beat map beside it.
LoadedSong SongJob::analyse (const std::filesystem::path&, const OpenOptions&, const ProgressFn&)
{
    throw_if_cancelled();
    throw OpenError ("E_IO", "Analysing audio is not available in this build yet, so this song can only be opened "
                             "through a valid beat map beside it.");
}

} // namespace velmora
