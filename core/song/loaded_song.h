#pragma once

// One opened song as a song job hands it to the processor. Once delivered it is never changed:
// a change builds a new LoadedSong from a copy, so readers may keep the old one alive.

#include "core/beatmap/beat_map.h"
#include "core/beatmap/structure.h"
#include "core/saving/map_file.h"
#include "core/song/playback_audio.h"
#include "core/songview/song_view.h"
#include "core/structure/structure_features.h"
#include "core/waveform/waveform_mips.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace velmora
{

/** A default LoadedSong has every pointer empty, every text empty and every flag false. */
struct LoadedSong
{
    std::shared_ptr<const BeatMap> map;  ///< never empty in a delivered song
    std::shared_ptr<const SongView> view; ///< built from map
    /** Empty when no audio was found, decoding failed, or the waveform was drawn with keepAudio off. */
    std::shared_ptr<const PlaybackAudio> audio;
    std::shared_ptr<const WaveformMips> waveform; ///< set exactly when hasAudio is
    bool hasAudio = false; ///< the audio was found and decoded; stays true when audio was dropped
    std::filesystem::path audioPath;       ///< the analysed file, or the file accepted for a beat map
    std::filesystem::path wantedAudioPath; ///< a map whose audio was not found: the hint tried first
    std::filesystem::path mapPath;         ///< the beat-map file read; empty for an analysis or a held map
    std::string notice;                    ///< complete sentences about this open; empty when none
    bool fromCache = false;                ///< the helper found the analysis in its cache
    bool analysed = false;                 ///< the map was made by a fresh analysis in this open
    std::string savedRevision;             ///< the revision id read from mapPath; empty when no file was read
    std::optional<MapHeader> otherVersion; ///< another version of the document beside the audio
    std::filesystem::path otherVersionPath; ///< where that version lies; empty without otherVersion
    std::shared_ptr<const StructureFeatures> features; ///< empty without audio or when not computed
    /** Sections detected from the audio for a map without a detected structure of its own. */
    std::shared_ptr<const Structure> detectedStructure;
    std::string vocalsNotice; ///< why vocals are missing; joined onto notice before delivery
};

} // namespace velmora
