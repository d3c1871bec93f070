/*
 * Pins the build record and the about rows made from it to literal values, so that changing a
 * version or an identifier fails here until the new value is entered on purpose. buildInfo() hands
 * out one shared record, and aboutFacts() puts its fields into sentences, which is why the row
 * tests read the commit and engine version from the record. Values that differ between builds are
 * checked by their pattern alone.
 */
#include "app/build/AboutFacts.h"
#include "app/build/BuildInfo.h"

#include "core/version/version.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace
{

TEST (BuildInfo, NamesTheVersionAndTheSourceRevision)
{
    const auto& info = vm_app::buildInfo();
    EXPECT_EQ (info.version, "1.3.1");
    EXPECT_EQ (info.maker, "Tarnwick Ltd");
    EXPECT_EQ (info.engineVersion, velmora::library_version());
    // The whole text must match: twelve lowercase hex digits, or "unknown".
    EXPECT_TRUE (std::regex_match (info.commit, std::regex ("[0-9a-f]{12}|unknown"))) << info.commit;
    EXPECT_EQ (vm_app::appVersionText(), "Velmora 1.3.1 (" + info.commit + ")");
    EXPECT_EQ (vm_app::versionLine(), vm_app::appVersionText());
    EXPECT_TRUE (vm_app::siteUrl().starts_with ("https://")) << vm_app::siteUrl();
}

TEST (BuildInfo, RepeatsTheIdentifiersOfTheAnalysisAndTheMap)
{
    const auto& info = vm_app::buildInfo();
    EXPECT_EQ (info.decoderParams, "stage-ab-6");
    EXPECT_EQ (info.hitsParams, "lanes-3");
    EXPECT_EQ (info.frontend, "cfe3");
    EXPECT_EQ (info.decoderParamsFast, "stage-ab-4");
    EXPECT_EQ (info.frontendFast, "cfe2");
    EXPECT_EQ (info.features, "cft5");
    EXPECT_EQ (info.mapVersion, 3);
    EXPECT_EQ (info.frameworkVersion, "7.0.5");
    EXPECT_EQ (info.runtimeVersion, "1.30.0");
}

TEST (BuildInfo, ThreadsAskingAtOnceGetOneRecord)
{
    // Sized before the threads start and not resized, so the reference each thread holds stays
    // valid; each thread writes only its own slot.
    std::vector<const vm_app::BuildInfo*> seen (8, nullptr);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back ([&slot] { slot = &vm_app::buildInfo(); });
    // All threads must have finished before their slots are read.
    for (auto& thread : threads)
        thread.join();
    // Compares addresses, not contents. A slot left null beside filled ones would make a second
    // entry and fail too.
    EXPECT_EQ (std::set<const vm_app::BuildInfo*> (seen.begin(), seen.end()).size(), 1u);
}

TEST (AboutFacts, TwelveRowsInTheirOrder)
{
    const auto& info = vm_app::buildInfo();
    const auto facts = vm_app::aboutFacts();
    struct Row { const char* label; std::string text; };
    // Covers rows 0 to 8, which can be compared in full; rows 9 to 11 are checked one by one
    // below, partly by fragments.
    const Row rows[] = {
        { "Version", "1.3.1" },
        { "Commit", info.commit },
        { "Engine", "libvelmora " + info.engineVersion },
        { "Beat and bar decoder", "stage-ab-6 (stage-ab-4 with Fast analysis)" },
        { "Hits", "lanes-3" },
        { "Audio frontend", "cfe3, three passes (cfe2 with Fast analysis), features cft5" },
        { "Beat map format", "velmora.beatmap, version 3" },
        { "Model runtime", "ONNX Runtime 1.30.0 (in the helper vm-worker)" },
        { "User interface", "JUCE 7.0.5" },
    };
    // Stops the test on a wrong count, since the lines below index up to 11.
    ASSERT_EQ (facts.size(), 12u);
    for (std::size_t i = 0; i < std::size (rows); ++i)
    {
        EXPECT_EQ (facts[i].label, rows[i].label) << i;
        EXPECT_EQ (facts[i].text, rows[i].text) << rows[i].label;
        // An empty file means that the row opens no document; of the twelve, only row 10 names
        // one.
        EXPECT_TRUE (facts[i].file.empty()) << rows[i].label;
    }
    EXPECT_NE (facts[9].text.find ("Tarnwick Ltd"), std::string::npos) << facts[9].text;
    // Accepts any year from 2000 to 2099, so the test does not have to change with the notice.
    EXPECT_TRUE (std::regex_search (facts[9].text, std::regex ("20[0-9]{2}"))) << "the rights notice names a year";
    EXPECT_EQ (facts[10].label, "Third-party software");
    EXPECT_EQ (facts[10].text, "Velmora contains software of others, each under its own licence. Click to read the "
                               "notices (THIRD-PARTY-NOTICES.txt).");
    EXPECT_EQ (facts[10].file, "THIRD-PARTY-NOTICES.txt");
    EXPECT_EQ (facts[11].label, "libsoxr");
    EXPECT_NE (facts[11].text.find ("libsoxr.so.0"), std::string::npos);
    EXPECT_NE (facts[11].text.find ("GNU Lesser General Public License 2.1 or later"), std::string::npos);
    EXPECT_TRUE (facts[11].file.empty());
}

} // namespace
