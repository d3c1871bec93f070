// ltc_reader: decodes the LTC in one channel of a WAV file with libltc, an independent decoder,
// so that the timecode export is checked against a reader other than our own.
// Usage: ltc_reader FILE FPS [CHANNEL]   (CHANNEL counts from 0; the default is the last one)
// Prints one line per frame: "HH:MM:SS:FF DF OFF_START" (DF is the frame's drop-frame bit,
// OFF_START the sample where the frame starts). Exit status 1 when the file cannot be read.

#include <ltc.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

void print_frames (LTCDecoder* decoder)
{
    LTCFrameExt frame;
    while (ltc_decoder_read (decoder, &frame) != 0)
    {
        SMPTETimecode time;
        ltc_frame_to_time (&time, &frame.ltc, 0);
        std::printf ("%02d:%02d:%02d:%02d %u %lld\n", time.hours, time.mins, time.secs, time.frame,
                     static_cast<unsigned> (frame.ltc.dfbit), static_cast<long long> (frame.off_start));
    }
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf (stderr, "usage: ltc_reader FILE FPS [CHANNEL]\n");
        return 2;
    }
    SF_INFO info {};
    SNDFILE* file = sf_open (argv[1], SFM_READ, &info);
    if (file == nullptr)
    {
        std::fprintf (stderr, "ltc_reader: %s\n", sf_strerror (nullptr));
        return 1;
    }
    const double fps = std::atof (argv[2]);
    const int channel = argc == 4 ? std::atoi (argv[3]) : info.channels - 1;
    LTCDecoder* decoder = ltc_decoder_create (static_cast<int> (info.samplerate / fps), 32);

    constexpr sf_count_t block_frames = 4096;
    std::vector<float> interleaved (static_cast<std::size_t> (block_frames * info.channels));
    std::vector<float> mono (static_cast<std::size_t> (block_frames));
    ltc_off_t position = 0;
    for (;;)
    {
        const sf_count_t got = sf_readf_float (file, interleaved.data(), block_frames);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i)
            mono[static_cast<std::size_t> (i)] = interleaved[static_cast<std::size_t> (i * info.channels + channel)];
        ltc_decoder_write_float (decoder, mono.data(), static_cast<std::size_t> (got), position);
        position += got;
        print_frames (decoder);
    }
    print_frames (decoder);
    ltc_decoder_free (decoder);
    sf_close (file);
    return 0;
}
