/*
 * Flushes stdio by hand, because _exit ends the process without doing so.
 */
#include "worker/protocol/exit_now.h"

#include <cstdio>

#include <unistd.h>

namespace vm_worker
{

void exit_now (int status) noexcept
{
    std::fflush (stdout);
    std::fflush (stderr);
    ::_exit (status);
}

} // namespace vm_worker
