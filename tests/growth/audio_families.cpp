// The families of the audio reader's length measures, each grown to its format's cap: a FLAC
// tail of one frame header over and over (the largest frame size the stream information can
// give, 16 MiB), a WAV of ever more chunks before its sound data (a RIFF's 4 GiB), a sparse WAV
// of ever larger apparent size, MPEG frames without an Info frame and MP3s joined end to end.

#include "tests/growth/families.h"

#include "core/audio/audio_bytes.h"
#include "core/audio/audio_file.h"
#include "core/audio/decode_memory.h"
#include "core/audio/sample_sink.h"
#include "tests/core/audio/length_fixtures.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace velmora::growth
{
namespace
{

using Bytes = std::vector<unsigned char>;

// What one decode may keep, as a helper at a tight limit has: a song that needs more is refused
// from its measured length.
constexpr std::uint64_t allowance_bytes = std::uint64_t { 256 } << 20;

unsigned decodes_sharing_allowance()
{
    return static_cast<unsigned> (std::clamp<std::uint64_t> (memory_available_to_decode() / allowance_bytes, 1, UINT_MAX));
}

/** Decodes the bytes as the program does; a refusal is an outcome, not a failure of the step. */
void decode (AudioBytes& bytes)
{
    std::vector<float> samples;
    FloatSink sink (samples, decodes_sharing_allowance());
    try
    {
        (void) read_audio_file (bytes, "song", sink);
    }
    catch (const AudioError&)
    {
    }
}

Step decode_step (Bytes bytes)
{
    auto shared = std::make_shared<const Bytes> (std::move (bytes));
    return [shared] {
        MemoryBytes source (*shared);
        decode (source);
    };
}

/** The bytes of an MP3 of a short tone that lame writes, with or without its Info frame. */
Bytes lame_mp3 (bool info_frame)
{
    const test::TempFolder folder ("velmora-growth");
    const auto wav = folder.path() / "tone.wav";
    const auto mp3 = folder.path() / "tone.mp3";
    const std::string command = "sox -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth 0.5 sine 440 2>/dev/null && lame --quiet "
                                + (info_frame ? "" : "-t ") + "'" + wav.string() + "' '" + mp3.string() + "'";
    if (std::system (command.c_str()) != 0)
        throw std::runtime_error ("The MP3 families need sox and lame (scripts/setup installs them).");
    std::ifstream in (mp3, std::ios::binary);
    return Bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

/** A WAV of `chunks` empty JUNK chunks before 1000 frames of silence, made as it is read, so
    that a RIFF's 4 GiB of chunk headers take no memory. */
class JunkWavBytes final : public AudioBytes
{
public:
    explicit JunkWavBytes (std::size_t chunks_)
        : chunks (chunks_), head (velmora_test::junk_wav (0, Bytes (4000, 0)))
    {
        // The RIFF size of the whole file.
        const auto riff = static_cast<std::uint32_t> (std::min<std::uint64_t> (size() - 8, 0xFFFFFFFF));
        for (int k = 0; k < 4; ++k)
            head[4 + static_cast<std::size_t> (k)] = static_cast<unsigned char> (riff >> (8 * k));
    }

    std::uint64_t size() const noexcept override { return head.size() + 8 * std::uint64_t { chunks }; }

    std::size_t read (std::uint64_t at, std::span<unsigned char> out) noexcept override
    {
        static constexpr unsigned char junk[8] = { 'J', 'U', 'N', 'K', 0, 0, 0, 0 };
        const std::uint64_t junk_end = fmt_end + 8 * std::uint64_t { chunks };
        std::size_t done = 0;
        for (; done < out.size() && at + done < size(); ++done)
        {
            const auto p = at + done;
            out[done] = p < fmt_end ? head[static_cast<std::size_t> (p)]
                        : p < junk_end ? junk[(p - fmt_end) % 8]
                                       : head[static_cast<std::size_t> (p - junk_end + fmt_end)];
        }
        return done;
    }

private:
    static constexpr std::uint64_t fmt_end = 36; ///< "RIFF", its size, "WAVE" and the fmt chunk
    std::size_t chunks;
    Bytes head;
};

Bytes repeated (const Bytes& bytes, std::size_t times)
{
    Bytes out;
    out.reserve (bytes.size() * times);
    for (std::size_t k = 0; k < times; ++k)
        out.insert (out.end(), bytes.begin(), bytes.end());
    return out;
}

} // namespace

std::vector<Family> audio_families()
{
    std::vector<Family> families;
    families.push_back ({ "audio file", "FLAC tail bytes (one frame header over and over)",
                          [] (std::size_t n) { return decode_step (velmora_test::hostile_flac (n)); }, 1 << 12, 1 << 24, true });
    families.push_back ({ "audio file", "WAV chunks before the sound data",
                          [] (std::size_t n) -> Step {
                              return [n] {
                                  JunkWavBytes source (n);
                                  decode (source);
                              };
                          }, 1 << 10,
                          std::size_t { 1 } << 29, true });
    families.push_back ({ "audio file", "sparse WAV apparent MiB", [] (std::size_t n) -> Step {
        auto folder = std::make_shared<test::TempFolder> ("velmora-growth");
        const auto path = folder->path() / "sparse.wav";
        const auto head = velmora_test::wav_start (0xFFFFFFFF);
        std::ofstream (path, std::ios::binary).write (reinterpret_cast<const char*> (head.data()), static_cast<std::streamsize> (head.size()));
        std::filesystem::resize_file (path, std::uint64_t { n } << 20);
        return [folder, path] {
            FileBytes source (path, false);
            decode (source);
        };
    }, 1, std::size_t { 1 } << 20 });
    families.push_back ({ "audio file", "MPEG frames without an Info frame (copies of 0.5 s)",
                          [] (std::size_t n) { return decode_step (repeated (lame_mp3 (false), n)); }, 4, 1 << 12 });
    Family joined { "audio file", "MP3 copies joined end to end (0.5 s each)",
                    [] (std::size_t n) { return decode_step (repeated (lame_mp3 (true), n)); }, 4, 1 << 12 };
    joined.known = "a joined MP3 is now decoded whole, and its samples take memory in step with its length: about "
                   "208 MB for 4 096 copies (34 minutes)";
    families.push_back (std::move (joined));
    return families;
}

} // namespace velmora::growth
