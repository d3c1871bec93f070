/*
 * Checks the texts that identify and date a document: random UUIDs and UTC times. The UUIDs are
 * tested by form and by not repeating, since their values cannot be predicted. The calendar
 * conversion is tested on fixed seconds, and the current-time text is then compared with that
 * conversion.
 */
#include "core/decoder/identity_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

namespace
{

TEST (IdentityTexts, UuidsAreVersionFourInTheirGroups)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        const std::string id = velmora::random_uuid();
        // Stops the test on a wrong length, because the fixed positions read below would otherwise
        // lie outside the text.
        ASSERT_EQ (id.size(), 36u) << id;
        for (std::size_t k = 0; k < id.size(); ++k)
        {
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ (id[k], '-') << id;
            else
                EXPECT_NE (std::string ("0123456789abcdef").find (id[k]), std::string::npos) << id;
        }
        EXPECT_EQ (id[14], '4') << id; // the 15th character
        // The variant's two top bits are 10, which leaves only 8, 9, a or b for this digit.
        EXPECT_NE (std::string ("89ab").find (id[19]), std::string::npos) << id; // the 20th
        seen.insert (id);
    }
    EXPECT_EQ (seen.size(), 200u);
}

TEST (IdentityTexts, UtcTextsFollowTheCalendar)
{
    struct Case
    {
        const char* name;
        std::int64_t seconds;
        const char* text;
    };
    // Negative seconds must round down to the day before, so -1 is the last second of 1969. The
    // years 1000 and 9999 need more than 32 bits.
    const Case cases[] = {
        { "the epoch", 0, "1970-01-01T00:00:00Z" },
        { "a second before midnight ending 1999", 946684799, "1999-12-31T23:59:59Z" },
        { "midnight starting 2000", 946684800, "2000-01-01T00:00:00Z" },
        { "leap day 2000", 951782400, "2000-02-29T00:00:00Z" },
        { "leap day 2024 afternoon", 1709164800 + 13 * 3600 + 5 * 60 + 7, "2024-02-29T13:05:07Z" },
        { "before the epoch", -1, "1969-12-31T23:59:59Z" },
        { "the year 1000", -30610224000, "1000-01-01T00:00:00Z" },
        { "the last second of 9999", 253402300799, "9999-12-31T23:59:59Z" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::utc_text_of_seconds (c.seconds), c.text) << c.name;
}

TEST (IdentityTexts, NowIsTheCurrentSecond)
{
    using namespace std::chrono;
    // The clock is read on both sides of the call, so a second that turns over in between does not
    // fail the test.
    const auto before = floor<seconds> (system_clock::now()).time_since_epoch().count();
    const std::string now = velmora::utc_now_text();
    const auto after = floor<seconds> (system_clock::now()).time_since_epoch().count();
    EXPECT_EQ (now.size(), 20u);
    EXPECT_TRUE (now == velmora::utc_text_of_seconds (before) || now == velmora::utc_text_of_seconds (after)) << now;
}

} // namespace
