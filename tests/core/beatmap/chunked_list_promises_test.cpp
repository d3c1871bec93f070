// What a caller of the chunked list may keep, beside what a std::vector lets it keep: element
// references taken to write, iterators across changes after them, and the list as it was when
// a write fails halfway (an allocation, an element's copy).

#include "core/beatmap/chunked_list.h"

#include "tests/support/failing_allocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

using velmora::ChunkedList;

namespace
{

// Copies that can be made to throw, and a text on the heap as a cue's, so that a copy also
// allocates; moves never throw, as a cue's do not.
int copies_left = -1; ///< below 0: copies never throw

struct CopyFailed : std::exception
{
};

struct Element
{
    int key = 0;
    std::string text;

    Element() = default;
    explicit Element (int k) : key (k), text ("element " + std::to_string (k) + " with a text too long for the small-string buffer") {}
    Element (const Element& other) : key (other.key), text (other.text) { count_copy(); }
    Element (Element&&) noexcept = default;
    Element& operator= (const Element& other)
    {
        count_copy();
        key = other.key;
        text = other.text;
        return *this;
    }
    Element& operator= (Element&&) noexcept = default;
    friend bool operator== (const Element&, const Element&) = default;

    static void count_copy()
    {
        if (copies_left == 0)
            throw CopyFailed();
        if (copies_left > 0)
            --copies_left;
    }
};

using List = ChunkedList<Element>;

List list_of (int n)
{
    List list;
    for (int i = 0; i < n; ++i)
        list.push_back (Element (i));
    return list;
}

std::vector<Element> vector_of (int n)
{
    std::vector<Element> v;
    v.reserve (1000); // room, so that nothing below moves a vector's elements
    for (int i = 0; i < n; ++i)
        v.push_back (Element (i));
    return v;
}

// The list read by index and by walking: the two must agree with each other and its size.
std::vector<Element> read_back (const List& list)
{
    std::vector<Element> walked (list.begin(), list.end());
    EXPECT_EQ (walked.size(), list.size());
    for (std::size_t i = 0; i < std::min (walked.size(), list.size()); ++i)
        EXPECT_EQ (walked[i], list[i]) << "index " << i;
    return walked;
}

// A change given to a list and a vector alike.
struct Change
{
    const char* name;
    std::function<void (List&)> list;
    std::function<void (std::vector<Element>&)> vector;
};

template <typename Container>
void erase_range (Container& c, std::ptrdiff_t from, std::ptrdiff_t to)
{
    c.erase (c.begin() + from, c.begin() + to);
}

} // namespace

TEST (ChunkedListPromises, AReferenceTakenToWriteStaysItsElementAsAVectorsDoes)
{
    // Each change leaves the vector's references to elements 5, 70 and 130 in place (its room is
    // reserved); 130 sits in the third chunk, [128, 192).
    const std::vector<Change> changes {
        { "a write to a neighbour in its chunk", [] (List& l) { l[6].key = -6; }, [] (auto& v) { v[6].key = -6; } },
        { "a write in another chunk", [] (List& l) { l[250].key = -1; }, [] (auto& v) { v[250].key = -1; } },
        { "push_back", [] (List& l) { for (int i = 0; i < 100; ++i) l.push_back (Element (1000 + i)); },
          [] (auto& v) { for (int i = 0; i < 100; ++i) v.push_back (Element (1000 + i)); } },
        { "pop_back", [] (List& l) { l.pop_back(); }, [] (auto& v) { v.pop_back(); } },
        { "an insert after its chunk", [] (List& l) { l.insert (l.cbegin() + 250, Element (-2)); },
          [] (auto& v) { v.insert (v.begin() + 250, Element (-2)); } },
        { "an erase just after it", [] (List& l) { erase_range (l, 131, 140); }, [] (auto& v) { erase_range (v, 131, 140); } },
        { "an erase across chunks after it", [] (List& l) { erase_range (l, 140, 290); }, [] (auto& v) { erase_range (v, 140, 290); } },
        { "erase_if after it", [] (List& l) { erase_if (l, [] (const Element& e) { return e.key > 131 && e.key % 3 == 0; }); },
          [] (auto& v) { std::erase_if (v, [] (const Element& e) { return e.key > 131 && e.key % 3 == 0; }); } },
        { "resize smaller", [] (List& l) { l.resize (131); }, [] (auto& v) { v.resize (131); } },
        { "resize larger", [] (List& l) { l.resize (500); }, [] (auto& v) { v.resize (500); } },
    };
    const std::size_t held[] = { 5, 70, 130 };
    for (const auto& change : changes)
    {
        List list = list_of (300);
        std::vector<Element> vector = vector_of (300);
        std::vector<Element*> ours;
        std::vector<Element*> theirs;
        for (const std::size_t i : held)
        {
            ours.push_back (&list[i]);
            theirs.push_back (&vector[i]);
        }
        {
            // An undo step's copy taken after the references and let go after the change.
            const List snapshot = list;
            change.list (list);
            change.vector (vector);
            ASSERT_EQ (read_back (snapshot), vector_of (300)) << change.name << ": the copy changed";
        }
        ASSERT_EQ (read_back (list), vector) << change.name;
        for (std::size_t h = 0; h < std::size (held); ++h)
        {
            const std::size_t i = held[h];
            EXPECT_EQ (ours[h], &std::as_const (list)[i]) << change.name << ": element " << i << " moved";
            EXPECT_EQ (*ours[h], *theirs[h]) << change.name << ": element " << i;
            ours[h]->text = "written";
            theirs[h]->text = "written";
        }
        const List later = list;
        EXPECT_EQ (read_back (later), vector) << change.name << ": a write through a kept reference";
    }
}

TEST (ChunkedListPromises, AnIteratorKeptAcrossAChangeAfterItGoesOnAsAVectorsDoes)
{
    const std::vector<Change> changes {
        { "an erase across chunks after it", [] (List& l) { erase_range (l, 11, 100); }, [] (auto& v) { erase_range (v, 11, 100); } },
        { "an erase of whole chunks after it", [] (List& l) { erase_range (l, 64, 192); }, [] (auto& v) { erase_range (v, 64, 192); } },
        { "an erase in its chunk after it", [] (List& l) { erase_range (l, 20, 30); }, [] (auto& v) { erase_range (v, 20, 30); } },
        { "erase_if after it", [] (List& l) { erase_if (l, [] (const Element& e) { return e.key > 10 && e.key % 2 == 0; }); },
          [] (auto& v) { std::erase_if (v, [] (const Element& e) { return e.key > 10 && e.key % 2 == 0; }); } },
        { "an insert that splits its chunk", [] (List& l) { l.insert (l.cbegin() + 40, Element (-1)); },
          [] (auto& v) { v.insert (v.begin() + 40, Element (-1)); } },
        { "pop_back", [] (List& l) { l.pop_back(); }, [] (auto& v) { v.pop_back(); } },
        { "resize smaller", [] (List& l) { l.resize (12); }, [] (auto& v) { v.resize (12); } },
    };
    for (const auto& change : changes)
        for (const bool mutable_walk : { false, true })
        {
            List list = list_of (300);
            std::vector<Element> vector = vector_of (300);
            const List snapshot = list;
            List::const_iterator it = std::as_const (list).begin() + 10;
            List::iterator writer = list.begin() + 10;
            auto theirs = vector.begin() + 10;
            // A dereference first, so that the iterators know their chunk before the change.
            ASSERT_EQ (*it, *theirs);
            ASSERT_EQ (*writer, *theirs);
            change.list (list);
            change.vector (vector);
            const std::string name = std::string (change.name) + (mutable_walk ? ", a mutable walk" : ", a const walk");
            for (; theirs != vector.end(); ++theirs, ++it, ++writer)
            {
                ASSERT_EQ (it, std::as_const (list).begin() + (theirs - vector.begin())) << name;
                if (mutable_walk)
                {
                    writer->text += "+";
                    theirs->text += "+";
                    ASSERT_EQ (*writer, *theirs) << name << ", index " << (theirs - vector.begin());
                }
                else
                    ASSERT_EQ (*it, *theirs) << name << ", index " << (theirs - vector.begin());
            }
            EXPECT_EQ (read_back (list), vector) << name;
            EXPECT_EQ (read_back (snapshot), vector_of (300)) << name << ": the copy changed";
        }
}

namespace
{

// Writes that copy or allocate part way, each on a list of so many elements whose chunks an undo
// copy shares, as the editor's lists are.
struct Write
{
    const char* name;
    std::function<void (List&)> write;
    int size = 280; ///< 256: four full chunks, with no room in the list of them
};

const std::vector<Write>& failing_writes()
{
    static const std::vector<Write> all {
        { "an insert that splits a chunk", [] (List& l) { l.insert (l.cbegin() + 100, Element (-1)); } },
        { "an insert that splits a chunk where the chunks fill their list", [] (List& l) { l.insert (l.cbegin() + 100, Element (-1)); }, 256 },
        { "an insert at the front", [] (List& l) { l.insert (l.cbegin(), Element (-1)); } },
        { "an insert into a half chunk", [] (List& l) { l.insert (l.cbegin() + 260, Element (-1)); } },
        { "a write", [] (List& l) { l[70].key = -1; } },
        { "push_back", [] (List& l) { l.push_back (Element (-1)); } },
        { "pop_back", [] (List& l) { l.pop_back(); } },
        { "erase one", [] (List& l) { l.erase (l.cbegin() + 100); } },
        { "an erase across chunks", [] (List& l) { l.erase (l.cbegin() + 10, l.cbegin() + 200); } },
        { "erase_if across chunks", [] (List& l) { erase_if (l, [] (const Element& e) { return e.key % 5 == 0; }); } },
        { "resize larger", [] (List& l) { l.resize (400); } },
        { "resize smaller", [] (List& l) { l.resize (100); } },
        { "a copy assigned", [] (List& l) { l = list_of (20); } },
        { "restoring the order of a few out of place", [] (List& l) {
             // Elements 3 and 200 belong elsewhere in this order; the rest are in place.
             const auto rank = [] (const Element& e) { return e.key == 3 ? 150.5 : e.key == 200 ? 7.5 : e.key; };
             stable_sort_mostly_sorted (l, [rank] (const Element& a, const Element& b) { return rank (a) < rank (b); });
         } },
        { "restoring the order by a whole sort", [] (List& l) {
             stable_sort_mostly_sorted (l, [] (const Element& a, const Element& b) { return a.key % 50 < b.key % 50; });
         } },
    };
    return all;
}

// Runs the write with the n-th copy or allocation failing, for every n until one runs whole:
// each failure must leave the list as it was or as the write leaves it, size and all.
template <typename FailAfter>
void each_failure_leaves_a_whole_list (const char* how, FailAfter fail_after)
{
    for (const Write& w : failing_writes())
    {
        List done = list_of (w.size);
        w.write (done);
        const std::vector<Element> after = read_back (done);
        bool failed = true;
        for (std::size_t n = 0; failed; ++n)
        {
            List list = list_of (w.size);
            const List snapshot = list;
            const std::vector<Element> before = read_back (list);
            ASSERT_LT (n, 5000u) << w.name;
            failed = fail_after (n, [&] { w.write (list); });
            const auto now = read_back (list);
            EXPECT_TRUE (now == before || now == after) << how << " " << n << " of " << w.name << " left a list of " << now.size();
            EXPECT_EQ (read_back (snapshot), before) << how << " " << n << " of " << w.name << ": the copy changed";
            if (testing::Test::HasFailure())
                return;
        }
    }
}

} // namespace

TEST (ChunkedListPromises, AnElementCopyThatThrowsLeavesTheListAsItWasOrAsTheWriteLeavesIt)
{
    each_failure_leaves_a_whole_list ("copy", [] (std::size_t n, const std::function<void()>& write) {
        copies_left = static_cast<int> (n);
        struct Reset
        {
            ~Reset() { copies_left = -1; }
        } reset;
        try
        {
            write();
        }
        catch (const CopyFailed&)
        {
            return true;
        }
        return false;
    });
}

TEST (ChunkedListPromises, AnAllocationThatFailsLeavesTheListAsItWasOrAsTheWriteLeavesIt)
{
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    each_failure_leaves_a_whole_list ("allocation", [] (std::size_t n, const std::function<void()>& write) {
        try
        {
            const velmora::test::OwnAllocationsFailAfter failing (n);
            write();
            return failing.failed();
        }
        catch (const std::bad_alloc&)
        {
            return true;
        }
    });
}
