/*
 * Compares the finished line of a done event with its full expected text, so the names, order and
 * formatting of the members are all fixed. sample_report supplies the shared values,
 * common_members holds the matching text, and the rows differ just in the vocals part. A second
 * test looks at single members when there are no timings and the request is empty.
 */
#include "worker/protocol/done_event.h"
#include "worker/protocol/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using vm_worker::Report;
using vm_worker::Request;
using vm_worker::VocalsResult;

Report sample_report()
{
    Report report;
    report.cacheDir = "/cache/pcm-bb/cfe3-cft5-0123abcd";
    report.published = true;
    report.fromCache = false;
    report.fileSha = "aa";
    report.pcmSha = "bb";
    report.analysisKey = "cfe3-cft5-0123abcd";
    report.views = 3;
    report.viewsAtOnce = 3;
    // The timings are listed out of order on purpose: the event sorts them by byte value, which
    // puts the capital Z before decode and mel.
    report.seconds = { { "mel", 0.5 }, { "decode", 1.25 }, { "Z", 2.0 } };
    report.warnings = { "not in the event" };
    return report;
}

// The closing brace is left off so that a row can either end the object or add a vocals member
// first.
const std::string common_members =
    "{\"ev\":\"done\",\"pcmSha\":\"bb\",\"analysisKey\":\"cfe3-cft5-0123abcd\",\"cacheDir\":\"/cache/pcm-bb/cfe3-cft5-0123abcd\","
    "\"published\":true,\"requestId\":\"req-7\",\"fileSha\":\"aa\",\"fromCache\":false,\"views\":3,\"viewsAtOnce\":3,"
    "\"seconds\":{\"Z\":2.0,\"decode\":1.25,\"mel\":0.5}";

TEST (DoneEvent, MembersInTheirOrder)
{
    Request request;
    request.requestId = "req-7";

    VocalsResult found;
    found.cacheDir = "/cache/pcm-bb/cvo1-89abcdef";
    found.published = true;
    found.fromCache = true;
    found.key = "cvo1-89abcdef";
    found.modelSha256 = "cc";

    // The key is set here, yet the expected line holds just the missing text: a missing result
    // leaves the other vocals members out.
    VocalsResult missing;
    missing.missing = "The vocal model could not be run: no.";
    missing.key = "cvo1-89abcdef";

    struct Row { const char* name; std::optional<VocalsResult> vocals; std::string line; };
    const std::vector<Row> rows {
        { "without vocals", std::nullopt, common_members + "}\n" },
        { "with a vocals folder", found,
          common_members + ",\"vocals\":{\"cacheDir\":\"/cache/pcm-bb/cvo1-89abcdef\",\"published\":true,\"fromCache\":true,"
                           "\"key\":\"cvo1-89abcdef\",\"modelSha256\":\"cc\"}}\n" },
        { "with vocals missing", missing, common_members + ",\"vocals\":{\"missing\":\"The vocal model could not be run: no.\"}}\n" },
    };
    for (const auto& row : rows)
    {
        Report report = sample_report();
        report.vocals = row.vocals;
        EXPECT_EQ (vm_worker::event_line (vm_worker::done_event (report, request)), row.line) << row.name;
    }
}

TEST (DoneEvent, NoTimingsGiveAnEmptyObject)
{
    Report report = sample_report();
    report.seconds.clear();
    report.fromCache = true;
    report.viewsAtOnce = 0;
    // A default request still yields a requestId member, as an empty string. at throws if a member
    // is absent, so these lines also check that it is there.
    const auto event = vm_worker::done_event (report, Request {});
    EXPECT_EQ (event.at ("seconds").dump(), "{}");
    EXPECT_EQ (event.at ("viewsAtOnce").dump(), "0");
    EXPECT_EQ (event.at ("requestId").dump(), "\"\"");
}

} // namespace
