/*
 * Checks how the kind of an audio file is told from its bytes, and how long an ID3v2 tag at its
 * start is. The helpers build byte strings from signatures, tags and a frame sync, and a table
 * pairs them with the expected container. Many rows hold two signatures at once, because the order
 * of the tests decides which one wins.
 */
#include "core/audio/audio_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using velmora::AudioContainer;
using Bytes = std::vector<unsigned char>;

// A literal becomes a std::string first and would end at a zero byte, so signatures that contain
// zeros are written as byte lists.
Bytes text (const std::string& s) { return Bytes (s.begin(), s.end()); }

Bytes join (std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}

/** An ID3v2 header with the four size bytes as given, followed by zeros up to `body` bytes. */
Bytes id3 (std::initializer_list<unsigned char> size, std::size_t body, unsigned char flags = 0)
{
    // The declared size and the real body are separate arguments, so a test can make them
    // disagree, as for a tag longer than its file.
    Bytes out (10 + body, 0);
    out[0] = 'I';
    out[1] = 'D';
    out[2] = '3';
    out[3] = 4;
    out[5] = flags;
    std::size_t at = 6;
    for (const auto b : size)
        out[at++] = b;
    return out;
}

// A frame sync is 0xFF followed by a byte whose top three bits are set. 0xFB passes, as 0xE0 does
// in the table, while 0xDF has just two of them set.
const Bytes sync = { 0xFF, 0xFB };

TEST (AudioContainer, TestsRunInOrder)
{
    const Bytes wave64 = { 0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00 };
    constexpr std::size_t mib = 1048576;
    struct Case
    {
        const char* name;
        Bytes bytes;
        AudioContainer expected;
    };
    // A tag with the footer flag 0x10 takes 10 + 16 + 10 = 36 bytes, so fLaC at 36 is found and at
    // 26 it is not. FLAC and a frame sync are looked for behind a tag, OggS is not. The search for
    // a sync covers 1 MiB counted from the end of the tag: with a 14-byte tag, a sync ending at 14
    // + 1048576 still counts and one ending a byte later does not.
    const Case cases[] = {
        { "nothing", {}, AudioContainer::empty },
        { "RIFF", text ("RIFF"), AudioContainer::wav_or_aiff },
        { "RIFX", text ("RIFX"), AudioContainer::wav_or_aiff },
        { "RF64", text ("RF64"), AudioContainer::wav_or_aiff },
        { "FORM", text ("FORM"), AudioContainer::wav_or_aiff },
        { "RIFF before ftyp", text ("RIFFftyp"), AudioContainer::wav_or_aiff },
        { "three letters of RIFF", text ("RIF"), AudioContainer::unknown },
        { "Wave64", wave64, AudioContainer::wav_or_aiff },
        { "Wave64 cut to 15 bytes", Bytes (wave64.begin(), wave64.end() - 1), AudioContainer::unknown },
        { "fLaC", text ("fLaC"), AudioContainer::flac },
        { "fLaC before ftyp", text ("fLaCftyp"), AudioContainer::flac },
        { "fLaC after an ID3 tag", join ({ id3 ({ 0, 0, 0, 16 }, 16), text ("fLaC") }), AudioContainer::flac },
        { "tag length with a footer", join ({ id3 ({ 0, 0, 0, 16 }, 26, 0x10), text ("fLaC") }), AudioContainer::flac },
        { "fLaC where a footer would be", join ({ id3 ({ 0, 0, 0, 16 }, 16, 0x10), text ("fLaC") }), AudioContainer::unknown },
        // 0x81 keeps its top bit: 0x81 * 128 + 0 = 16512, not the 128 a masked size gives.
        { "size bytes taken as they stand", join ({ id3 ({ 0, 0, 0x81, 0 }, 16512), text ("fLaC") }), AudioContainer::flac },
        { "fLaC cut short after a tag", join ({ id3 ({ 0, 0, 0, 16 }, 16), text ("fLa") }), AudioContainer::unknown },
        { "OggS", text ("OggS"), AudioContainer::ogg },
        { "OggS before a frame sync", join ({ text ("OggS"), sync }), AudioContainer::ogg },
        { "OggS after an ID3 tag", join ({ id3 ({ 0, 0, 0, 4 }, 4), text ("OggS") }), AudioContainer::unknown },
        { "ftyp at 4", text ("\x18\x01\x02\x03" "ftypM4A "), AudioContainer::mp4 },
        { "ftyp before a frame sync", join ({ text ("abcdftyp"), sync }), AudioContainer::mp4 },
        { "frame sync at 0", sync, AudioContainer::mpeg },
        { "three top bits only", Bytes { 0xFF, 0xE0 }, AudioContainer::mpeg },
        { "two top bits", Bytes { 0xFF, 0xDF, 0x00 }, AudioContainer::unknown },
        { "sync as the last byte", Bytes { 0x00, 0xFF }, AudioContainer::unknown },
        { "sync after an ID3 tag", join ({ id3 ({ 0, 0, 0, 4 }, 4), sync }), AudioContainer::mpeg },
        { "sync only inside the tag", id3 ({ 0, 0, 0, 4 }, 4, 0) /* replaced below */, AudioContainer::unknown },
        { "sync ending just inside 1 MiB", join ({ id3 ({ 0, 0, 0, 4 }, 4), Bytes (mib - 2, 0), sync }), AudioContainer::mpeg },
        { "sync ending past 1 MiB", join ({ id3 ({ 0, 0, 0, 4 }, 4), Bytes (mib - 1, 0), sync }), AudioContainer::unknown },
        { "tag longer than the file", id3 ({ 0x7F, 0x7F, 0x7F, 0x7F }, 4), AudioContainer::unknown },
    };
    for (const auto& c : cases)
    {
        auto bytes = c.bytes;
        if (std::string (c.name) == "sync only inside the tag")
        {
            // The tag's body is bytes 10 to 13, so this sync lies inside it. The search has to
            // start at 14 and find nothing.
            bytes[10] = 0xFF;
            bytes[11] = 0xFB;
        }
        EXPECT_EQ (velmora::sniff_audio_container (bytes), c.expected) << c.name;
    }
}

TEST (AudioContainer, Id3TagLength)
{
    // The length includes the ten header bytes, and ten more for a footer: 5 + 10 + 10 = 25.
    EXPECT_EQ (velmora::id3v2_tag_length (id3 ({ 0, 0, 0, 0 }, 0)), 10u);
    EXPECT_EQ (velmora::id3v2_tag_length (id3 ({ 0, 0, 2, 1 }, 0)), 2u * 128 + 1 + 10);
    EXPECT_EQ (velmora::id3v2_tag_length (id3 ({ 0, 0, 0, 5 }, 0, 0x10)), 25u);
    // The size bytes are joined by shifting seven bits and OR-ing, not by adding: 255 * 128 | 255
    // is 32767, where a sum would give 32895. All four give 536870911, plus 10 for the header.
    EXPECT_EQ (velmora::id3v2_tag_length (id3 ({ 0xFF, 0xFF, 0xFF, 0xFF }, 0)),
               ((((0xFFull * 128) | 0xFF) * 128 | 0xFF) * 128 | 0xFF) + 10);
    // Nine bytes are too few for a header, and other letters are no tag; both give 0 instead of an
    // error.
    EXPECT_EQ (velmora::id3v2_tag_length (text ("ID3 short")), 0u);
    EXPECT_EQ (velmora::id3v2_tag_length (text ("ID4 and more")), 0u);
}

} // namespace
