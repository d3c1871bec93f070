// The chunked list: it reads back what a std::vector given the same operations holds, its
// copies are independent values, and copies share every chunk a change leaves alone.

#include "core/beatmap/chunked_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using velmora::ChunkedList;

namespace
{

// A key to order by and a text, so that the elements own heap memory as cues do.
struct Item
{
    // A default Item is key 0 with an empty text. The random test relies on this when it resizes
    // upwards: both the list and the vector must fill up with this same value.
    int key = 0;
    std::string text;

    friend bool operator== (const Item&, const Item&) = default;
};

using List = ChunkedList<Item>;
// The sharing tests state their bounds in this unit, read from the class so that they follow a
// change of the chunk size.
constexpr std::size_t limit = List::chunk_limit;

// Equal keys give equal items in separate storage, so an expected value can be rebuilt from its
// key anywhere, as item (150) is for index 150.
Item item (int key)
{
    return { key, "item number " + std::to_string (key) + " with a text too long for the small-string buffer" };
}

// Each key equals its index, which lets the tests name an element by its position. Every call
// fills a new list, so two results are equal but share nothing; sharing comes from copying a list.
List list_of (int n)
{
    List list;
    for (int i = 0; i < n; ++i)
        list.push_back (item (i));
    return list;
}

// The list is read through const iterators and each element is copied, so the result is a snapshot
// that later writes to the list can't reach.
std::vector<Item> as_vector (const List& list)
{
    return { list.begin(), list.end() };
}

// How many of b's elements are objects a does not hold: storage b does not share with a.
std::size_t unshared (const List& a, const List& b)
{
    // Elements are told apart by address, not by value. Both lists must be alive during the count,
    // and both are taken as const so that looking at them goes through the reading interface.
    std::set<const Item*> held;
    for (const Item& x : a)
        held.insert (&x);
    // The count goes one way: elements that a holds and b dropped add nothing. A copy that merely
    // loses elements can therefore still score 0.
    std::size_t own = 0;
    for (const Item& x : b)
        own += held.contains (&x) ? 0 : 1;
    return own;
}

// The text plays no part here, so items with the same key are equivalent and their texts reveal
// whether a sort kept their order.
const auto by_key = [] (const Item& a, const Item& b) { return a.key < b.key; };

// Every change a caller can make, each given a list it may change.
struct Change
{
    // Shown in failure messages, and also compared in CopiesShareAllButTheChunksAChangeTouches to
    // choose the bound, so renaming an entry there needs the same rename.
    const char* name;
    std::function<void (List&)> apply;
};

// The entries assume a list of 300 elements: positions up to 200 are written, a range ending at
// 250 is erased, and a resize to 400 must grow the list. A much shorter list would make some of
// them index past the end.
const std::vector<Change>& changes()
{
    // Built on the first call and then shared by the tests that loop over it; the entries keep no
    // state between uses.
    static const std::vector<Change> all {
        { "operator[]", [] (List& l) { l[130].text = "changed"; } },
        { "at", [] (List& l) { l.at (5).key = -1; } },
        { "front", [] (List& l) { l.front().text.clear(); } },
        { "back", [] (List& l) { l.back().key = 1000; } },
        { "a mutable iterator", [] (List& l) { (l.begin() + 200)->text = "x"; } },
        { "push_back", [] (List& l) { l.push_back (item (999)); } },
        { "emplace_back", [] (List& l) { l.emplace_back (item (998)); } },
        { "pop_back", [] (List& l) { l.pop_back(); } },
        { "insert in the middle", [] (List& l) { l.insert (l.begin() + 100, item (997)); } },
        { "insert at the front", [] (List& l) { l.insert (l.begin(), item (996)); } },
        { "erase one", [] (List& l) { l.erase (l.begin() + 64); } },
        { "erase a range across chunks", [] (List& l) { l.erase (l.begin() + 10, l.begin() + 250); } },
        { "erase_if", [] (List& l) { erase_if (l, [] (const Item& x) { return x.key % 7 == 0; }); } },
        { "resize smaller", [] (List& l) { l.resize (3); } },
        { "resize larger", [] (List& l) { l.resize (400); } },
        { "clear", [] (List& l) { l.clear(); } },
        { "assign a vector", [] (List& l) { l = std::vector<Item> { item (1) }; } },
        { "std::sort", [] (List& l) { std::sort (l.begin(), l.end(), [] (const Item& a, const Item& b) { return a.key > b.key; }); } },
        { "std::reverse", [] (List& l) { std::reverse (l.begin(), l.end()); } },
    };
    return all;
}

} // namespace

TEST (ChunkedList, ACopyIsAnIndependentValue)
{
    const std::vector<Item> original = as_vector (list_of (300));
    for (const auto& change : changes())
    {
        // The copy changes while the original stands, then the other way round.
        List a = list_of (300);
        // The pair is built anew for each change. Reusing it would let an earlier change unshare
        // chunks and so hide a later one that writes into shared storage.
        List b = a;
        change.apply (b);
        EXPECT_EQ (as_vector (a), original) << change.name << ": a change of the copy shows in the original";

        // The same change now goes to the list that was copied from, since being the source of a
        // copy must protect no less than being its result.
        List d = list_of (300);
        const List e = d;
        change.apply (d);
        EXPECT_EQ (as_vector (e), original) << change.name << ": a change of the original shows in its copy";
    }
}

TEST (ChunkedList, AnIteratorTakenBeforeACopyWritesOnlyItsOwnList)
{
    List a = list_of (200);
    // The order matters: the iterator exists before the copy and is written through after it. An
    // iterator that went on pointing straight into shared storage would change both lists here.
    auto it = a.begin() + 150;
    const List copy = a;
    it->text = "changed";
    *(it - 100) = item (-5);
    // The first write went to index 150 and the second to 150 - 100 = 50. Both places must still
    // hold their old items in the copy and the new ones in a.
    EXPECT_EQ (copy[150], item (150));
    EXPECT_EQ (copy[50], item (50));
    EXPECT_EQ (a[150].text, "changed");
    EXPECT_EQ (a[50], item (-5));
}

TEST (ChunkedList, AReferenceTakenBeforeACopyWritesOnlyItsOwnList)
{
    // Every way a caller gets hold of an element to write, as std::vector hands them out.
    const std::vector<std::pair<const char*, std::function<Item& (List&)>>> ways {
        { "operator[]", [] (List& l) -> Item& { return l[150]; } },
        { "at", [] (List& l) -> Item& { return l.at (3); } },
        { "front", [] (List& l) -> Item& { return l.front(); } },
        { "back", [] (List& l) -> Item& { return l.back(); } },
        { "emplace_back", [] (List& l) -> Item& { return l.emplace_back (item (500)); } },
        { "a mutable iterator", [] (List& l) -> Item& { return *(l.begin() + 70); } },
    };
    // Unlike an iterator, a plain Item& gives the list no chance to act when it is written
    // through. Whatever keeps the copy apart must therefore have happened by the time the copy is
    // made.
    for (const auto& [name, take] : ways)
    {
        List a = list_of (200);
        Item& held = take (a);
        // A copy by value, taken before the write, because held itself will show the new text
        // afterwards.
        const Item before = held;
        const List copy = a;
        held.text = "changed";
        // The position is found by value. No other element has the text "changed", so the search
        // can match only the held one: index 3 for at, 199 for back, 200 for emplace_back.
        const auto at = static_cast<std::size_t> (std::find (a.begin(), a.end(), held) - a.begin());
        // A failed search gives a.size(), and indexing the copies with that would run past their
        // end, so the test stops here instead.
        ASSERT_LT (at, a.size()) << name;
        EXPECT_EQ (copy[at], before) << name << ": a write through a reference taken before the copy shows in the copy";
        // The reverse danger: the reference must still lead to a's own element, so a copy made
        // after the write has to carry the change.
        const List later = a;
        EXPECT_EQ (later[at].text, "changed") << name;
    }
}

TEST (ChunkedList, RandomOperationsReadBackAsAVectorWould)
{
    // Fixed seeds make each run repeat the same operations, so the seed and step in a failure
    // message are enough to reach the same state again.
    for (const unsigned seed : { 1u, 2u, 3u, 4u })
    {
        std::mt19937 random (seed);
        // Gives a number from 0 to n - 1. n must be at least 1, because 0 - 1 wraps round to the
        // largest size; callers add 1 or check for an empty vector first.
        const auto below = [&random] (std::size_t n) { return std::uniform_int_distribution<std::size_t> (0, n - 1) (random); };
        List list;
        std::vector<Item> vector;
        // Copies taken along the way, each beside what it held then: none may change after.
        std::vector<std::pair<List, std::vector<Item>>> kept;
        int next = 0;
        for (int step = 0; step < 4000; ++step)
        {
            // An empty pair of containers gets only operations 0 to 2, which add an element; the
            // others need one to work on. Otherwise the draw is 0 to 13, with 13 falling to the
            // default case.
            const auto op = below (vector.empty() ? 3 : 14);
            const auto where = vector.empty() ? 0 : below (vector.size());
            const auto d = static_cast<std::ptrdiff_t> (where);
            switch (op)
            {
                case 0:
                case 1:
                    // The list takes the current number and the vector's line then advances it.
                    // Swapping the two lines would give the containers different items.
                    list.push_back (item (next));
                    vector.push_back (item (next++));
                    break;
                case 2:
                {
                    // One more than the size, so that the position can also be the end, where an
                    // insert acts as an append.
                    const auto at = below (vector.size() + 1);
                    const auto it = list.insert (list.begin() + static_cast<std::ptrdiff_t> (at), item (next));
                    // The returned iterator must stand on the new element even when the insert
                    // rearranged chunks.
                    EXPECT_EQ (it - list.begin(), static_cast<std::ptrdiff_t> (at));
                    vector.insert (vector.begin() + static_cast<std::ptrdiff_t> (at), item (next++));
                    break;
                }
                case 3:
                    list.erase (list.begin() + d);
                    vector.erase (vector.begin() + d);
                    break;
                case 4:
                {
                    // The end lies between where and the smaller of the size and where + 150. With
                    // 1000 elements and where at 900, below (101) gives 0 to 100, so the range can
                    // be empty or reach the very end.
                    const auto to = where + below (std::min<std::size_t> (vector.size() - where, 150) + 1);
                    list.erase (list.begin() + d, list.begin() + static_cast<std::ptrdiff_t> (to));
                    vector.erase (vector.begin() + d, vector.begin() + static_cast<std::ptrdiff_t> (to));
                    break;
                }
                case 5:
                    list[where].text += "+";
                    vector[where].text += "+";
                    break;
                case 6:
                    list.at (where).key += 3;
                    vector.at (where).key += 3;
                    break;
                case 7:
                    list.pop_back();
                    vector.pop_back();
                    break;
                case 8:
                {
                    // A divisor from 2 to 41, so one call may remove about half the elements or
                    // just a few scattered ones. The two counts of removed elements must agree as
                    // well as what is left.
                    const int mod = static_cast<int> (below (40)) + 2;
                    const auto pred = [mod] (const Item& x) { return x.key % mod == 0; };
                    EXPECT_EQ (erase_if (list, pred), std::erase_if (vector, pred));
                    break;
                }
                case 9:
                    // The list's copy shares storage while the vector's is a full one. Keeping
                    // many of them alive means later operations keep meeting shared chunks.
                    kept.emplace_back (list, vector);
                    break;
                case 10:
                {
                    // Out of place a little: a few keys changed, then the order restored.
                    for (int i = 0; i < 3; ++i)
                    {
                        const auto at = below (vector.size());
                        // Keys from 0 to next often meet a key already present, so ties occur and
                        // the sort must be stable to match the vector.
                        list[at].key = vector[at].key = static_cast<int> (below (static_cast<std::size_t> (next) + 1));
                    }
                    // Earlier inserts and appends may have left the list far from sorted. The name
                    // describes the case it is meant for, while the result must equal a stable
                    // sort from any starting order.
                    stable_sort_mostly_sorted (list, by_key);
                    std::stable_sort (vector.begin(), vector.end(), by_key);
                    break;
                }
                case 11:
                    // The standard algorithm moves elements through the list's mutable iterators,
                    // so this also tries them as random access iterators.
                    std::stable_sort (list.begin(), list.end(), by_key);
                    std::stable_sort (vector.begin(), vector.end(), by_key);
                    break;
                case 12:
                {
                    // From 0 to 99 more than the present size, so the list may be emptied, cut,
                    // kept or grown with default items.
                    const auto n = below (vector.size() + 100);
                    list.resize (n);
                    vector.resize (n);
                    break;
                }
                default:
                    list.emplace_back (item (next));
                    vector.emplace_back (item (next++));
                    break;
            }
            ASSERT_EQ (list.size(), vector.size()) << "seed " << seed << ", step " << step << ", operation " << op;
            ASSERT_EQ (list.empty(), vector.empty());
            // A full comparison at each step would be slow, so it runs every fiftieth step and
            // after each restoring sort; size, emptiness and both ends are looked at each time.
            if (step % 50 == 0 || op == 10)
            {
                ASSERT_TRUE (std::equal (list.begin(), list.end(), vector.begin(), vector.end()))
                    << "seed " << seed << ", step " << step << ", operation " << op;
            }
            if (! vector.empty())
            {
                ASSERT_EQ (list.front(), vector.front());
                ASSERT_EQ (list.back(), vector.back());
            }
        }
        EXPECT_TRUE (std::equal (list.begin(), list.end(), vector.begin(), vector.end())) << "seed " << seed;
        // The reverse iterators are made by hand from end and begin, which makes the list's
        // iterators step down across chunk borders.
        EXPECT_TRUE (std::equal (std::make_reverse_iterator (list.end()), std::make_reverse_iterator (list.begin()), vector.rbegin(),
                                 vector.rend()))
            << "seed " << seed << ": walking backwards";
        // Checked last, so each copy has outlived the operations that followed it.
        for (std::size_t k = 0; k < kept.size(); ++k)
            EXPECT_EQ (as_vector (kept[k].first), kept[k].second) << "seed " << seed << ", copy " << k;
    }
}

TEST (ChunkedList, ReadsAndComparesAsAVector)
{
    const List empty;
    EXPECT_TRUE (empty.empty());
    EXPECT_EQ (empty.begin(), empty.end());
    EXPECT_THROW ((void) empty.at (0), std::out_of_range);

    const List three { item (1), item (2), item (3) };
    EXPECT_EQ (as_vector (three), (std::vector<Item> { item (1), item (2), item (3) }));
    EXPECT_EQ (List (std::vector<Item> { item (1), item (2), item (3) }), three);
    EXPECT_THROW ((void) three.at (3), std::out_of_range);
    EXPECT_EQ (std::find_if (three.begin(), three.end(), [] (const Item& x) { return x.key == 2; }) - three.begin(), 1);
    EXPECT_TRUE (std::is_sorted (three.begin(), three.end(), by_key));

    // Equality is a matter of values, not of storage. The write of 400 to key 400 may unshare a
    // chunk, and the insert and erase near the front put an equal item in place of the old one;
    // both leave the lists equal.
    const struct
    {
        const char* name;
        std::function<void (List&)> change;
        bool equal;
    } cases[] = {
        { "a copy", [] (List&) {}, true },
        { "one element changed", [] (List& l) { l[400].text = "x"; }, false },
        { "one element written but unchanged", [] (List& l) { l[400].key = 400; }, true },
        { "one element more", [] (List& l) { l.push_back (item (1)); }, false },
        { "one element fewer", [] (List& l) { l.pop_back(); }, false },
        { "the same elements in other chunks", [] (List& l) { l.insert (l.begin() + 3, item (3)); l.erase (l.begin() + 4); }, true },
    };
    const List base = list_of (1000);
    for (const auto& c : cases)
    {
        List other = base;
        c.change (other);
        EXPECT_EQ (other == base, c.equal) << c.name;
        EXPECT_EQ (base == other, c.equal) << c.name;
    }
}

TEST (ChunkedList, CopiesShareAllButTheChunksAChangeTouches)
{
    const List base = list_of (300);
    {
        List copy = base;
        EXPECT_EQ (unshared (base, copy), 0u) << "a copy";
        // Reading goes through as_const because a mutable iterator may have to take a chunk for
        // its own list, which would count as unshared although nothing was written.
        [[maybe_unused]] const auto read = std::count_if (std::as_const (copy).begin(), std::as_const (copy).end(),
                                                          [] (const Item& x) { return x.key > 5; });
        EXPECT_EQ (unshared (base, copy), 0u) << "reads through a const list";
    }
    for (const auto& change : changes())
    {
        List copy = base;
        change.apply (copy);
        const std::string name = change.name;
        // A sort, a reverse and an erase_if taking from every chunk write through every chunk;
        // a range erase writes the two at its ends; a resize larger adds new elements.
        std::size_t most = 1 + limit;
        // The starting bound of one chunk and one new element fits a change at a single place.
        // Growing from 300 to 400 adds 100 new elements and may also touch the last old chunk.
        if (name == "std::sort" || name == "std::reverse" || name == "erase_if")
            most = copy.size();
        else if (name == "erase a range across chunks")
            most = 2 * limit;
        else if (name == "resize larger")
            most = 400 - 300 + limit;
        // An upper bound, since a change may also drop elements: after clear the count is 0.
        EXPECT_LE (unshared (base, copy), most) << change.name;
    }
    const List big = list_of (2000);
    {
        // Each chunk holding an erased element is copied, the others stay shared.
        List copy = big;
        // The two keys are also the indexes, near opposite ends of the list, so at most two chunks
        // may be copied and the long stretch between them must stay shared.
        erase_if (copy, [] (const Item& x) { return x.key == 5 || x.key == 1990; });
        EXPECT_LE (unshared (big, copy), 2 * limit);
        List ends = big;
        ends.erase (ends.begin() + 10, ends.begin() + 1500);
        EXPECT_LE (unshared (big, ends), 2 * limit) << "a range erase copies the chunks at its ends only";
    }
    {
        // An insert that splits a full chunk copies that chunk only.
        List copy = big;
        // All five go in at the same index, so later ones land in chunks already owned by the
        // copy. That leaves five new elements and at most the one chunk that was split.
        for (int i = 0; i < 5; ++i)
            copy.insert (copy.begin() + 1000, item (-i));
        EXPECT_LE (unshared (big, copy), 5 + limit);
    }
}

TEST (ChunkedList, FirstDifferenceSkipsSharedChunks)
{
    const List base = list_of (5000);
    struct Case
    {
        const char* name;
        std::function<void (List&)> change;
        // The index of the first unequal pair. When one list is the beginning of the other, or
        // both are equal, it is the shorter size, which is why an added last element still gives
        // 5000.
        std::size_t first;
    } const cases[] = {
        { "unchanged", [] (List&) {}, 5000 },
        { "one added at the end", [] (List& l) { l.push_back (item (-1)); }, 5000 },
        { "the last changed", [] (List& l) { l.back().text = "x"; }, 4999 },
        { "one in the middle changed", [] (List& l) { l[2500].key = -1; }, 2500 },
        { "one inserted in the middle", [] (List& l) { l.insert (l.begin() + 1234, item (-1)); }, 1234 },
        { "one erased", [] (List& l) { l.erase (l.begin() + 4000); }, 4000 },
        { "the first changed", [] (List& l) { l.front().key = -1; }, 0 },
        { "written but equal", [] (List& l) { l[3000].key = 3000; }, 5000 },
    };
    for (const auto& c : cases)
    {
        List other = base;
        c.change (other);
        // Counting the calls to the predicate measures the skipping; the result alone would be the
        // same if each pair were compared.
        std::size_t asked = 0;
        const auto same = [&asked] (const Item& a, const Item& b) {
            ++asked;
            return a == b;
        };
        // Asked in both directions because the answer must not depend on which list is longer. The
        // counter runs on across both calls, hence the factor 2 in the bound below.
        EXPECT_EQ (base.first_difference (other, same), c.first) << c.name;
        EXPECT_EQ (other.first_difference (base, same), c.first) << c.name;
        // Brute force: the same answer element by element.
        const auto brute = static_cast<std::size_t> (
            std::mismatch (base.begin(), base.begin() + static_cast<std::ptrdiff_t> (std::min (base.size(), other.size())),
                           std::as_const (other).begin())
                .first
            - base.begin());
        // Checks the table itself against a plain walk over the shorter length. With index 4000
        // erased, place 4000 holds item 4001 in one list and item 4000 in the other.
        EXPECT_EQ (c.first, brute) << c.name;
        // Only the chunks the change touched, and those after an insert or erase moved the
        // others, are compared element by element.
        const std::size_t most = std::string (c.name) == "unchanged" ? 0 : 2 * (limit + 1);
        // Two unchanged copies share each chunk, so the predicate must not be called even once.
        EXPECT_LE (asked, most) << c.name;
    }
}

TEST (ChunkedList, CommonSuffixSkipsSharedChunks)
{
    const List base = list_of (5000);
    struct Case
    {
        const char* name;
        std::function<void (List&)> change;
        // Elements are matched from the back. A change at index 2500 leaves 4999 - 2500 = 2499
        // after it, an insert at 1234 leaves 5000 - 1234 = 3766, and a new last element leaves
        // none.
        std::size_t suffix;
    } const cases[] = {
        { "unchanged", [] (List&) {}, 5000 },
        { "one added at the end", [] (List& l) { l.push_back (item (-1)); }, 0 },
        { "one added at the front", [] (List& l) { l.insert (l.begin(), item (-1)); }, 5000 },
        { "the first changed", [] (List& l) { l.front().text = "x"; }, 4999 },
        { "one in the middle changed", [] (List& l) { l[2500].key = -1; }, 2499 },
        { "one inserted in the middle", [] (List& l) { l.insert (l.begin() + 1234, item (-1)); }, 3766 },
        { "one erased", [] (List& l) { l.erase (l.begin() + 4000); }, 999 },
        { "the last changed", [] (List& l) { l.back().key = -1; }, 0 },
        { "written but equal", [] (List& l) { l[3000].key = 3000; }, 5000 },
    };
    for (const auto& c : cases)
    {
        List other = base;
        c.change (other);
        std::size_t asked = 0;
        const auto same = [&asked] (const Item& a, const Item& b) {
            ++asked;
            return a == b;
        };
        // The last argument caps the answer. 6000 exceeds both sizes, so here it has no effect,
        // while 100 below cuts 3766 to 100 and leaves 0 as it is.
        EXPECT_EQ (base.common_suffix (other, same, 6000), c.suffix) << c.name;
        EXPECT_EQ (other.common_suffix (base, same, 6000), c.suffix) << c.name;
        EXPECT_EQ (base.common_suffix (other, same, 100), std::min<std::size_t> (c.suffix, 100)) << c.name << ", at most 100";
        // Brute force: the same answer element by element from the back.
        const std::size_t n = std::min (base.size(), other.size());
        // Also the number of elements already matched, so size - 1 - brute is the next index from
        // the back in each list. The limit n stops the walk when the shorter list is used up.
        std::size_t brute = 0;
        while (brute < n && base[base.size() - 1 - brute] == std::as_const (other)[other.size() - 1 - brute])
            ++brute;
        EXPECT_EQ (c.suffix, brute) << c.name;
        // Only the chunks the change touched, and those an insert or erase moved, are compared
        // element by element.
        asked = 0;
        (void) base.common_suffix (other, same, 6000);
        const std::size_t most = std::string (c.name) == "unchanged" ? 0 : 2 * (limit + 1);
        EXPECT_LE (asked, most) << c.name;
    }
}

TEST (ChunkedList, RestoringTheOrderGivesWhatAStableSortGives)
{
    // Keys with many ties, each element tagged with its first place, so that the order of
    // equivalent elements shows.
    const auto before = [] (const Item& a, const Item& b) { return a.key < b.key; };
    std::mt19937 random (7);
    // From a list already in order to one with hundreds of strays, so both light repair and heavy
    // disorder must give the stable result.
    for (const int out_of_place : { 0, 1, 2, 5, 30, 400 })
        for (const bool ties : { false, true })
            for (int round = 0; round < 20; ++round)
            {
                std::vector<Item> items;
                for (int i = 0; i < 3000; ++i)
                    items.push_back ({ ties ? i / 3 : 2 * i, std::to_string (i) });
                // Odd keys among the even ones, so that without ties a moved element has no equal.
                for (int k = 0; k < out_of_place; ++k)
                {
                    const auto at = std::uniform_int_distribution<std::size_t> (0, items.size() - 1) (random);
                    // Without ties the key is odd, from -19 to 6021, and so reaches past both ends
                    // of the even keys. With ties it is even and may equal one of the groups of
                    // three, such as key 4 held by elements 12, 13 and 14.
                    items[at].key = 2 * std::uniform_int_distribution<int> (-10, 3010) (random) + (ties ? 0 : 1);
                }
                List list (items);
                // Shares each chunk with the list before the sort, so what is unshared afterwards
                // is what the sort copied.
                const List was = list;
                stable_sort_mostly_sorted (list, before);
                std::stable_sort (items.begin(), items.end(), before);
                ASSERT_EQ (as_vector (list), items) << out_of_place << " out of place, ties " << ties << ", round " << round;
                // In sorted items equal keys are neighbours. This is needed even without ties,
                // since two strays can draw the same odd key.
                const bool distinct = std::adjacent_find (items.begin(), items.end(), [] (const Item& a, const Item& b) {
                                          return a.key == b.key;
                                      }) == items.end();
                if (out_of_place <= 2 && distinct)
                {
                    // Each stray may touch the chunk it leaves and the one it joins, with one
                    // element to spare for each. With none out of place the bound is 0: a list in
                    // order must not be copied at all.
                    EXPECT_LE (unshared (was, list), static_cast<std::size_t> (out_of_place) * 2 * (limit + 1))
                        << "only the chunks a moved element leaves and joins are copied";
                }
            }
}

TEST (ChunkedList, TheUnsharedElementsAreThoseInStorageTheOtherDoesNotHold)
{
    // Brute force: an element lies in a chunk the other list holds exactly when the other
    // list has an element at its address.
    const auto brute = [] (const List& mine, const List& other) {
        // Starts from the other list's addresses, then collects indexes of mine in rising order.
        // The comparison with visited therefore checks the order of the calls too.
        std::set<const Item*> held;
        for (const Item& x : other)
            held.insert (&x);
        std::vector<std::size_t> own;
        for (std::size_t i = 0; i < mine.size(); ++i)
            if (! held.contains (&mine[i]))
                own.push_back (i);
        return own;
    };
    const auto visited = [] (const List& mine, const List& other) {
        std::vector<std::size_t> own;
        // Each call must pass the index together with the very element stored there, not a copy,
        // so the addresses are compared.
        mine.for_each_unshared (other, [&mine, &own] (std::size_t i, const Item& x) {
            EXPECT_EQ (&x, &mine[i]) << "the element at " << i;
            own.push_back (i);
        });
        return own;
    };
    for (const auto& change : changes())
    {
        const List a = list_of (300);
        List b = a;
        change.apply (b);
        // The two directions differ: after an append, b has a new element a lacks, while chunks
        // that b replaced are left unshared on a's side.
        EXPECT_EQ (visited (b, a), brute (b, a)) << change.name;
        EXPECT_EQ (visited (a, b), brute (a, b)) << change.name;
    }
    const List a = list_of (300);
    EXPECT_TRUE (visited (a, a).empty()) << "a list shares all it holds with itself";
    EXPECT_EQ (visited (a, list_of (300)).size(), 300u) << "equal elements in other storage are not shared";
}

TEST (ChunkedList, RestoringTheOrderOfAListMadeFromASortedOneLooksAtWhatChanged)
{
    std::mt19937 random (17);
    const auto below = [&random] (std::size_t n) { return std::uniform_int_distribution<std::size_t> (0, n - 1) (random); };
    for (const bool ties : { false, true })
        for (int round = 0; round < 300; ++round)
        {
            std::vector<Item> items;
            for (int i = 0; i < 3000; ++i)
                items.push_back ({ ties ? i / 3 : 2 * i, std::to_string (i) });
            const List sorted (items);
            List list = sorted;
            // A few writes, inserts and erases, as an edit makes; keys at odd numbers have no
            // equal without ties.
            const auto key = [&] {
                // k runs from -10 to 6009. With ties k / 6 gives -1 to 1001, around the existing
                // keys 0 to 999; without them k | 1 makes it odd, so -10 becomes -9 and 8 becomes
                // 9.
                const int k = static_cast<int> (below (6020)) - 10;
                return ties ? k / 6 : k | 1;
            };
            const auto changes = below (3) + 1;
            for (std::size_t c = 0; c < changes; ++c)
            {
                const auto at = below (items.size());
                switch (below (4))
                {
                    case 0:
                        list[at].key = items[at].key = key();
                        break;
                    case 1:
                    {
                        // Made once and given to both containers. Each call of key () draws a new
                        // random number, so calling it for each would make them differ.
                        const Item fresh { key(), "new" };
                        list.insert (list.cbegin() + static_cast<std::ptrdiff_t> (at), fresh);
                        items.insert (items.begin() + static_cast<std::ptrdiff_t> (at), fresh);
                        break;
                    }
                    case 2:
                        list.erase (list.cbegin() + static_cast<std::ptrdiff_t> (at));
                        items.erase (items.begin() + static_cast<std::ptrdiff_t> (at));
                        break;
                    default:
                    {
                        const Item last { key(), "last" };
                        list.push_back (last);
                        items.push_back (last);
                        break;
                    }
                }
            }
            // Counted before the sort, which may itself unshare more chunks; the bound must rest
            // on what the edit alone touched.
            std::size_t own = 0;
            list.for_each_unshared (sorted, [&own] (std::size_t, const Item&) { ++own; });
            std::size_t asked = 0;
            const auto before = [&asked] (const Item& a, const Item& b) {
                ++asked;
                return a.key < b.key;
            };
            // The third list must already be in order under the same predicate. What still shares
            // its storage is then known to be ordered inside, and only the joins and the edited
            // parts need a look.
            stable_sort_mostly_sorted (list, before, sorted);
            std::stable_sort (items.begin(), items.end(), by_key);
            ASSERT_EQ (as_vector (list), items) << "ties " << ties << ", round " << round;
            // With distinct keys a moved element goes back by a search; the rest is a look at each
            // element the edit's chunks hold and at the ends of the others.
            const bool distinct = std::adjacent_find (items.begin(), items.end(), [] (const Item& a, const Item& b) {
                                      return a.key == b.key;
                                  }) == items.end();
            if (distinct)
            {
                // Two questions for each unshared element, four for each chunk's worth of elements
                // with two to spare, and 40 for each change. A binary search among 3000 takes
                // about 12, so the last leaves room for more than one.
                EXPECT_LE (asked, 2 * own + 4 * (items.size() / limit + 2) + changes * 40) << "round " << round;
            }
        }
}
