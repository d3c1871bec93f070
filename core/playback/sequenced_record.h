#pragma once

// A small record that one thread writes and another reads without a lock: the writer makes a
// sequence counter odd while it writes, and a reader retries until it read the same even
// counter before and after. The record is kept in atomic words, so a torn read is a retry,
// never a data race.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace velmora
{

template <typename Record>
class SequencedRecord
{
    static_assert (std::is_trivially_copyable_v<Record>);

public:
    explicit SequencedRecord (const Record& initial = {}) noexcept { store_words (initial); }

    /** One writer only. Never blocks, allocates nothing. */
    void write (const Record& record) noexcept
    {
        const std::uint32_t count = counter.load (std::memory_order_relaxed);
        counter.store (count + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);
        store_words (record);
        counter.store (count + 2, std::memory_order_release);
    }

    /** Reads up to max_tries times; true when a read saw no write in progress. `out` holds the
        last read either way. */
    bool read (Record& out, int max_tries) const noexcept
    {
        for (int attempt = 0; attempt < max_tries; ++attempt)
        {
            const std::uint32_t before = counter.load (std::memory_order_acquire);
            std::array<std::uint64_t, word_count> copy {};
            for (std::size_t i = 0; i < word_count; ++i)
                copy[i] = words[i].load (std::memory_order_relaxed);
            std::atomic_thread_fence (std::memory_order_acquire);
            const std::uint32_t after = counter.load (std::memory_order_relaxed);
            std::memcpy (static_cast<void*> (&out), copy.data(), sizeof (Record));
            if (before == after && before % 2 == 0)
                return true;
        }
        return false;
    }

private:
    static constexpr std::size_t word_count = (sizeof (Record) + 7) / 8;

    void store_words (const Record& record) noexcept
    {
        std::array<std::uint64_t, word_count> copy {};
        std::memcpy (copy.data(), &record, sizeof (Record));
        for (std::size_t i = 0; i < word_count; ++i)
            words[i].store (copy[i], std::memory_order_relaxed);
    }

    std::atomic<std::uint32_t> counter { 0 };
    std::array<std::atomic<std::uint64_t>, word_count> words {};
};

} // namespace velmora
