/*
 * Builds the inputs of song job tests: sine tones go through a WAV sink to disk, and a shell
 * command can turn such a file into FLAC. Both WAV writers take the sink through the same order:
 * begin with format and frame count, one write of every sample, finish, commit. The map and
 * options start from defaults, and only the fields a test cares about are changed.
 */
#include "song_fixture.h"

#include "core/export/wav_file_sink.h"
#include "tests/core/checks/map_builder.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <stdexcept>

namespace song_test
{

void write_test_wav (const std::filesystem::path& path)
{
    constexpr std::uint32_t rate = 22050;
    constexpr std::uint64_t frames = 2 * rate;
    // Interleaved stereo: 44100 frames need 88200 floats, left at index 2 * i and right at 2 * i +
    // 1.
    std::vector<float> samples (frames * 2);
    for (std::uint64_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        samples[2 * i] = static_cast<float> (0.4 * std::sin (2.0 * std::numbers::pi * 220.0 * t));
        samples[2 * i + 1] = static_cast<float> (0.3 * std::sin (2.0 * std::numbers::pi * 330.0 * t));
    }
    velmora::WavFileSink sink (path);
    sink.begin ({ rate, 2, 16 }, frames);
    (void) sink.write (samples);
    sink.finish();
    sink.commit();
}

void write_wav_declaring (const std::filesystem::path& path, std::uint32_t rate)
{
    // The tone advances 0.3 radians a frame whatever the rate, so files that declare different
    // rates hold the same samples.
    constexpr std::uint64_t frames = 2000;
    std::vector<float> samples (frames);
    for (std::uint64_t i = 0; i < frames; ++i)
        samples[i] = static_cast<float> (0.4 * std::sin (0.3 * static_cast<double> (i)));
    velmora::WavFileSink sink (path);
    sink.begin ({ rate, 1, 16 }, frames);
    (void) sink.write (samples);
    sink.finish();
    sink.commit();
}

std::vector<UnmeasuredRate> unmeasured_rates()
{
    const auto sentence = [] (const std::string& rate) {
        return "The audio declares a sample rate of " + rate + " Hz, outside the 1 kHz to 768 kHz whose sound can be measured.";
    };
    // 999 and 768001 lie one step outside the two limits.
    return { { 8, sentence ("8") },
             { 999, sentence ("999") },
             { 768001, sentence ("768001") },
             { 1000000000, sentence ("1000000000") } };
}

bool have_sox()
{
    return std::system ("command -v sox > /dev/null 2>&1") == 0;
}

void convert_to_flac (const std::filesystem::path& wav, const std::filesystem::path& flac)
{
    const std::string command = "sox -q '" + wav.string() + "' '" + flac.string() + "'";
    if (std::system (command.c_str()) != 0)
        throw std::runtime_error ("sox could not convert " + wav.string());
}

velmora::BeatMap valid_map (const std::string& source, const std::string& fileSha, const std::string& pcmSha)
{
    auto map = checks_test::sound_map (2, 0.25).build();
    map.doc.docId = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";
    map.doc.revisionId = "6fa459ea-ee8a-4ca4-894e-db77e160355e";
    map.source.path = source;
    // An empty hash leaves the field as the builder made it.
    if (! fileSha.empty())
        map.source.fileSha256 = fileSha;
    if (! pcmSha.empty())
        map.source.pcmSha256 = pcmSha;
    return map;
}

velmora::OpenOptions test_options (bool useBesideMap)
{
    velmora::OpenOptions options;
    options.useBesideMap = useBesideMap;
    return options;
}

velmora::ProgressFn StageLog::callback()
{
    // The callback keeps a pointer to this log, so the log must outlive it and stay where it is.
    return [this] (const std::string& stage, int percent) {
        if (percent != -1)
            throw std::logic_error ("a song job stage with a percentage");
        stages.push_back (stage);
    };
}

} // namespace song_test
