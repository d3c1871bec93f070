/*
 * Builds the JSON object that reports a finished analysis from the report and the request's id.
 * Nothing is written here; the caller gets the object.
 */
#include "worker/protocol/done_event.h"

#include "core/platform/paths.h"
#include "core/platform/text_conversion.h"

namespace vm_worker
{
namespace
{

using Json = nlohmann::ordered_json;

// Used for both cache folders, so they appear in the same form.
std::string shown (const std::filesystem::path& path)
{
    return velmora::to_utf8 (velmora::display_path (path));
}

Json vocals_member (const VocalsResult& vocals)
{
    // The presence of a folder decides the shape: a reader can tell the cases apart by "cacheDir"
    // or "missing", which do not occur together.
    Json member = Json::object();
    if (vocals.cacheDir)
    {
        member["cacheDir"] = shown (*vocals.cacheDir);
        member["published"] = vocals.published;
        member["fromCache"] = vocals.fromCache;
        member["key"] = vocals.key;
        member["modelSha256"] = vocals.modelSha256;
    }
    else
    {
        member["missing"] = vocals.missing;
    }
    return member;
}

} // namespace

nlohmann::ordered_json done_event (const Report& report, const Request& request)
{
    // An ordered_json keeps members in the order they are first assigned, so moving one of these
    // lines changes the output.
    Json event = Json::object();
    event["ev"] = "done";
    event["pcmSha"] = report.pcmSha;
    event["analysisKey"] = report.analysisKey;
    event["cacheDir"] = shown (report.cacheDir);
    event["published"] = report.published;
    event["requestId"] = request.requestId;
    event["fileSha"] = report.fileSha;
    event["fromCache"] = report.fromCache;
    event["views"] = report.views;
    event["viewsAtOnce"] = report.viewsAtOnce;

    // std::map already orders its keys by byte value, which is the order the event wants.
    Json seconds = Json::object();
    for (const auto& [stage, value] : report.seconds)
        seconds[stage] = value;
    event["seconds"] = std::move (seconds);

    // Without a vocals part the member is left out, not set to null.
    if (report.vocals)
        event["vocals"] = vocals_member (*report.vocals);
    return event;
}

} // namespace vm_worker
