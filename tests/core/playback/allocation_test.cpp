// Counts every allocation of this test program, so that the audio thread's calls can be
// shown to make none.

#include "core/playback/live_click.h"
#include "test_songs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Constant-initialised, so operator new can read it even while other globals are still being
// built.
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

void* allocate (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    // malloc may answer a size of 0 with null, but operator new must return a real pointer, so at
    // least one byte is asked for.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

// These replace the global operators for the whole program, library code included. Memory comes
// from malloc, so each delete form must hand it to free.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace velmora
{
namespace
{

struct Counted
{
    // The count is cleared before counting is switched on; the destructor switches it off however
    // the test ends.
    Counted() { allocations = 0; counting = true; }
    ~Counted() { counting = false; }
    long count() const { return allocations.load(); }
};

TEST (AudioThread, RenderingAndTheLiveClickAllocateNothing)
{
    Playback playback;
    playback.prepare (48000.0);
    playback.click_hits = true;
    playback.click_markers = true;
    auto schedule = test::schedule_of (test::constant_song (48000, 48000 * 4, { 0.1f, -0.1f }), 4.0, { 0.5, 1.0, 1.5, 2.0 });
    schedule->hit_times = { 0.25, 0.75 };
    schedule->marker_times = { 1.25 };
    playback.handover.publish (std::move (schedule));
    playback.setLoop (2.0, 3.0);

    LiveClick live;
    live.prepare (48000.0);
    live.handover.publish (test::schedule_of (nullptr, 4.0, { 0.5, 1.0 }));

    std::vector<float> left (512), right (512);
    float* channels[] = { left.data(), right.data() };
    LiveClick::Block block;
    block.playing = true;
    block.beats_on = block.hits_on = block.markers_on = true;

    // Schedules and buffers must be ready before this line, as an allocation from here on is
    // counted.
    const Counted counted;
    playback.playing = true;
    for (int b = 0; b < 20; ++b)
        playback.render (channels, 2, 512); // plain
    playback.setSpeed (75);
    for (int b = 0; b < 40; ++b)
        playback.render (channels, 2, 512); // fade, then the switch to 75 %
    playback.seek (1.0);
    playback.setSpeed (150);
    // 200 blocks of 512 samples at 150 % cover about 3.2 s of song, so playback from 1.0 s meets
    // the loop's end at 3.0 s twice.
    for (int b = 0; b < 200; ++b)
        playback.render (channels, 2, 512); // stretched from the seek, through the loop's wraps
    for (int b = 0; b < 20; ++b)
    {
        block.host_sample_position = b * 512;
        live.process (channels, 2, 512, block);
    }
    EXPECT_EQ (counted.count(), 0);
    EXPECT_EQ (playback.effective_speed.load(), 150);
    // Without the loop it would have run past the song's end at 4.0 s and stopped.
    EXPECT_TRUE (playback.playing.load()) << "the loop kept it playing";
}

} // namespace
} // namespace velmora
