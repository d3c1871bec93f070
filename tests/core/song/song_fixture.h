#pragma once

// Test support for the song job: a folder holding a short test song written by our WAV writer,
// the same audio as FLAC made by sox, and valid maps that name it.

#include "core/beatmap/beat_map.h"
#include "core/song/open_options.h"
#include "tests/support/temp_folder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace song_test
{

/** Two seconds of a stereo chord at 22050 Hz, 16 bits, written to path. */
void write_test_wav (const std::filesystem::path& path);

/** 2000 frames of a mono tone, 16 bits, in a WAV file that declares `rate` samples a second
    (any rate at all, as a damaged or hostile file may). */
void write_wav_declaring (const std::filesystem::path& path, std::uint32_t rate);

/** The sample rates a file may declare that no sound is measured at, with the notice that says so. */
struct UnmeasuredRate
{
    std::uint32_t rate;
    std::string sentence;
};
[[nodiscard]] std::vector<UnmeasuredRate> unmeasured_rates();

/** Whether sox is installed; the FLAC tests skip without it. */
[[nodiscard]] bool have_sox();

/** Converts a WAV to FLAC with sox: the same samples in another file. Throws when sox fails. */
void convert_to_flac (const std::filesystem::path& wav, const std::filesystem::path& flac);

/** A map that passes the rule checks, recording source as its audio path and the hashes given
    (empty: not recorded). */
[[nodiscard]] velmora::BeatMap valid_map (const std::string& source, const std::string& fileSha = {},
                                          const std::string& pcmSha = {});

/** Options without a helper program; useBesideMap as asked. */
[[nodiscard]] velmora::OpenOptions test_options (bool useBesideMap = false);

/** The progress stages an open reported, in order. */
struct StageLog
{
    std::vector<std::string> stages;
    [[nodiscard]] velmora::ProgressFn callback();
};

} // namespace song_test
