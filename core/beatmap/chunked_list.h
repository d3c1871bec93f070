#pragma once

// A sequence with the value semantics of std::vector whose copies share their storage. The
// elements live in chunks of at most chunk_limit, each held through a shared pointer: a copy
// copies the chunk pointers, and a write unshares only the chunk it lands in. The undo history
// keeps hundreds of snapshots of a map, and an edit changes a few of its thousands of markers,
// so the snapshots hold about one copy of the markers between them.
//
// Reads through a const list never copy. A write through a mutable list, its operator[], at,
// front, back, emplace_back or a mutable iterator's dereference, first unshares the chunk it
// lands in, so iterating a mutable list unshares every chunk: read through a const list where
// nothing is written. A chunk that has handed out an element to write through is copied, never
// shared, by every later copy of the list, so a reference kept across a copy writes only its
// own list, as with std::vector. Not safe for concurrent use of one list; copies may be read
// and written on different threads.
//
// What a kept reference or iterator may rely on, as with std::vector:
// - An element reference (or pointer) taken through the mutable list (operator[], at, front,
//   back, emplace_back, a mutable iterator) stays that element across copies of the list and
//   their ends, writes to any element, push_back, emplace_back, pop_back of another element, an
//   erase after it and an insert after its chunk, as a vector's does with room reserved. An
//   insert or erase before it ends it, as for a vector; so may an insert into its own chunk,
//   which the insert may split or grow: reserve gives no room.
// - An iterator is a position: it stays valid wherever a vector's would, and past an erase or
//   insert after it goes on to the elements after, as a vector's does.
// - A reference taken through a const view (a const list, std::as_const, a const_iterator) is
//   good only until the next write to the list: the write may unshare the chunk it points
//   into, leaving the reference in the copy's storage, which a copy's end frees. This is the
//   price of reads that never copy; keep a reference across writes through the mutable list.
//
// A write that fails (an allocation, an element's copy) leaves the list as it was, except
// erase_if, whose predicate may throw as std::erase_if's may, and where a throwing element move
// leaves what a vector's would; either way its size and elements agree.

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora
{

template <typename T>
class ChunkedList
{
    template <bool Const>
    class Iterator;

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    /** The most elements one chunk holds. 64 cues are about 25 kB: an edit copies that much,
        and the chunk pointers and starts of a list are about 1/2,000 of its elements' size. */
    static constexpr std::size_t chunk_limit = 64;

    ChunkedList() = default;
    ChunkedList (const ChunkedList& other);
    ChunkedList (ChunkedList&&) noexcept = default;
    ChunkedList& operator= (const ChunkedList& other)
    {
        if (this != &other)
            replace_with (ChunkedList (other));
        return *this;
    }
    ChunkedList& operator= (ChunkedList&&) noexcept = default;
    ~ChunkedList() = default;
    ChunkedList (std::initializer_list<T> items) { assign (items.begin(), items.end()); }
    ChunkedList (const std::vector<T>& items) { assign (items.begin(), items.end()); }
    ChunkedList (std::vector<T>&& items) { assign (std::make_move_iterator (items.begin()), std::make_move_iterator (items.end())); }
    template <std::input_iterator It>
    ChunkedList (It first, It last) { assign (first, last); }

    ChunkedList& operator= (std::initializer_list<T> items) { return replace_with (ChunkedList (items)); }
    ChunkedList& operator= (const std::vector<T>& items) { return replace_with (ChunkedList (items)); }
    ChunkedList& operator= (std::vector<T>&& items) { return replace_with (ChunkedList (std::move (items))); }

    //==============================================================================
    [[nodiscard]] std::size_t size() const noexcept { return ends.empty() ? 0 : ends.back(); }
    [[nodiscard]] bool empty() const noexcept { return ends.empty(); }
    /** Kept for the callers of std::vector; the chunks take what they need. */
    void reserve (std::size_t) noexcept {}

    [[nodiscard]] const T& operator[] (std::size_t i) const noexcept { return read (i); }
    [[nodiscard]] T& operator[] (std::size_t i) { return write (i); }
    /** @throws std::out_of_range */
    [[nodiscard]] const T& at (std::size_t i) const { return read (checked (i)); }
    /** @throws std::out_of_range */
    [[nodiscard]] T& at (std::size_t i) { return write (checked (i)); }
    [[nodiscard]] const T& front() const noexcept { return read (0); }
    [[nodiscard]] T& front() { return write (0); }
    [[nodiscard]] const T& back() const noexcept { return read (size() - 1); }
    [[nodiscard]] T& back() { return write (size() - 1); }

    [[nodiscard]] iterator begin() noexcept { return iterator (this, 0); }
    [[nodiscard]] iterator end() noexcept { return iterator (this, size()); }
    [[nodiscard]] const_iterator begin() const noexcept { return const_iterator (this, 0); }
    [[nodiscard]] const_iterator end() const noexcept { return const_iterator (this, size()); }
    [[nodiscard]] const_iterator cbegin() const noexcept { return begin(); }
    [[nodiscard]] const_iterator cend() const noexcept { return end(); }

    //==============================================================================
    void push_back (const T& item) { append (item); }
    void push_back (T&& item) { append (std::move (item)); }
    template <typename... Args>
    T& emplace_back (Args&&... args)
    {
        T& item = append (std::forward<Args> (args)...);
        chunks.back()->lent = true;
        return item;
    }
    void pop_back();
    /** Inserts before pos; gives the new element's position. */
    iterator insert (const_iterator pos, T item);
    /** Erases one element; gives the position of the one after it. */
    iterator erase (const_iterator pos) { return erase (pos, pos + 1); }
    /** Erases [first, last); gives the position of the element after them. */
    iterator erase (const_iterator first, const_iterator last);
    void clear() noexcept
    {
        chunks.clear();
        ends.clear();
    }
    /** Shrinks to n elements, or grows with value-initialised ones. */
    void resize (std::size_t n);
    /** Copies every chunk another list shares, so that writes to elements after it, up to the
        next copy of the list, allocate nothing and so cannot fail halfway. */
    void unshare_all();

    /** Erases the elements the predicate takes, as std::erase_if does for std::vector; a chunk
        none of whose elements is taken stays shared. Gives how many were erased. An allocation
        that fails leaves the list as it was. */
    template <typename Pred>
    friend std::size_t erase_if (ChunkedList& list, Pred pred) { return list.erase_where (pred); }

    /** The index of the first element at which `same` is false for the two lists' elements of
        one index, or the smaller size when there is none. Chunks the two lists share at one
        index hold the very same elements and are passed over without asking `same`: they count
        as the same even where `same` would not hold for an element and itself (a NaN). */
    template <typename Same>
    [[nodiscard]] std::size_t first_difference (const ChunkedList& other, Same same) const;

    /** How many elements at the ends of the two lists are the same, at most `most`: chunks the
        two lists share at the same distance from their ends are passed over as first_difference
        passes them, and the others compared element by element from the back. */
    template <typename Same>
    [[nodiscard]] std::size_t common_suffix (const ChunkedList& other, Same same, std::size_t most) const;

    /** Calls visit (start, end, held) for each chunk in list order: its elements' index range
        [start, end) and whether `other` holds the very same chunk, each of the other's chunks
        matched once. Found from the chunk pointers alone, O(c log c) for c chunks. */
    template <typename Visit>
    void for_each_chunk (const ChunkedList& other, Visit visit) const;

    /** Calls visit (i, element) for each element of the chunks `other` does not hold (as
        for_each_chunk matches them), in list order. A list made from a copy of `other` by a few
        writes, inserts and erases is told from it by these elements alone. */
    template <typename Visit>
    void for_each_unshared (const ChunkedList& other, Visit visit) const;

    friend bool operator== (const ChunkedList& a, const ChunkedList& b)
    {
        return a.size() == b.size() && a.first_difference (b, [] (const T& x, const T& y) { return x == y; }) == a.size();
    }

private:
    // lent: the chunk has handed out an element to write through, which may still be held.
    struct Chunk : std::vector<T>
    {
        using std::vector<T>::vector;
        bool lent = false;
    };

    // Where index i lives: its chunk and the index there.
    struct Place
    {
        std::size_t chunk = 0;
        std::size_t offset = 0;
    };

    std::vector<std::shared_ptr<Chunk>> chunks;
    std::vector<std::size_t> ends; ///< ends[k]: the elements of chunks 0 to k; never a chunk of none

    [[nodiscard]] std::size_t start_of (std::size_t k) const noexcept { return k == 0 ? 0 : ends[k - 1]; }
    [[nodiscard]] Place place_of (std::size_t i) const noexcept
    {
        const auto k = static_cast<std::size_t> (std::upper_bound (ends.begin(), ends.end(), i) - ends.begin());
        return { k, i - start_of (k) };
    }
    [[nodiscard]] const T& read (std::size_t i) const noexcept
    {
        assert (i < size());
        const auto p = place_of (i);
        return (*chunks[p.chunk])[p.offset];
    }
    [[nodiscard]] T& write (std::size_t i)
    {
        assert (i < size());
        const auto p = place_of (i);
        return lend (p.chunk, p.offset);
    }
    [[nodiscard]] T& lend (std::size_t k, std::size_t offset)
    {
        Chunk* c = own (k);
        c->lent = true;
        return (*c)[offset];
    }
    [[nodiscard]] std::size_t checked (std::size_t i) const
    {
        if (i >= size())
            throw std::out_of_range ("The list has no element at that index.");
        return i;
    }

    /** Chunk k, copied first when another list shares it. */
    Chunk* own (std::size_t k);
    /** Adds an element at the end without handing it out. */
    template <typename... Args>
    T& append (Args&&... args);
    void recount (std::size_t from_chunk) noexcept;
    template <typename It>
    void assign (It first, It last);
    ChunkedList& replace_with (ChunkedList&& other) noexcept
    {
        chunks = std::move (other.chunks);
        ends = std::move (other.ends);
        return *this;
    }
    template <typename Pred>
    std::size_t erase_where (Pred& pred);
};

/** Restores the order `before` (a strict weak order) of a list that std::stable_sort would give,
    moving only what is out of place when few elements are, so that the chunks of the rest stay
    shared. */
template <typename T, typename Before>
void stable_sort_mostly_sorted (ChunkedList<T>& list, Before before);

/** As above, for a list made from `sorted`, a list already in that order: the chunks the list
    shares with it are in order within themselves, so of those only the first elements and the
    last are looked at, and the work follows the chunks the list does not share. */
template <typename T, typename Before>
void stable_sort_mostly_sorted (ChunkedList<T>& list, Before before, const ChunkedList<T>& sorted);

//==============================================================================
// Implementation details only below here.

template <typename T>
template <bool Const>
class ChunkedList<T>::Iterator
{
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const T*, T*>;
    using reference = std::conditional_t<Const, const T&, T&>;
    using List = std::conditional_t<Const, const ChunkedList, ChunkedList>;

    Iterator() noexcept = default;
    Iterator (List* owner, std::size_t i) noexcept : list (owner), index (i) {}
    /** A mutable iterator converts to a const one. */
    template <bool C = Const, typename = std::enable_if_t<C>>
    Iterator (const Iterator<false>& other) noexcept : list (other.list), index (other.index)
    {
    }

    reference operator*() const { return element(); }
    pointer operator->() const { return &element(); }
    reference operator[] (difference_type n) const { return *(*this + n); }

    Iterator& operator++() noexcept { ++index; return *this; }
    Iterator operator++ (int) noexcept { auto was = *this; ++index; return was; }
    Iterator& operator--() noexcept { --index; return *this; }
    Iterator operator-- (int) noexcept { auto was = *this; --index; return was; }
    Iterator& operator+= (difference_type n) noexcept { index = static_cast<std::size_t> (static_cast<difference_type> (index) + n); return *this; }
    Iterator& operator-= (difference_type n) noexcept { return *this += -n; }
    friend Iterator operator+ (Iterator it, difference_type n) noexcept { return it += n; }
    friend Iterator operator+ (difference_type n, Iterator it) noexcept { return it += n; }
    friend Iterator operator- (Iterator it, difference_type n) noexcept { return it -= n; }
    friend difference_type operator- (const Iterator& a, const Iterator& b) noexcept
    {
        return static_cast<difference_type> (a.index) - static_cast<difference_type> (b.index);
    }
    friend bool operator== (const Iterator& a, const Iterator& b) noexcept { return a.index == b.index; }
    friend auto operator<=> (const Iterator& a, const Iterator& b) noexcept { return a.index <=> b.index; }

    /** The element's index in its list. */
    [[nodiscard]] std::size_t position() const noexcept { return index; }

private:
    friend class ChunkedList;
    template <bool>
    friend class Iterator;

    List* list = nullptr;
    std::size_t index = 0;
    // The chunk the last dereference found, so that a walk finds its chunks without a search.
    mutable std::size_t chunk = 0;
    mutable std::size_t chunkStart = 0;
    mutable std::size_t chunkEnd = 0;

    reference element() const
    {
        assert (list != nullptr && index < list->size());
        // The cache holds only while the chunk still spans it: an insert or erase elsewhere
        // may have moved or shrunk it since.
        const bool stillSpans = index >= chunkStart && index < chunkEnd && chunk < list->chunks.size()
                                && list->ends[chunk] == chunkEnd && list->start_of (chunk) == chunkStart;
        if (! stillSpans)
        {
            const auto p = list->place_of (index);
            chunk = p.chunk;
            chunkStart = list->start_of (chunk);
            chunkEnd = list->ends[chunk];
        }
        if constexpr (Const)
            return (*list->chunks[chunk])[index - chunkStart];
        else
            return list->lend (chunk, index - chunkStart);
    }
};

template <typename T>
typename ChunkedList<T>::Chunk* ChunkedList<T>::own (std::size_t k)
{
    auto& held = chunks[k];
    if (held.use_count() != 1)
    {
        // Room for a whole chunk, as an edit mostly adds to the chunk it copies.
        auto copy = std::make_shared<Chunk>();
        copy->reserve (std::max (chunk_limit, held->size()));
        copy->insert (copy->end(), held->begin(), held->end());
        held = std::move (copy);
    }
    else
        // The last other holder may have let go on another thread; its reads come before this
        // list's writes.
        std::atomic_thread_fence (std::memory_order_acquire);
    return held.get();
}

template <typename T>
void ChunkedList<T>::recount (std::size_t from_chunk) noexcept
{
    ends.resize (chunks.size());
    std::size_t total = start_of (from_chunk);
    for (std::size_t k = from_chunk; k < chunks.size(); ++k)
    {
        total += chunks[k]->size();
        ends[k] = total;
    }
}

template <typename T>
void ChunkedList<T>::unshare_all()
{
    for (std::size_t k = 0; k < chunks.size(); ++k)
        own (k);
}

template <typename T>
template <typename It>
void ChunkedList<T>::assign (It first, It last)
{
    for (; first != last; ++first)
        append (*first);
}

template <typename T>
ChunkedList<T>::ChunkedList (const ChunkedList& other) : ends (other.ends)
{
    chunks.reserve (other.chunks.size());
    for (const auto& chunk : other.chunks)
        chunks.push_back (chunk->lent ? std::make_shared<Chunk> (chunk->begin(), chunk->end()) : chunk);
}

template <typename T>
template <typename... Args>
T& ChunkedList<T>::append (Args&&... args)
{
    if (chunks.empty() || chunks.back()->size() >= chunk_limit)
    {
        auto fresh = std::make_shared<Chunk>();
        fresh->reserve (chunk_limit);
        fresh->emplace_back (std::forward<Args> (args)...);
        // Room first, so that no allocation can fail between the two lists' changes.
        ends.reserve (ends.size() + 1);
        chunks.push_back (std::move (fresh));
        ends.push_back (start_of (chunks.size() - 1) + 1);
        return chunks.back()->back();
    }
    Chunk* last = own (chunks.size() - 1);
    last->emplace_back (std::forward<Args> (args)...);
    ++ends.back();
    return last->back();
}

template <typename T>
void ChunkedList<T>::pop_back()
{
    assert (! empty());
    if (chunks.back()->size() == 1)
    {
        chunks.pop_back();
        ends.pop_back();
        return;
    }
    own (chunks.size() - 1)->pop_back();
    --ends.back();
}

template <typename T>
typename ChunkedList<T>::iterator ChunkedList<T>::insert (const_iterator pos, T item)
{
    const std::size_t i = pos.index;
    assert (i <= size());
    if (i == size())
    {
        append (std::move (item));
        return iterator (this, i);
    }
    auto p = place_of (i);
    if (chunks[p.chunk]->size() >= chunk_limit)
    {
        // A full chunk splits in two halves, so that inserts in one place stay cheap.
        Chunk* whole = own (p.chunk);
        // Room first in both lists, so that nothing can fail once the tail leaves the chunk; the
        // tail is copied where a move could throw halfway.
        ends.reserve (chunks.size() + 1);
        chunks.reserve (chunks.size() + 1);
        const auto half = static_cast<std::ptrdiff_t> (whole->size() / 2);
        auto tail = std::is_nothrow_move_constructible_v<T>
                        ? std::make_shared<Chunk> (std::make_move_iterator (whole->begin() + half), std::make_move_iterator (whole->end()))
                        : std::make_shared<Chunk> (whole->begin() + half, whole->end());
        chunks.insert (chunks.begin() + static_cast<std::ptrdiff_t> (p.chunk) + 1, std::move (tail));
        whole->erase (whole->begin() + half, whole->end());
        recount (p.chunk);
        p = place_of (i);
    }
    Chunk* target = own (p.chunk);
    target->insert (target->begin() + static_cast<std::ptrdiff_t> (p.offset), std::move (item));
    for (std::size_t k = p.chunk; k < ends.size(); ++k)
        ++ends[k];
    return iterator (this, i);
}

template <typename T>
typename ChunkedList<T>::iterator ChunkedList<T>::erase (const_iterator first, const_iterator last)
{
    const std::size_t from = first.index;
    assert (from <= last.index && last.index <= size());
    if (from == last.index)
        return iterator (this, from);
    // The chunks only partly erased, at most the first and the last, are copied before anything
    // changes, so that the rounds below allocate nothing.
    const auto first_place = place_of (from);
    if (first_place.offset != 0 || last.index < ends[first_place.chunk])
        own (first_place.chunk);
    const auto last_place = place_of (last.index - 1);
    if (last_place.chunk != first_place.chunk && last.index < ends[last_place.chunk])
        own (last_place.chunk);
    // The elements after those erased move down to `from`, so each round erases from there.
    std::size_t left = last.index - from;
    while (left > 0)
    {
        const auto p = place_of (from);
        const std::size_t held = chunks[p.chunk]->size();
        const std::size_t take = std::min (left, held - p.offset);
        if (take == held)
        {
            chunks.erase (chunks.begin() + static_cast<std::ptrdiff_t> (p.chunk));
            ends.erase (ends.begin() + static_cast<std::ptrdiff_t> (p.chunk));
        }
        else
        {
            Chunk* c = own (p.chunk);
            const auto cut = c->begin() + static_cast<std::ptrdiff_t> (p.offset);
            c->erase (cut, cut + static_cast<std::ptrdiff_t> (take));
        }
        for (std::size_t k = p.chunk; k < ends.size(); ++k)
            ends[k] -= take;
        left -= take;
    }
    return iterator (this, from);
}

template <typename T>
void ChunkedList<T>::resize (std::size_t n)
{
    const std::size_t was = size();
    if (n < was)
    {
        erase (cbegin() + static_cast<std::ptrdiff_t> (n), cend());
        return;
    }
    try
    {
        while (size() < n)
            append();
    }
    catch (...)
    {
        // What was appended sits in chunks this list alone holds: taking it off allocates nothing.
        erase (cbegin() + static_cast<std::ptrdiff_t> (was), cend());
        throw;
    }
}

template <typename T>
template <typename Pred>
std::size_t ChunkedList<T>::erase_where (Pred& pred)
{
    // The predicate sees each element once, as std::erase_if's does. First each chunk's first
    // element taken is found and the chunks holding one are copied, so that a failed allocation
    // leaves the list as it was; the erasing after it allocates nothing.
    const auto taken = [&pred] (const T& item) { return static_cast<bool> (pred (item)); };
    struct Hit
    {
        std::size_t chunk;
        std::size_t offset;
    };
    std::vector<Hit> hits;
    for (std::size_t k = 0; k < chunks.size(); ++k)
    {
        const Chunk& seen = *chunks[k];
        const auto hit = std::find_if (seen.begin(), seen.end(), taken);
        if (hit != seen.end())
            hits.push_back ({ k, static_cast<std::size_t> (hit - seen.begin()) });
    }
    if (hits.empty())
        return 0;
    for (const Hit& h : hits)
        own (h.chunk);

    // Chunks emptied are dropped at the end, and the counts mended there even when the
    // predicate throws.
    std::size_t erased = 0;
    const auto mend = [this, first = hits.front().chunk]
    {
        chunks.erase (std::remove_if (chunks.begin() + static_cast<std::ptrdiff_t> (first), chunks.end(),
                                      [] (const std::shared_ptr<Chunk>& c) { return c->empty(); }),
                      chunks.end());
        recount (first);
    };
    try
    {
        for (const Hit& h : hits)
        {
            Chunk& c = *chunks[h.chunk];
            auto kept = c.begin() + static_cast<std::ptrdiff_t> (h.offset);
            for (auto next = kept + 1; next != c.end(); ++next)
                if (! taken (std::as_const (*next)))
                    *kept++ = std::move (*next);
            erased += static_cast<std::size_t> (c.end() - kept);
            c.erase (kept, c.end());
        }
    }
    catch (...)
    {
        mend();
        throw;
    }
    mend();
    return erased;
}

template <typename T>
template <typename Same>
std::size_t ChunkedList<T>::first_difference (const ChunkedList& other, Same same) const
{
    const std::size_t n = std::min (size(), other.size());
    std::size_t i = 0;
    std::size_t k = 0; // this list's chunk holding i
    std::size_t j = 0; // the other's
    while (i < n)
    {
        while (ends[k] <= i)
            ++k;
        while (other.ends[j] <= i)
            ++j;
        const std::size_t start = start_of (k);
        if (start == i && other.start_of (j) == i && chunks[k] == other.chunks[j])
        {
            i = std::min (ends[k], n);
            continue;
        }
        // Elements up to the end of whichever chunk ends first, one by one.
        const std::size_t stop = std::min ({ ends[k], other.ends[j], n });
        const Chunk& mine = *chunks[k];
        const Chunk& theirs = *other.chunks[j];
        const std::size_t theirStart = other.start_of (j);
        for (; i < stop; ++i)
            if (! same (mine[i - start], theirs[i - theirStart]))
                return i;
    }
    return n;
}

template <typename T>
template <typename Same>
std::size_t ChunkedList<T>::common_suffix (const ChunkedList& other, Same same, std::size_t most) const
{
    most = std::min ({ most, size(), other.size() });
    std::size_t i = 0;              // elements matched from the ends
    std::size_t k = chunks.size();  // one past this list's chunk holding size() - 1 - i
    std::size_t j = other.chunks.size();
    while (i < most)
    {
        const std::size_t p = size() - 1 - i;
        const std::size_t q = other.size() - 1 - i;
        while (start_of (k - 1) > p)
            --k;
        while (other.start_of (j - 1) > q)
            --j;
        const std::size_t start = start_of (k - 1);
        const std::size_t theirStart = other.start_of (j - 1);
        if (ends[k - 1] == p + 1 && other.ends[j - 1] == q + 1 && chunks[k - 1] == other.chunks[j - 1])
        {
            i = std::min (i + ends[k - 1] - start, most);
            continue;
        }
        // Elements down to the start of whichever chunk starts last, one by one.
        const Chunk& mine = *chunks[k - 1];
        const Chunk& theirs = *other.chunks[j - 1];
        const std::size_t stop = std::min ({ i + std::min (p - start, q - theirStart) + 1, most });
        for (; i < stop; ++i)
            if (! same (mine[size() - 1 - i - start], theirs[other.size() - 1 - i - theirStart]))
                return i;
    }
    return i;
}

template <typename T>
template <typename Visit>
void ChunkedList<T>::for_each_chunk (const ChunkedList& other, Visit visit) const
{
    // The other's chunks by address; a matched one is marked so that it matches once.
    const auto by_address = std::less<const Chunk*>();
    std::vector<const Chunk*> theirs;
    theirs.reserve (other.chunks.size());
    for (const auto& chunk : other.chunks)
        theirs.push_back (chunk.get());
    std::sort (theirs.begin(), theirs.end(), by_address);
    std::vector<bool> matched (theirs.size(), false);
    for (std::size_t k = 0; k < chunks.size(); ++k)
    {
        const Chunk* mine = chunks[k].get();
        auto at = static_cast<std::size_t> (std::lower_bound (theirs.begin(), theirs.end(), mine, by_address) - theirs.begin());
        while (at < theirs.size() && theirs[at] == mine && matched[at])
            ++at;
        const bool held = at < theirs.size() && theirs[at] == mine;
        if (held)
            matched[at] = true;
        visit (start_of (k), ends[k], held);
    }
}

template <typename T>
template <typename Visit>
void ChunkedList<T>::for_each_unshared (const ChunkedList& other, Visit visit) const
{
    for_each_chunk (other, [this, &visit] (std::size_t start, std::size_t end, bool held) {
        if (held)
            return;
        const Chunk& chunk = *chunks[static_cast<std::size_t> (std::upper_bound (ends.begin(), ends.end(), start) - ends.begin())];
        for (std::size_t i = start; i < end; ++i)
            visit (i, std::as_const (chunk[i - start]));
    });
}

template <typename T, typename Before>
void stable_sort_mostly_sorted (ChunkedList<T>& list, Before before)
{
    stable_sort_mostly_sorted (list, before, ChunkedList<T>());
}

template <typename T, typename Before>
void stable_sort_mostly_sorted (ChunkedList<T>& list, Before before, const ChunkedList<T>& sorted)
{
    const ChunkedList<T>& seen = list;

    // One walk keeps the elements that are in order with the last kept one and the next one;
    // the others are taken out and put back where they belong. Nothing taken out means the list
    // is in order. Past this many out of place a whole sort is cheaper.
    const std::size_t most_out_of_place = std::max<std::size_t> (8, seen.size() / 64);
    std::vector<std::size_t> out;
    const T* lastKept = nullptr;
    const auto keeps = [&] (std::size_t i) {
        const T& item = seen[i];
        const bool afterKept = lastKept == nullptr || ! before (item, *lastKept);
        const bool beforeNext = i + 1 == seen.size() || ! before (seen[i + 1], item);
        if (afterKept && beforeNext)
            lastKept = &item;
        else
            out.push_back (i);
        return afterKept && beforeNext;
    };
    seen.for_each_chunk (sorted, [&] (std::size_t start, std::size_t end, bool in_order) {
        for (std::size_t i = start; i < end && out.size() <= most_out_of_place; ++i)
            // Inside a chunk in order, every element after a kept one is kept too, up to the
            // last, whose next lies in the chunk after.
            if (keeps (i) && in_order && i + 2 < end)
            {
                i = end - 2;
                lastKept = &seen[i];
            }
    });
    if (out.empty())
        return;

    const auto whole_sort = [&list, &before] {
        // A chunk copied in the middle of the sort could fail with an element held aside.
        list.unshare_all();
        std::stable_sort (list.begin(), list.end(), before);
    };
    if (out.size() > most_out_of_place)
        return whole_sort();

    // Elements equivalent under `before` keep their first order in std::stable_sort; an element
    // put back beside an equivalent one would need their first positions, so then the list as
    // it was (a copy shares its chunks) is sorted whole.
    // A failure part way puts that copy back, so that no element taken out is lost.
    ChunkedList<T> was = list;
    bool sort_whole = false;
    try
    {
        std::vector<T> moving;
        moving.reserve (out.size());
        for (auto it = out.rbegin(); it != out.rend(); ++it)
        {
            moving.push_back (std::move (list[*it]));
            list.erase (list.cbegin() + static_cast<std::ptrdiff_t> (*it));
        }
        std::reverse (moving.begin(), moving.end());
        for (auto& item : moving)
        {
            const auto at = std::upper_bound (seen.begin(), seen.end(), item, before);
            if (at != seen.begin() && ! before (*(at - 1), item))
            {
                sort_whole = true;
                break;
            }
            list.insert (at, std::move (item));
        }
    }
    catch (...)
    {
        list = std::move (was);
        throw;
    }
    if (sort_whole)
    {
        list = std::move (was);
        whole_sort();
    }
}

} // namespace velmora
