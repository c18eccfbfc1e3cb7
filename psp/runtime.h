// runtime.h: what the start-up (start.cpp) and the C runtime (libc.cpp,
// support.cpp) tell each other.
#ifndef OMSS_PSP_RUNTIME_H
#define OMSS_PSP_RUNTIME_H

#include <cstddef>

// The heap is this block, given once before anything allocates.
void runtime_heap(void *start, size_t size);
// errno's value for a system call's error code.
int runtime_errno(int code);
// Standard output (0) or error (1) writes to fd from now on.
void runtime_standard_stream(int which, int fd);
// Closes standard output or error; true if it was open and nothing was written to it.
bool runtime_close_standard(int which);
// Writes message to standard error and ends the process.
[[noreturn]] void runtime_fail(const char *message);
// Ends the process: standard output and error closed, each removed when empty.
[[noreturn]] void runtime_exit();

#endif
