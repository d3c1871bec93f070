#pragma once

// Test support: while alive, the calling thread may run on one processor only, as under
// `taskset -c N`, so that a test sees what the code counts when the machine has more.

#include <sched.h>

namespace velmora::test
{

class OneProcessor
{
public:
    OneProcessor() noexcept
    {
        narrowed = ::sched_getaffinity (0, sizeof before, &before) == 0;
        if (! narrowed)
            return;
        cpu_set_t one;
        CPU_ZERO (&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET (cpu, &before))
            {
                CPU_SET (cpu, &one);
                break;
            }
        narrowed = ::sched_setaffinity (0, sizeof one, &one) == 0;
    }
    ~OneProcessor()
    {
        if (narrowed)
            (void) ::sched_setaffinity (0, sizeof before, &before);
    }
    OneProcessor (const OneProcessor&) = delete;
    OneProcessor& operator= (const OneProcessor&) = delete;

    /** Whether the thread was narrowed to one processor. */
    [[nodiscard]] bool narrowed_to_one() const noexcept { return narrowed; }

private:
    cpu_set_t before {};
    bool narrowed = false;
};

} // namespace velmora::test
