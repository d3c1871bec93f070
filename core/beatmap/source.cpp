/*
 * Moves the description of a map's audio between its record and JSON. Reading goes member by
 * member, and the first one that is missing or of the wrong kind ends it with a SchemaError, so
 * the caller never gets a half-filled record. The check before writing looks at texts and kept
 * members alone; the numbers and timingVerified are not examined.
 */
#include "core/beatmap/source.h"

#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"

namespace velmora
{

Json Source::to_json() const
{
    Json::Object o;
    add_member (o, "path", Json (path));
    add_member (o, "fileSha256", optional_json (fileSha256));
    add_member (o, "pcmSha256", optional_json (pcmSha256));
    add_member (o, "durationSec", Json (durationSec));
    add_member (o, "sampleRate", Json (sampleRate));
    add_member (o, "channels", Json (channels));
    add_member (o, "decoder", Json (decoder));
    add_member (o, "decoderOffsetSamples", Json (decoderOffsetSamples));
    add_member (o, "timingVerified", Json (timingVerified));
    add_member (o, "projectOffsetSec", Json (projectOffsetSec));
    return append_kept_keys (std::move (o), extras);
}

Source source_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Source source;
    // Two different paths: the parameter is the place in the document and serves refusals, while
    // source.path is the audio file's.
    source.path = r.text ("path");
    source.fileSha256 = r.text_or_null ("fileSha256");
    source.pcmSha256 = r.text_or_null ("pcmSha256");
    source.durationSec = r.number ("durationSec");
    source.sampleRate = r.whole ("sampleRate");
    source.channels = r.whole ("channels");
    source.decoder = r.text ("decoder");
    source.decoderOffsetSamples = r.whole ("decoderOffsetSamples");
    source.timingVerified = r.boolean ("timingVerified");
    source.projectOffsetSec = r.number ("projectOffsetSec");
    source.extras = r.take_rest();
    return source;
}

void check_writable (const Source& source, std::string_view path)
{
    const std::string p (path);
    check_writable_text (source.path, p + ".path");
    // An absent hash is written as null and has no text to judge; the test also keeps an empty
    // optional from being dereferenced.
    if (source.fileSha256)
        check_writable_text (*source.fileSha256, p + ".fileSha256");
    if (source.pcmSha256)
        check_writable_text (*source.pcmSha256, p + ".pcmSha256");
    check_writable_text (source.decoder, p + ".decoder");
    check_writable_extras (source.extras, p);
}

} // namespace velmora
