// The replies of the text command interface and the dismissal of each notice.

#include "tests/app/state/processor_fixture.h"

namespace
{

using Replies = velmora::test::StateProcessor;

// The words go straight to the static readNumberWord, so no processor is made. Its two outputs are
// exclusive: an accepted word sets the number and leaves the reply, a refused one sets the reply
// and leaves the number.
TEST_F (Replies, NumberWordsReadTheirLeadingNumberAndOthersAreRefused)
{
    const struct
    {
        const char* word;
        bool accepted;
        // Only compared for accepted words; the 0.0 of a refused row is a filler.
        double value;
    } cases[] = {
        { "12.5", true, 12.5 }, { "+2", true, 2.0 },  { "-0.25", true, -0.25 }, { "1e3", true, 1000.0 },
        { "1-2", true, 1.0 },   { ".", true, 0.0 },   { "1,5", false, 0.0 },    { "12a", false, 0.0 },
        { "", false, 0.0 },     { "1e999", false, 0.0 }, { "-1e999", false, 0.0 },
        // Only the characters are tested: a word in them that is no whole number reads its lead.
        { "1e-3", true, 0.001 }, { "3E2", true, 300.0 }, { "1.2.3", true, 1.2 }, { "e", true, 0.0 },
        { "-", true, 0.0 },      { "12 ", false, 0.0 }, { "inf", false, 0.0 },
        { "+-1", true, 0.0 },    { "--1", true, 0.0 },  { "+.5e1", true, 5.0 },
        // An exponent longer than any integer holds: too large is no number, too small is 0.
        { "1e99999999999", false, 0.0 }, { "1e4294967297", false, 0.0 }, { "-1e4294967297", false, 0.0 },
        { "1e-4294967297", true, 0.0 },  { "123456789012345678901234567890e-4294967297", true, 0.0 },
    };
    for (const auto& c : cases)
    {
        // No row yields 7 and no refusal reads "before", so a write to the wrong output shows.
        std::string reply = "before";
        double number = 7.0;
        EXPECT_EQ (vm_app::Processor::readNumberWord (reply, c.word, number), c.accepted) << c.word;
        if (c.accepted)
        {
            EXPECT_EQ (number, c.value) << c.word;
            EXPECT_EQ (reply, "before") << c.word;
        }
        else
        {
            EXPECT_EQ (number, 7.0) << c.word;
            EXPECT_EQ (reply, "'" + std::string (c.word) + "' is not a number") << c.word;
        }
    }
}

TEST_F (Replies, ALineNotCarriedOutRepliesWithTheStatusLine)
{
    auto& p = make();
    std::string reply;
    // With no status line yet, the reply is a fixed sentence instead of an empty text.
    EXPECT_FALSE (vm_app::Processor::statusReply (p, reply));
    EXPECT_EQ (reply, "there was nothing to do");

    install (p);
    // The marker at -5 is refused, and the refusal leaves its reason in the status line, which the
    // next reply must carry word for word.
    EXPECT_FALSE (p.run (velmora::AddMarker { -5.0, "Before", std::nullopt, "", 0 }, velmora::AddedAt::editor, false));
    const auto refusal = p.statusLine().toStdString();
    ASSERT_FALSE (refusal.empty());
    EXPECT_FALSE (vm_app::Processor::statusReply (p, reply));
    EXPECT_EQ (reply, refusal);
    // Replying only reads the status line; the text stays up until it is dismissed.
    EXPECT_EQ (p.statusLine().toStdString(), refusal);
}

TEST_F (Replies, EachNoticeIsDismissedAndTellsOnlyWhenItWasShown)
{
    struct Counter : vm_app::Processor::Listener
    {
        int told = 0;
        void processorChanged() override { ++told; }
    } counter;
    auto& p = make();
    p.addListener (&counter);
    // Nothing is shown yet, so none of these calls may notify the listener.
    p.dismissStatus();
    p.dismissResult();
    p.dismissOpenError();
    p.dismissExportResult();
    p.dismissSaveProblem (false);
    EXPECT_EQ (counter.told, 0);

    p.setStatus ("Something.");
    // Setting the status may notify too, so the count restarts and the 1 below belongs to the
    // dismissal alone.
    counter.told = 0;
    p.dismissStatus();
    EXPECT_TRUE (p.statusLine().isEmpty());
    EXPECT_EQ (counter.told, 1);

    // Starts as true, so only a callback that passes false can change it.
    bool heard = true;
    p.whenSaved ([&] (bool saved) { heard = saved; });
    p.dismissSaveProblem (true);
    EXPECT_TRUE (heard) << "keep waiting leaves the wait alone";
    p.dismissSaveProblem (false);
    EXPECT_FALSE (heard);
    // The processor belongs to the fixture and outlives this body, while the counter is a local,
    // so it has to be taken off the list here.
    p.removeListener (&counter);
}

} // namespace
