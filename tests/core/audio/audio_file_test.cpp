/*
 * Decodes audio files of many kinds and checks the samples, the timing data or the exact refusal.
 * container_cases builds short files, whole and damaged, each with its Outcome; long_cases builds
 * files larger than the pieces the readers take. One test decodes the short ones from memory and
 * holds them against their outcomes. The other runs both sets through check_streamed, which
 * compares decoding from a file, for analysis and for playback, with decoding the same bytes in
 * memory. Many inputs come from sox, flac and lame, so both tests are skipped when a tool is
 * missing.
 */
#include "core/audio/audio_file.h"
#include "core/audio/pcm_hash.h"
#include "core/hash/sha256.h"
#include "core/song/playback_audio.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace
{

using velmora_test::Bytes;
using velmora_test::quoted;
using velmora_test::run;

// What a row expects. A non-empty error means a refusal, and then the other values are not looked
// at. Otherwise channels, rate, decoder, offset and verified are always compared, and frames,
// samples and tone_lag just when they are set. Rows use designated initialisers, which must keep
// the order of these fields.
struct Outcome
{
    std::string error {};       ///< the whole message of a refusal, or a pattern when `pattern` is set
    // A pattern needs one group that captures the number of samples read; check_case converts it
    // and checks its range.
    bool pattern = false;
    std::uint32_t channels = 0;
    std::uint32_t rate = 0;
    // Left unset for the MP3 without a declared delay, where the row does not fix the number of
    // frames.
    std::optional<std::uint64_t> frames {};
    std::vector<double> samples {};///< compared exactly when not empty
    std::string decoder {};     ///< the library part of the decoder text
    std::int64_t offset = 0;
    bool verified = true;
    std::optional<int> tone_lag {}; ///< decoded frame i matches tone frame i - lag
};

// One input. The name labels failures, while the file is the name handed to the reader, which its
// refusals repeat.
struct Case
{
    std::string name;
    std::string file;
    Bytes bytes;
    Outcome expect;
};

// The factors in use are powers of two, so the products of 32-bit values are exact in a double and
// can be compared bit for bit.
std::vector<double> scaled (const std::vector<std::int32_t>& values, double factor)
{
    std::vector<double> out;
    for (const auto v : values)
        out.push_back (v * factor);
    return out;
}

/** The bytes of a literal, embedded zeros included, without its terminator. */
template <std::size_t N>
Bytes bytes_of (const char (&text)[N])
{
    return Bytes (text, text + N - 1);
}

template <typename T>
Bytes raw_bytes (const std::vector<T>& values)
{
    // The copy keeps the machine's own byte order. WAV stores its samples little-endian, so the
    // float rows depend on a little-endian machine.
    Bytes out (values.size() * sizeof (T));
    std::memcpy (out.data(), values.data(), out.size());
    return out;
}

/** sox's own decoding of one byte per sample in a G.711 encoding ("ul" or "al"), as 16-bit values. */
std::vector<std::int32_t> sox_g711 (const velmora_test::ScratchFolder& scratch, const char* type, const Bytes& codes)
{
    const auto in = scratch.write (std::string ("codes.") + type, codes);
    const auto out = scratch / (std::string ("decoded-") + type + ".raw");
    // A raw file has no header, so its rate and channel count are given here. The output is forced
    // to little-endian 16-bit values, which the loop below puts together.
    if (! run (std::string ("sox -t ") + type + " -r 8000 -c 1 " + quoted (in) + " -t s16 -L " + quoted (out)))
        return {};
    const auto bytes = scratch.read (out.filename().string());
    std::vector<std::int32_t> values;
    // The low byte comes first, and the cast brings back the sign: 0x84, 0x82 joins to 0x8284, or
    // 33412, and becomes -32124.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        values.push_back (static_cast<std::int16_t> (bytes[i] | bytes[i + 1] << 8));
    return values;
}

/** The encoder delay that LAME wrote into the tag of its Info frame. */
int lame_encoder_delay (const Bytes& mp3)
{
    // The tag is found by searching, because an ID3 tag of varying length may come before it.
    // Without an Info tag that names LAME the result is -1.
    const std::string text (mp3.begin(), mp3.end());
    const auto info = text.find ("Info");
    if (info == std::string::npos || text.compare (info + 120, 4, "LAME") != 0)
        return -1;
    // The delay takes 12 bits, one whole byte and the top half of the next. Bytes 0x24 and 0x05
    // give 0x240, or 576.
    return mp3[info + 141] << 4 | mp3[info + 142] >> 4;
}

/** The lag in [expected - 48, expected + 48] at which channel 0 of the decoded audio best
    matches the tone mix, by least squares. */
int best_tone_lag (const velmora::PcmAudio& audio, const std::vector<std::int32_t>& tone, int expected)
{
    // MP3 is lossy, so samples cannot be compared exactly and the best fit among 97 lags is taken
    // instead. Both inputs must be interleaved stereo. The starting value lies outside the search
    // range, so it cannot pass for a real lag if no error compares as smaller.
    int best = std::numeric_limits<int>::min();
    double least = std::numeric_limits<double>::infinity();
    for (int lag = expected - 48; lag <= expected + 48; ++lag)
    {
        double error = 0.0;
        // Starting at frame 2000 keeps i - lag from going negative for the lags used: with an
        // expected lag of 576 the lowest index is 2000 - 624 = 1376. The end at 30000 leaves room
        // within the 44100 frames of the tone.
        for (std::int64_t i = 2000; i < 30000; ++i)
        {
            const double d = audio.samples[static_cast<std::size_t> (2 * i)] - tone[static_cast<std::size_t> (2 * (i - lag))] / 32768.0;
            error += d * d;
        }
        // The strict comparison keeps the smaller lag when two fit equally well.
        if (error < least)
        {
            least = error;
            best = lag;
        }
    }
    return best;
}

// Builds the short files with their outcomes. Files written by the tools stay in scratch, but each
// row holds its own copy of the bytes. The order matters where a later step reads what an earlier
// one wrote, such as tone.wav.
std::vector<Case> container_cases (const velmora_test::ScratchFolder& scratch)
{
    std::vector<Case> cases;
    // One step of each integer width when full scale is 1.0.
    const double s8 = 1.0 / 128.0, s16 = 1.0 / 32768.0, s24 = 1.0 / 8388608.0, s32 = 1.0 / 2147483648.0;
    const std::string not_audio = " cannot be read as audio: it is not a WAV, AIFF, FLAC or MP3 file.";

    {
        // 8-bit WAV is unsigned with its middle at 128, so code 0 becomes -1.0 and code 255
        // becomes 127/128. All 256 codes are covered.
        std::vector<std::int32_t> centred;
        Bytes data;
        for (int u = 0; u < 256; ++u)
        {
            data.push_back (static_cast<unsigned char> (u));
            centred.push_back (u - 128);
        }
        cases.push_back ({ "WAV 8-bit", "a.wav", velmora_test::wav_file (1, 8, 1, 8000, data),
                           { .channels = 1, .rate = 8000, .frames = 256, .samples = scaled (centred, s8), .decoder = "libsndfile-" } });
    }
    // The 1000 values make 500 stereo frames. The same values are used again for AIFF, RF64 and
    // the damaged files, so those rows can share their expected samples.
    const auto v16 = velmora_test::spread_integers (1000, 16, 16);
    cases.push_back ({ "WAV 16-bit", "a.wav", velmora_test::wav_file (1, 16, 2, 44100, velmora_test::pack_integers (v16, 2, false)),
                       { .channels = 2, .rate = 44100, .frames = 500, .samples = scaled (v16, s16), .decoder = "libsndfile-" } });
    const auto v24 = velmora_test::spread_integers (999, 24, 24);
    cases.push_back ({ "WAV 24-bit", "a.wav", velmora_test::wav_file (1, 24, 3, 48000, velmora_test::pack_integers (v24, 3, false)),
                       { .channels = 3, .rate = 48000, .frames = 333, .samples = scaled (v24, s24), .decoder = "libsndfile-" } });
    const auto v32 = velmora_test::spread_integers (600, 32, 32);
    cases.push_back ({ "WAV 32-bit", "a.wav", velmora_test::wav_file (1, 32, 1, 96000, velmora_test::pack_integers (v32, 4, false)),
                       { .channels = 1, .rate = 96000, .frames = 600, .samples = scaled (v32, s32), .decoder = "libsndfile-" } });
    {
        // Values beyond 1 must come back without clipping. The expected doubles are converted from
        // the same floats, so 0.1f is expected with its float error and not as 0.1.
        const std::vector<float> f = { 0.0f, 0.5f, -0.25f, 1.5f, -2.25f, 1.0e-20f, 0.1f, -1.0f };
        cases.push_back ({ "WAV float", "a.wav", velmora_test::wav_file (3, 32, 2, 44100, raw_bytes (f)),
                           { .channels = 2, .rate = 44100, .frames = 4, .samples = std::vector<double> (f.begin(), f.end()), .decoder = "libsndfile-" } });
        // The -0.0 counts as well, since samples are compared by their bits and not by value.
        const std::vector<double> d = { 0.1, -3.5, 1.75, 1.0e-300, -0.0, 12345.678 };
        cases.push_back ({ "WAV double, values beyond one kept", "a.wav", velmora_test::wav_file (3, 64, 1, 22050, raw_bytes (d)),
                           { .channels = 1, .rate = 22050, .frames = 6, .samples = d, .decoder = "libsndfile-" } });
    }
    // AIFF stores its samples big-endian, so the values are packed the other way round here.
    cases.push_back ({ "AIFF 16-bit", "a.aiff", velmora_test::aiff_file (16, 2, 44100, velmora_test::pack_integers (v16, 2, true)),
                       { .channels = 2, .rate = 44100, .frames = 500, .samples = scaled (v16, s16), .decoder = "libsndfile-" } });

    // G.711 in both containers must come out with the sign sox gives the same codes.
    {
        Bytes codes;
        for (int c = 0; c < 256; ++c)
            codes.push_back (static_cast<unsigned char> (c));
        // 7 and 6 are the WAV format tags for µ-law and A-law. Each encoding is put into both
        // containers, with all 256 codes and the same expected samples.
        for (const auto& [type, tag, compression, label] : { std::tuple { "ul", 7, "ulaw", "µ-law" }, std::tuple { "al", 6, "alaw", "A-law" } })
        {
            const auto expected = scaled (sox_g711 (scratch, type, codes), s16);
            cases.push_back ({ std::string ("AIFF ") + label + ", polarity of sox", "a.aifc", velmora_test::aifc_file (compression, 1, 8000, codes),
                               { .channels = 1, .rate = 8000, .frames = 256, .samples = expected, .decoder = "libsndfile-" } });
            cases.push_back ({ std::string ("WAV ") + label + ", polarity of sox", "a.wav",
                               velmora_test::wav_file (static_cast<std::uint16_t> (tag), 8, 1, 8000, codes),
                               { .channels = 1, .rate = 8000, .frames = 256, .samples = expected, .decoder = "libsndfile-" } });
        }
    }

    // One second of stereo tone, 44100 frames. The FLAC, sox and MP3 rows are made from it, and
    // check_case needs an equal tone for its lag.
    const auto tone = velmora_test::tone_mix (44100, 44100);
    const auto tone_wav = scratch.write ("tone.wav", velmora_test::wav_file (1, 16, 2, 44100, velmora_test::pack_integers (tone, 2, false)));
    run ("flac -s -f -o " + quoted (scratch / "tone.flac") + " " + quoted (tone_wav));
    const auto flac = scratch.read ("tone.flac");
    // FLAC is lossless, so the samples must equal the tone exactly. The rows that change just the
    // header or put a tag in front share this outcome.
    const Outcome tone_flac { .channels = 2, .rate = 44100, .frames = 44100, .samples = scaled (tone, s16), .decoder = "libsndfile-" };
    cases.push_back ({ "FLAC", "a.flac", flac, tone_flac });
    {
        // The header declares a body of 20 bytes, so resizing to 30 fills exactly header and body,
        // and the FLAC data starts right behind.
        Bytes tagged = { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20 };
        tagged.resize (30, 0);
        tagged.insert (tagged.end(), flac.begin(), flac.end());
        cases.push_back ({ "FLAC after an ID3 tag", "a.flac", tagged, tone_flac });
        // A footer ("3DI", repeating the header) follows the tag's body; libsndfile's own
        // skipping of a tag does not count it.
        run ("sox " + quoted (tone_wav) + " " + quoted (scratch / "sox.flac"));
        // Flag 0x10 announces the footer, so the FLAC data starts at 10 + 20 + 10 = 40, while the
        // size still counts just the body.
        Bytes footed = { 'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 20 };
        footed.resize (30, 0);
        footed.insert (footed.end(), { '3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 20 });
        const auto sox_flac = scratch.read ("sox.flac");
        footed.insert (footed.end(), sox_flac.begin(), sox_flac.end());
        cases.push_back ({ "sox's FLAC after an ID3 tag with a footer", "a.flac", footed, tone_flac });
        // The stream information's total (36 bits from byte 13 of the block at offset 8).
        const auto with_total = [&flac] (std::uint64_t total) {
            Bytes out = flac;
            // Byte 21 is 8 + 13. Its low half holds the top four bits of the total and its high
            // half belongs to another field, so that half is kept.
            out[21] = static_cast<unsigned char> ((out[21] & 0xF0) | (total >> 32));
            // The other 32 bits follow in bytes 22 to 25, highest first. For 2^36 - 1 the low half
            // of byte 21 and these four bytes are all ones.
            for (int k = 0; k < 4; ++k)
                out[22 + k] = static_cast<unsigned char> (total >> (24 - 8 * k));
            return out;
        };
        // In FLAC a total of 0 means that the length is unknown. All 44100 frames must still come
        // back.
        cases.push_back ({ "FLAC of unknown length", "a.flac", with_total (0), tone_flac });
        // Nothing is reserved for the frames such a header claims beyond what its bytes could hold.
        cases.push_back ({ "FLAC claiming 2^36 - 1 frames", "song.flac", with_total (68719476735u),
                           { .error = "song.flac is damaged or incomplete: 44100 of the 68719476735 samples it declares could be read. "
                                      "Export or download it again." } });
        // How many samples survive the cut depends on where the encoder's blocks end, so the
        // number is matched by a pattern. Dots in the message are escaped because it is a regular
        // expression.
        const Bytes cut (flac.begin(), flac.begin() + static_cast<std::ptrdiff_t> (flac.size() * 6 / 10));
        cases.push_back ({ "FLAC cut short", "song.flac", cut,
                           { .error = "song\\.flac is damaged or incomplete: ([0-9]+) of the 44100 samples it declares could be read\\. "
                                      "Export or download it again\\.",
                             .pattern = true } });
    }
    {
        // Each holds 500 frames and loses ten bytes at its end: 497 and a half frames are left.
        const std::string cut_short = " is damaged or incomplete: 497 of the 500 samples it declares could be read. Export or download it again.";
        const auto wav = velmora_test::wav_file (1, 16, 2, 44100, velmora_test::pack_integers (v16, 2, false));
        const auto aiff = velmora_test::aiff_file (16, 2, 44100, velmora_test::pack_integers (v16, 2, true));
        const auto rf64 = velmora_test::rf64_file (wav);
        // The header is left alone and still declares 500 frames, which is what lets the reader
        // notice the loss.
        const auto cut = [] (const Bytes& bytes) { return Bytes (bytes.begin(), bytes.end() - 10); };
        const Outcome whole { .channels = 2, .rate = 44100, .frames = 500, .samples = scaled (v16, s16), .decoder = "libsndfile-" };
        cases.push_back ({ "WAV cut short", "song.wav", cut (wav), { .error = "song.wav" + cut_short } });
        cases.push_back ({ "AIFF cut short", "song.aiff", cut (aiff), { .error = "song.aiff" + cut_short } });
        cases.push_back ({ "RF64", "a.wav", rf64, whole });
        cases.push_back ({ "RF64 cut short", "song.wav", cut (rf64), { .error = "song.wav" + cut_short } });

        // Streaming writers leave the data size open; the data then runs to the end of the file.
        auto open_ended = wav;
        // Bytes 40 to 43 hold the size of the data chunk in the plain 44-byte header. All ones
        // mark it as open.
        for (std::size_t k = 40; k < 44; ++k)
            open_ended[k] = 0xFF;
        cases.push_back ({ "WAV whose data size is left open", "a.wav", open_ended, whole });
        // A data size of 0 is a streaming writer's placeholder as well: the audio after the
        // header is what the file holds.
        auto zero_sized = wav;
        for (std::size_t k = 40; k < 44; ++k)
            zero_sized[k] = 0;
        cases.push_back ({ "WAV whose data size is 0", "open.wav", zero_sized, whole });

        // A data size that ends inside a frame declares only the whole frames before it.
        const std::vector<std::int32_t> ragged_values (v16.begin(), v16.begin() + 995);
        // 995 values take 1990 bytes, which is 497 frames of four bytes and two bytes over. The
        // header declares those 1990 bytes itself, so nothing is missing and the file is accepted,
        // unlike a file cut to the same length.
        const Outcome ragged { .channels = 2, .rate = 44100, .frames = 497,
                               .samples = scaled (std::vector<std::int32_t> (v16.begin(), v16.begin() + 994), s16), .decoder = "libsndfile-" };
        cases.push_back ({ "WAV ending in part of a frame", "a.wav",
                           velmora_test::wav_file (1, 16, 2, 44100, velmora_test::pack_integers (ragged_values, 2, false)), ragged });
        cases.push_back ({ "AIFF ending in part of a frame", "a.aiff",
                           velmora_test::aiff_file (16, 2, 44100, velmora_test::pack_integers (ragged_values, 2, true)), ragged });
        // A valid header without samples gets a refusal of its own, different from that of a file
        // without bytes.
        cases.push_back ({ "WAV without frames", "empty.wav", velmora_test::wav_file (1, 16, 2, 44100, {}), { .error = "empty.wav holds no audio." } });
    }
    // sox's own files, whole and as head keeps the first 50,000 bytes of them.
    for (const std::string type : { "wav", "aiff", "w64" })
    {
        // The whole file carries about 176,400 bytes of samples, so 50,000 bytes keep less than a
        // third. The exact number read depends on the header's length, hence the pattern.
        const auto whole = scratch / ("sox." + type);
        run ("sox " + quoted (tone_wav) + " " + quoted (whole));
        run ("(head -c 50000 " + quoted (whole) + " > " + quoted (scratch / ("cut." + type)) + ")");
        cases.push_back ({ "sox's " + type, "a." + type, scratch.read ("sox." + type),
                           { .channels = 2, .rate = 44100, .frames = 44100, .samples = scaled (tone, s16), .decoder = "libsndfile-" } });
        cases.push_back ({ "sox's " + type + " cut short by head", "song." + type, scratch.read ("cut." + type),
                           { .error = "song\\." + type + " is damaged or incomplete: ([0-9]+) of the 44100 samples it declares could be read\\. "
                                      "Export or download it again\\.",
                             .pattern = true } });
    }

    // A title makes lame write an ID3 tag. With -t it leaves out its Info frame, so the second
    // file declares no delay.
    run ("lame --quiet --id3v2-only --tt Velmora " + quoted (tone_wav) + " " + quoted (scratch / "tagged.mp3"));
    run ("lame --quiet -t " + quoted (tone_wav) + " " + quoted (scratch / "untagged.mp3"));
    const auto tagged_mp3 = scratch.read ("tagged.mp3");
    // Read from the tagged file but used for both, since the same encoder makes them from the same
    // input.
    const int encoder_delay = lame_encoder_delay (tagged_mp3);
    // The offset is the encoder's delay plus the 529 samples a decoder adds; a delay of 576 gives
    // 1105. With both removed the tone starts at frame 0, so the lag is 0, and the declared
    // padding gives back exactly 44100 frames.
    cases.push_back ({ "MP3 with a declared delay, after an ID3 tag", "a.mp3", tagged_mp3,
                       { .channels = 2, .rate = 44100, .frames = 44100, .decoder = "libmpg123-", .offset = encoder_delay + 529,
                         .verified = true, .tone_lag = 0 } });
    // Without the tag just the 529 samples are known and removed. The encoder's delay stays in the
    // audio, so the tone is found that much later and the timing counts as not verified.
    cases.push_back ({ "MP3 without a declared delay", "a.mp3", scratch.read ("untagged.mp3"),
                       { .channels = 2, .rate = 44100, .decoder = "libmpg123-", .offset = 529, .verified = false, .tone_lag = encoder_delay } });
    cases.push_back ({ "MP3 cut short", "song.mp3", Bytes (tagged_mp3.begin(), tagged_mp3.begin() + static_cast<std::ptrdiff_t> (tagged_mp3.size() / 2)),
                       { .error = "song\\.mp3 is damaged or incomplete: ([0-9]+) of the 44100 samples it declares could be read\\. "
                                  "Export or download it again\\.",
                         .pattern = true } });

    // The bytes contain a frame sync further on, so the signature at the start has to win over a
    // search for MPEG frames.
    cases.push_back ({ "Ogg", "a.ogg", bytes_of ("OggS\0\x02\0\0\0\0\0\0\0\0\xFF\xFB\x90\0"),
                       { .error = "a.ogg is an Ogg file, which is not read. Convert it to WAV or FLAC." } });
    // The literal is split after \x18 because f is a hex digit and would otherwise become part of
    // the escape.
    cases.push_back ({ "M4A, a frame sync after ftyp", "a.m4a", bytes_of ("\0\0\0\x18" "ftypM4A \0\0\0\0\xFF\xFB\x90\0"),
                       { .error = "a.m4a is an MP4 or M4A file, which is not read. Convert it to WAV or FLAC." } });
    cases.push_back ({ "empty", "nothing.wav", {}, { .error = "nothing.wav is empty." } });
    cases.push_back ({ "text", "notes.txt", bytes_of ("These are not the bytes of a song."), { .error = "notes.txt" + not_audio } });
    // 0xFF, 0xE2 has the three top bits of a frame sync and passes for MPEG at first. When no
    // frame can be decoded, the refusal is the same as for plain text.
    cases.push_back ({ "a false frame sync", "a.mp3", bytes_of ("\xFF\xE2 is where no MPEG frame follows."), { .error = "a.mp3" + not_audio } });
    // The first four letters lead to libsndfile, which then refuses the content, so the message
    // names that library and not the general list of formats.
    cases.push_back ({ "RIFF that is no WAVE", "a.avi", bytes_of ("RIFF\x04\0\0\0" "AVI LIST\0\0\0\0"),
                       { .error = "a.avi cannot be read as audio: it is not a WAV or AIFF file libsndfile knows." } });
    cases.push_back ({ "fLaC and nothing after", "a.flac", bytes_of ("fLaC, not really."),
                       { .error = "a.flac cannot be read as audio: it is not a FLAC file libsndfile knows." } });
    return cases;
}

/** Reads one row's bytes and compares what comes back with the row's outcome. */
void check_case (const Case& c, const std::vector<std::int32_t>& tone)
{
    // ASSERT leaves just this function, so the calling loop goes on with the next row.
    try
    {
        const auto audio = velmora::read_audio_file (c.bytes, c.file);
        // Reaching this line means that the file was accepted, so a row that expects a refusal
        // fails here.
        ASSERT_TRUE (c.expect.error.empty()) << "accepted, expected: " << c.expect.error;
        EXPECT_EQ (audio.channels, c.expect.channels);
        EXPECT_EQ (audio.sampleRate, c.expect.rate);
        if (c.expect.frames)
        {
            EXPECT_EQ (audio.frames, *c.expect.frames);
        }
        // Checked before samples are indexed: the channels are interleaved, so there is one value
        // for each channel of each frame.
        ASSERT_EQ (audio.samples.size(), audio.frames * audio.channels);
        // rfind with position 0 tests for a prefix. The library's major version 1 is part of the
        // expectation; what follows may vary.
        EXPECT_EQ (audio.decoder.rfind (c.expect.decoder + "1.", 0), 0u) << audio.decoder;
        EXPECT_EQ (audio.decoderOffsetSamples, c.expect.offset);
        EXPECT_EQ (audio.timingVerified, c.expect.verified);
        if (! c.expect.samples.empty())
        {
            ASSERT_EQ (audio.samples.size(), c.expect.samples.size());
            // Comparing bytes tells -0.0 from 0.0, which == would not.
            for (std::size_t i = 0; i < audio.samples.size(); ++i)
                ASSERT_EQ (std::memcmp (&audio.samples[i], &c.expect.samples[i], sizeof (double)), 0)
                    << "sample " << i << ": " << audio.samples[i] << " instead of " << c.expect.samples[i];
        }
        if (c.expect.tone_lag)
        {
            EXPECT_EQ (best_tone_lag (audio, tone, *c.expect.tone_lag), *c.expect.tone_lag);
        }
    }
    catch (const velmora::AudioError& e)
    {
        // A refusal where the row expects audio fails with its text. Exceptions of other types are
        // not caught and fail the test.
        ASSERT_FALSE (c.expect.error.empty()) << "refused: " << e.what();
        if (! c.expect.pattern)
        {
            EXPECT_EQ (std::string (e.what()), c.expect.error);
            return;
        }
        std::smatch match;
        // The match keeps iterators into this string, so the string needs a name and must live as
        // long as match.
        const std::string text = e.what();
        ASSERT_TRUE (std::regex_match (text, match, std::regex (c.expect.error))) << text;
        const auto read = std::stoull (match[1].str());
        // The pattern rows are cut from the 44100-frame tone, so some of it, but not all, must
        // have been read.
        EXPECT_GT (read, 0u) << text;
        EXPECT_LT (read, 44100u) << text;
    }
}

TEST (ReadAudioFile, ContainersAndTheirOutcomes)
{
    std::string missing;
    // tools_present fills in missing, which the skip message then prints.
    if (! velmora_test::tools_present ({ "sox", "flac", "lame" }, missing))
        GTEST_SKIP() << "The fixtures are made with sox, flac and lame (scripts/setup installs them); missing: " << missing;

    const velmora_test::ScratchFolder scratch;
    // Must be made with the same arguments as in container_cases, or the lag would be measured
    // against another signal.
    const auto tone = velmora_test::tone_mix (44100, 44100);
    for (const auto& c : container_cases (scratch))
    {
        SCOPED_TRACE (c.name);
        check_case (c, tone);
    }
}

/** Files longer than every piece the readers take at a time (blocks of 16,384 frames, 256 KiB fed
    to libmpg123, 1 MiB hashed), in each container, with what lies after the sound data. */
std::vector<Case> long_cases (const velmora_test::ScratchFolder& scratch)
{
    // The outcomes here stay empty because these rows go just to check_streamed, which compares
    // decodes with each other and not with an Outcome.
    std::vector<Case> cases;
    // Twenty seconds make 882,000 frames and 3,528,000 bytes of samples, several times each of the
    // piece sizes named above.
    const auto tone = velmora_test::tone_mix (44100 * 20, 44100);
    const auto tone_wav = scratch.write ("long.wav", velmora_test::wav_file (1, 16, 2, 44100, velmora_test::pack_integers (tone, 2, false)));
    cases.push_back ({ "long WAV", "long.wav", scratch.read ("long.wav"), {} });
    {
        // A chunk after the sound data: the file hash covers bytes the decoder never reads.
        auto trailed = scratch.read ("long.wav");
        const Bytes list = { 'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O' };
        trailed.insert (trailed.end(), list.begin(), list.end());
        // The RIFF size counts everything after its own first eight bytes. It is written again,
        // lowest byte first, so that the added chunk lies inside the declared file.
        const auto riff = static_cast<std::uint32_t> (trailed.size() - 8);
        for (int k = 0; k < 4; ++k)
            trailed[4 + static_cast<std::size_t> (k)] = static_cast<unsigned char> (riff >> (8 * k));
        cases.push_back ({ "long WAV with a chunk after its data", "trailed.wav", trailed, {} });
    }
    const auto v24 = velmora_test::spread_integers (3 * 200000, 24, 7);
    cases.push_back ({ "long 24-bit WAV of three channels", "a.wav",
                       velmora_test::wav_file (1, 24, 3, 48000, velmora_test::pack_integers (v24, 3, false)), {} });
    cases.push_back ({ "long RF64", "a.wav", velmora_test::rf64_file (scratch.read ("long.wav")), {} });
    cases.push_back ({ "long AIFF", "a.aiff", velmora_test::aiff_file (16, 2, 44100, velmora_test::pack_integers (tone, 2, true)), {} });
    run ("sox " + quoted (tone_wav) + " " + quoted (scratch / "long.w64"));
    cases.push_back ({ "long Wave64", "a.w64", scratch.read ("long.w64"), {} });
    run ("flac -s -f -o " + quoted (scratch / "long.flac") + " " + quoted (tone_wav));
    const auto flac = scratch.read ("long.flac");
    cases.push_back ({ "long FLAC", "a.flac", flac, {} });
    run ("sox " + quoted (tone_wav) + " -b 24 " + quoted (scratch / "long24.flac"));
    cases.push_back ({ "long 24-bit FLAC by sox", "a.flac", scratch.read ("long24.flac"), {} });
    {
        // The three-byte body and the footer put the FLAC data at 10 + 3 + 10 = 23, so it starts
        // at an odd position in the file.
        Bytes tagged = { 'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 3, 1, 2, 3 };
        const Bytes footer = { '3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 3 };
        tagged.insert (tagged.end(), footer.begin(), footer.end());
        tagged.insert (tagged.end(), flac.begin(), flac.end());
        cases.push_back ({ "long FLAC after an ID3 tag with a footer", "a.flac", tagged, {} });
        // A refusal must also be the same both ways, down to the number of samples read.
        cases.push_back ({ "long FLAC cut short", "song.flac", Bytes (flac.begin(), flac.begin() + static_cast<std::ptrdiff_t> (flac.size() / 2)), {} });
    }
    run ("lame --quiet --id3v2-only --tt Velmora " + quoted (tone_wav) + " " + quoted (scratch / "long.mp3"));
    run ("lame --quiet -t " + quoted (tone_wav) + " " + quoted (scratch / "bare.mp3"));
    run ("lame --quiet -V 2 --add-id3v2 " + quoted (tone_wav) + " " + quoted (scratch / "vbr.mp3"));
    const auto mp3 = scratch.read ("long.mp3");
    cases.push_back ({ "long MP3 after an ID3 tag", "a.mp3", mp3, {} });
    cases.push_back ({ "long MP3 without a declared delay", "a.mp3", scratch.read ("bare.mp3"), {} });
    cases.push_back ({ "long VBR MP3 with both tags", "a.mp3", scratch.read ("vbr.mp3"), {} });
    cases.push_back ({ "long MP3 cut short", "song.mp3", Bytes (mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t> (mp3.size() * 2 / 3)), {} });
    return cases;
}

/** The outcome of a decode as a sentence or the record. */
struct Decoded
{
    // Empty after a refusal, in which case refusal holds the message; after a successful decode it
    // is the other way round.
    std::optional<velmora::PcmAudio> audio;
    std::string refusal;
};

// Turns a refusal into a value, so that two decodes can be compared whether they succeed or not.
// It catches AudioError alone, and anything else ends the test.
template <typename Read>
Decoded decode (Read read)
{
    try
    {
        return { read(), {} };
    }
    catch (const velmora::AudioError& e)
    {
        return { std::nullopt, e.what() };
    }
}

bool same_bits (const std::vector<double>& a, const std::vector<double>& b)
{
    // The sizes are compared first, so memcmp does not read past the shorter vector.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
}

/** Decoded from the file a piece at a time, for analysis and for playback, a file gives what its
    bytes decoded whole in memory give, to the bit, and the same hashes. */
void check_streamed (const velmora_test::ScratchFolder& scratch, const Case& c)
{
    // The prefix makes the name on disk differ from c.file, which shows which name each reader
    // puts into its messages. It also keeps the fixture files in scratch from being overwritten.
    const auto path = scratch.write ("streamed " + c.file, c.bytes);
    const auto whole = decode ([&] { return velmora::read_audio_file (c.bytes, c.file); });
    const auto streamed = decode ([&] { return velmora::read_audio_file (path, c.file); });
    // With equal refusals both decodes succeeded or both failed, so once whole.audio is known to
    // be set, streamed.audio can be used as well.
    ASSERT_EQ (streamed.refusal, whole.refusal);
    std::string pcm_sha, file_sha;
    std::string playback_refusal;
    std::shared_ptr<const velmora::PlaybackAudio> playback;
    try
    {
        // The two hashes are handed back through the pointers, taken during the same call that
        // decodes the samples.
        playback = velmora::load_playback_audio (path, &pcm_sha, &file_sha);
    }
    catch (const velmora::AudioError& e)
    {
        playback_refusal = e.what();
    }
    // The playback decode names the file by its own name.
    const auto own_name = [&] (std::string text) {
        // Just a name at the very start is replaced: "song.wav is damaged" becomes "streamed
        // song.wav is damaged". An empty refusal stays empty, so the comparison below then demands
        // that the playback decode succeeded.
        if (text.rfind (c.file, 0) == 0)
            text.replace (0, c.file.size(), path.filename().string());
        return text;
    };
    EXPECT_EQ (playback_refusal, own_name (whole.refusal));
    // For a refused file the messages are all there is to compare.
    if (! whole.audio)
        return;

    const auto& a = *whole.audio;
    const auto& b = *streamed.audio;
    EXPECT_EQ (b.channels, a.channels);
    EXPECT_EQ (b.sampleRate, a.sampleRate);
    EXPECT_EQ (b.frames, a.frames);
    EXPECT_EQ (b.decoder, a.decoder);
    EXPECT_EQ (b.decoderOffsetSamples, a.decoderOffsetSamples);
    EXPECT_EQ (b.timingVerified, a.timingVerified);
    EXPECT_TRUE (same_bits (b.samples, a.samples)) << b.samples.size() << " samples against " << a.samples.size();

    ASSERT_NE (playback, nullptr);
    EXPECT_EQ (playback->channels, a.channels);
    EXPECT_EQ (playback->sampleRate, a.sampleRate);
    EXPECT_EQ (playback->frames, a.frames);
    // Playback keeps floats, so the whole decode is converted the same way before its bits are
    // compared.
    const std::vector<float> floats (a.samples.begin(), a.samples.end());
    ASSERT_EQ (playback->samples.size(), floats.size());
    EXPECT_EQ (std::memcmp (playback->samples.data(), floats.data(), floats.size() * sizeof (float)), 0);
    // The streamed hash of the samples must equal the one taken over the whole record, however the
    // decode was divided into pieces.
    EXPECT_EQ (pcm_sha, velmora::pcm_sha256 (a));
    // Covers all bytes of the file, also those outside the sound data such as tags and trailing
    // chunks.
    EXPECT_EQ (file_sha, velmora::sha256_hex (c.bytes));
}

TEST (ReadAudioFile, StreamedFromTheFileAsDecodedWholeInMemory)
{
    std::string missing;
    if (! velmora_test::tools_present ({ "sox", "flac", "lame" }, missing))
        GTEST_SKIP() << "The fixtures are made with sox, flac and lame (scripts/setup installs them); missing: " << missing;

    const velmora_test::ScratchFolder scratch;
    // The short files run here too, so each damaged or refused one is also tried from disk and
    // through the playback decode.
    auto cases = container_cases (scratch);
    for (auto& c : long_cases (scratch))
        cases.push_back (std::move (c));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        check_streamed (scratch, c);
    }
}

} // namespace
