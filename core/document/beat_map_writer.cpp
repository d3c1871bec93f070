#include "core/document/beat_map_file.h"

#include "core/document/record_writer.h"
#include "core/document/schema_error.h"
#include "core/files/files.h"

#include <stdexcept>

namespace velmora
{

std::string beat_map_to_text (const BeatMap& map)
{
    const Json document = map.to_json();
    if (! all_numbers_finite (document))
        throw SchemaError ("The beat map contains a number that is not finite.");
    // A map whose file would not open again (a text that is not UTF-8, hits that would be
    // dropped, an unlisted name) is refused here, before any text is made.
    check_writable (map);
    std::string text;
    try
    {
        text = document.dump_pretty();
    }
    catch (const std::domain_error& error)
    {
        throw SchemaError (std::string ("The beat map cannot be written: ") + error.what());
    }
    text += '\n';
    if (text.size() > beat_map_file_limit)
        throw SchemaError ("The beat map would make a file larger than 512 MiB, more than Velmora reads back, so it cannot be written.");
    return text;
}

void save_beat_map (const BeatMap& map, const std::filesystem::path& path, bool durable)
{
    const std::string text = beat_map_to_text (map);
    write_file_atomically (path, std::string_view (text), durable);
}

} // namespace velmora
