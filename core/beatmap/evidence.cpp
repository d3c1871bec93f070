/*
 * Reads, writes and checks the analysis evidence: frame activations, onset envelopes, a novelty
 * curve and the meters found. Each numeric rule is a function that returns a fault or nothing, and
 * the reader and the writer throw that fault in their own wording. Counts and rates are judged
 * first, then the counts are held against the song's length, and only then are the byte arrays
 * unpacked or measured. That order matters, because later steps divide by the rates and cast the
 * counts to unsigned.
 */
#include "core/beatmap/evidence.h"

#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"
#include "core/json/json_writer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

namespace velmora
{
namespace
{

// The rules beyond kinds that the decoder and find-similar rely on: they divide by the rates
// and index the arrays by the counts. The reader and the writer judge a record by the same
// rules, each in its own words, so nothing is written that would not open again.
struct Fault
{
    // Full path of the member at fault, such as "evidence.onset.hop"; either wording is joined to
    // it.
    std::string place;
    std::string read_sentence; ///< after "<place>: "
    std::string write_clause;  ///< for unwritable()
};

// Uses the JSON writer's number form, so a message spells the value as the document does.
std::string number_text (double value)
{
    std::string text;
    JsonWriter::write_number (text, Json (value));
    return text;
}

// Gives "1 byte", but "0 bytes" and "2 bytes". The plural is a bare "s", so the noun must be one
// that takes it.
std::string counted (std::uint64_t count, std::string_view noun)
{
    return std::to_string (count) + " " + std::string (noun) + (count == 1 ? "" : "s");
}

// Has to pass before the count reaches length_fault or checked_binary, where it is cast to
// unsigned: -1 would become 18446744073709551615 there.
std::optional<Fault> count_fault (std::int64_t count, const std::string& place, std::string_view noun)
{
    if (count >= 0)
        return std::nullopt;
    return Fault { place, "expected a " + std::string (noun) + " from 0, found " + std::to_string (count) + ".",
                   "the " + std::string (noun) + " is below 0" };
}

// The count must already be known to be 0 or more. With a count of 3, two bytes and "frame" for
// each, the reader's wording is "expected 3 bytes, one for each frame, found 2."
std::optional<Fault> length_fault (const BinaryField& field, std::int64_t count, const std::string& place,
                                   std::string_view each)
{
    if (static_cast<std::uint64_t> (count) == field.bytes.size())
        return std::nullopt;
    return Fault { place,
                   "expected " + counted (static_cast<std::uint64_t> (count), "byte") + ", one for each "
                       + std::string (each) + ", found " + std::to_string (field.bytes.size()) + ".",
                   "it holds " + counted (field.bytes.size(), "byte") + " for "
                       + counted (static_cast<std::uint64_t> (count), each) };
}

// Takes the finished comparison and the value as text, so that whole and fractional rates can
// share it. A NaN rate compares as not above 0 and is refused too.
std::optional<Fault> rate_fault (bool positive, const std::string& place, std::string_view noun,
                                 const std::string& found)
{
    if (positive)
        return std::nullopt;
    return Fault { place, "expected a " + std::string (noun) + " above 0, found " + found + ".",
                   "the " + std::string (noun) + " is not above 0" };
}

std::optional<Fault> ceiling_fault (bool within, const std::string& place, const std::string& expected,
                                    const std::string& found, const std::string& clause)
{
    if (within)
        return std::nullopt;
    return Fault { place, "expected " + expected + ", found " + found + ".", clause };
}

// A record without values (the default one, for a map never decoded) has zero rates and is
// accepted, so that a fresh map's document opens again. A record with values must have rates
// the analysis could have made, so that its counts stand for a real song.
std::optional<Fault> onset_rate_fault (const OnsetEvidence& onset, const std::string& path)
{
    if (auto fault = count_fault (onset.n, path + ".n", "value count"))
        return fault;
    if (onset.n > 0)
    {
        if (auto fault = rate_fault (onset.hop > 0, path + ".hop", "hop", std::to_string (onset.hop)))
            return fault;
        if (auto fault = rate_fault (onset.sampleRate > 0, path + ".sampleRate", "sample rate",
                                     std::to_string (onset.sampleRate)))
            return fault;
        const auto most_rate = std::to_string (evidence_most_sample_rate_hz);
        if (auto fault = ceiling_fault (onset.sampleRate <= evidence_most_sample_rate_hz, path + ".sampleRate",
                                        "a sample rate of at most " + most_rate + " Hz", std::to_string (onset.sampleRate),
                                        "the sample rate is above " + most_rate + " Hz"))
            return fault;
        // The fewest samples between two values that keep them within the most values a second.
        const auto least_hop = static_cast<std::int64_t> (
            std::ceil (static_cast<double> (onset.sampleRate) / evidence_most_onset_values_per_second));
        // Rounding up is what keeps the limit: if it were 100 values a second, 22050 Hz would give
        // 220.5 and a least hop of 221, since a hop of 220 would already be slightly too fast.
        const auto least_text = std::to_string (least_hop);
        if (auto fault = ceiling_fault (onset.hop >= least_hop, path + ".hop",
                                        "a hop of at least " + least_text + " samples at " + std::to_string (onset.sampleRate) + " Hz",
                                        std::to_string (onset.hop), "the hop is below " + least_text + " samples"))
            return fault;
    }
    return std::nullopt;
}

// Used on the writing side, where the envelopes are already in memory. The reader calls
// onset_rate_fault alone and has each envelope's length judged as it is unpacked.
std::optional<Fault> onset_fault (const OnsetEvidence& onset, const std::string& path)
{
    if (auto fault = onset_rate_fault (onset, path))
        return fault;
    if (auto fault = length_fault (onset.full.data, onset.n, path + ".full.data", "value"))
        return fault;
    return length_fault (onset.low.data, onset.n, path + ".low.data", "value");
}

// Frames a song of song_seconds may have at rate_hz: one for each started frame period, and a
// few more, since the analysis counts a frame at both ends and rounds the resampled length.
constexpr double spare_frames = 4.0;

// Shared by the frames and the onset values. The caller must have passed the rate checks and must
// skip empty records, so that rate_hz is a usable number above 0.
std::optional<Fault> song_length_fault (std::int64_t count, double rate_hz, double song_seconds, const std::string& place,
                                        std::string_view noun, const std::string& rate_words)
{
    // A song longer than any real one would make room for counts no analysis makes.
    if (! (song_seconds <= evidence_longest_song_seconds))
    {
        // A NaN length comes here too, because the test asks for "not at most" the limit. Beyond
        // this branch the length is a real number, though it may still be negative.
        const auto longest = number_text (evidence_longest_song_seconds);
        return Fault { place,
                       "expected " + std::string (noun) + "s of a song of at most " + longest + " seconds, found a song of "
                           + number_text (song_seconds) + " seconds.",
                       "it counts " + std::string (noun) + "s of a song of " + number_text (song_seconds)
                           + " seconds, longer than " + longest };
    }
    // A song of 10.01 seconds at 50 frames a second gives 500.5, rounded up to 501, plus 4 spare:
    // 505 frames pass and 506 do not. A negative length counts as zero and leaves room for the
    // spare frames only.
    const double most = std::max (0.0, std::ceil (song_seconds * rate_hz)) + spare_frames;
    if (static_cast<double> (count) <= most)
        return std::nullopt;
    // The limit is already a whole number, so the cast only drops the fraction from the message.
    const auto most_text = std::to_string (static_cast<std::int64_t> (most));
    return Fault { place,
                   "expected at most " + most_text + " " + std::string (noun) + "s for a song of " + number_text (song_seconds)
                       + " seconds (" + rate_words + "), found " + std::to_string (count) + ".",
                   "it counts " + counted (static_cast<std::uint64_t> (count), noun) + " for a song of "
                       + number_text (song_seconds) + " seconds, which needs at most " + most_text };
}

std::optional<Fault> frames_for_song_fault (const Evidence& evidence, double song_seconds, const std::string& path)
{
    // An empty record passes whatever the song's length, even one above the limit. With frames
    // present, frame_rate_fault must have passed first, as fps is used as the rate.
    if (evidence.nFrames <= 0)
        return std::nullopt;
    return song_length_fault (evidence.nFrames, evidence.fps, song_seconds, path + ".nFrames", "frame",
                              number_text (evidence.fps) + " frames a second");
}

std::optional<Fault> onset_for_song_fault (const OnsetEvidence& onset, double song_seconds, const std::string& path)
{
    // Keeps the division below from meeting the zero hop that an empty record may have; for a
    // record with values, onset_rate_fault has already required a hop above 0.
    if (onset.n <= 0)
        return std::nullopt;
    // Values a second: a hop of 441 samples at 44100 Hz gives 100.
    const double rate_hz = static_cast<double> (onset.sampleRate) / static_cast<double> (onset.hop);
    return song_length_fault (onset.n, rate_hz, song_seconds, path + ".n", "value",
                              "a hop of " + std::to_string (onset.hop) + " at " + std::to_string (onset.sampleRate) + " Hz");
}

std::optional<Fault> frame_rate_fault (const Evidence& evidence, const std::string& path)
{
    if (auto fault = count_fault (evidence.nFrames, path + ".nFrames", "frame count"))
        return fault;
    if (evidence.nFrames > 0)
    {
        // Zero, negative and NaN rates stop here, so the ceiling below is only asked about a rate
        // above 0.
        if (auto fault = rate_fault (evidence.fps > 0.0, path + ".fps", "frame rate", number_text (evidence.fps)))
            return fault;
        const auto most = number_text (evidence_most_frames_per_second);
        if (auto fault = ceiling_fault (evidence.fps <= evidence_most_frames_per_second, path + ".fps",
                                        "a frame rate of at most " + most + " frames a second", number_text (evidence.fps),
                                        "the frame rate is above " + most + " frames a second"))
            return fault;
    }
    return std::nullopt;
}

// The writer's counterpart to the reader's steps: the count is proved not negative before the two
// arrays are measured against it.
std::optional<Fault> frames_fault (const Evidence& evidence, const std::string& path)
{
    if (auto fault = frame_rate_fault (evidence, path))
        return fault;
    if (auto fault = length_fault (evidence.beat, evidence.nFrames, path + ".beat", "frame"))
        return fault;
    return length_fault (evidence.downbeat, evidence.nFrames, path + ".downbeat", "frame");
}

void refuse_read (const std::optional<Fault>& fault)
{
    if (fault)
        throw SchemaError (fault->place + ": " + fault->read_sentence);
}

// Takes the same fault as refuse_read but passes on the other wording, so a rule changed in one
// place changes for both directions.
void refuse_write (const std::optional<Fault>& fault)
{
    if (fault)
        throw unwritable (fault->place, fault->write_clause);
}

// Each field is unpacked no further than its count, so a field far longer than its record
// needs costs no more than a right one (four fields of 256 MiB once took 1 GB and 3.4 s), and
// one too short is refused before the next is unpacked.
BinaryField checked_binary (ObjectReader& r, std::string_view key, std::int64_t count, std::string_view each)
{
    // The cast relies on the caller having refused negative counts, which the rate checks do for
    // both nFrames and n.
    BinaryField field = r.binary (key, static_cast<std::uint64_t> (count), each);
    // The bound given to the unpacking only deals with a field that is too long; this finds one
    // that is too short.
    refuse_read (length_fault (field, count, r.key_path (key), each));
    return field;
}

ScaledBytes scaled_bytes_from_reader (ObjectReader& r, std::optional<std::int64_t> count)
{
    ScaledBytes scaled;
    scaled.scale = r.number ("scale");
    // Without a count there is nothing to measure against, so data of whatever length is accepted.
    scaled.data = count ? checked_binary (r, "data", *count, "value") : r.binary ("data");
    scaled.extras = r.take_rest();
    return scaled;
}

// An envelope inside an onset record must hold one byte for each of its n values.
ScaledBytes envelope_from_json (ObjectReader& onset, std::string_view key, std::int64_t n)
{
    // The envelope gets its own reader under the longer path, so its faults name the envelope's
    // member and its unknown members stay with it, not with the onset record.
    ObjectReader r (onset.take (key), onset.key_path (key));
    return scaled_bytes_from_reader (r, n);
}

} // namespace

Json ScaledBytes::to_json() const
{
    Json::Object o;
    add_member (o, "scale", Json (scale));
    add_member (o, "data", Json (encode_binary_text (data)));
    return append_kept_keys (std::move (o), extras);
}

Json OnsetEvidence::to_json() const
{
    Json::Object o;
    add_member (o, "hop", Json (hop));
    add_member (o, "sampleRate", Json (sampleRate));
    // Written from the field, not counted from the envelopes, so code that changes their bytes
    // must update n as well.
    add_member (o, "n", Json (n));
    add_member (o, "full", full.to_json());
    add_member (o, "low", low.to_json());
    return append_kept_keys (std::move (o), extras);
}

Json Evidence::to_json() const
{
    Json::Object o;
    add_member (o, "fps", Json (fps));
    add_member (o, "nFrames", Json (nFrames));
    add_member (o, "logitRange", list_json (logitRange));
    add_member (o, "beat", Json (encode_binary_text (beat)));
    add_member (o, "downbeat", Json (encode_binary_text (downbeat)));
    add_member (o, "onset", onset.to_json());
    add_member (o, "novelty", novelty.to_json());
    add_member (o, "dominantMeter", Json (dominantMeter));
    add_member (o, "meterSet", list_json (meterSet));
    return append_kept_keys (std::move (o), extras);
}

ScaledBytes scaled_bytes_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    // A record read by itself carries no value count, hence no expected length.
    return scaled_bytes_from_reader (r, std::nullopt);
}

OnsetEvidence onset_from_json (Json value, std::string_view path, double song_seconds)
{
    ObjectReader r (std::move (value), std::string (path));
    OnsetEvidence onset;
    onset.hop = r.whole ("hop");
    onset.sampleRate = r.whole ("sampleRate");
    onset.n = r.whole ("n");
    // Must come before the song check, which divides by hop, and before the envelopes, whose
    // unpacking is bounded by n.
    refuse_read (onset_rate_fault (onset, r.path()));
    refuse_read (onset_for_song_fault (onset, song_seconds, r.path()));
    onset.full = envelope_from_json (r, "full", onset.n);
    onset.low = envelope_from_json (r, "low", onset.n);
    onset.extras = r.take_rest();
    return onset;
}

Evidence evidence_from_json (Json value, std::string_view path, double song_seconds)
{
    ObjectReader r (std::move (value), std::string (path));
    Evidence evidence;
    evidence.fps = r.number ("fps");
    evidence.nFrames = r.whole ("nFrames");
    // Settles the sign of nFrames and the range of fps before the next check multiplies by the
    // rate and the arrays are unpacked to that count.
    refuse_read (frame_rate_fault (evidence, r.path()));
    refuse_read (frames_for_song_fault (evidence, song_seconds, r.path()));
    evidence.logitRange = r.number_list ("logitRange");
    evidence.beat = checked_binary (r, "beat", evidence.nFrames, "frame");
    evidence.downbeat = checked_binary (r, "downbeat", evidence.nFrames, "frame");
    // The onset record has its own count and rate, so it is held against the same song length
    // separately from the frames.
    evidence.onset = onset_from_json (r.take ("onset"), r.key_path ("onset"), song_seconds);
    evidence.novelty = curve_from_json (r.take ("novelty"), r.key_path ("novelty"));
    evidence.dominantMeter = r.whole ("dominantMeter");
    evidence.meterSet = r.whole_list ("meterSet");
    evidence.extras = r.take_rest();
    return evidence;
}

void check_writable (const Evidence& evidence, std::string_view path, double song_seconds)
{
    const std::string p (path);
    // Goes first because the song check below takes a usable frame rate for granted; the onset
    // pair further down keeps the same order for its hop.
    refuse_write (frames_fault (evidence, p));
    refuse_write (frames_for_song_fault (evidence, song_seconds, p));
    refuse_write (onset_fault (evidence.onset, p + ".onset"));
    refuse_write (onset_for_song_fault (evidence.onset, song_seconds, p + ".onset"));
    // The envelopes and the onset record have no check of their own, so their kept members are
    // covered from here, each under its own path.
    check_writable_extras (evidence.onset.full.extras, p + ".onset.full");
    check_writable_extras (evidence.onset.low.extras, p + ".onset.low");
    check_writable_extras (evidence.onset.extras, p + ".onset");
    check_writable (evidence.novelty, p + ".novelty");
    check_writable_extras (evidence.extras, p);
}

} // namespace velmora
