#pragma once

// The decode's memory on files whose headers hide or misstate their length.

/** Makes the files, decodes each in a child process in the program's reader and in the helper's,
    and prints the outcome, the seconds and the megabytes above the child's resting size. With
    `room_bytes` other than 0 each child's address space may grow by that much at most (to
    measure a reader that would otherwise take all the machine's memory). Gives the exit code. */
int run_hostile (unsigned long long room_bytes);
