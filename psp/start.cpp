// start.cpp: the program's start on the handheld. The loader calls
// module_start with the program's path; it clears .bss, makes the heap, takes
// the program's folder as the working folder, sends standard output and error
// to stdout.txt and stderr.txt there, runs the constructors, has the Home
// menu's exit end the process, and calls SDL_main once. When SDL_main returns
// (with a failed start's reason on standard error) it waits 2.5 s and ends
// the process; the exit removes stdout.txt and stderr.txt if nothing was
// written to them.
#include "runtime.h"
#include "system.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" {
extern char __bss_start[], __bss_end[];
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
int module_start(uint32_t length, void *argp);
void *__dso_handle = &__dso_handle;
}

namespace {

constexpr uint32_t AFTER_MAIN_US = 2500000;
// Left to the system for the callback thread's stack and its own needs.
constexpr uint32_t LEFT_FREE = 512 * 1024;
constexpr int PARTITION_USER = 2, LOW = 0;
constexpr const char *OUTPUT_NAMES[2] = {"stdout.txt", "stderr.txt"};

char path[1024]; // the program's own, as the loader gave it
char folder[1024];

// The Home menu's exit: called on the callback thread, which sleeps waiting for it.
int exit_requested(int, int, void *)
{
    runtime_exit();
}

int callback_thread(uint32_t, void *)
{
    const int callback = sceKernelCreateCallback("omss exit", exit_requested, nullptr);
    if (callback >= 0)
        sceKernelRegisterExitCallback(callback);
    sceKernelSleepThreadCB();
    return 0;
}

void make_heap()
{
    const uint32_t free_bytes = sceKernelMaxFreeMemSize();
    const uint32_t size = free_bytes > 2 * LEFT_FREE ? free_bytes - LEFT_FREE : free_bytes / 2;
    const int block = sceKernelAllocPartitionMemory(PARTITION_USER, "omss heap", LOW, size, nullptr);
    if (block >= 0)
        runtime_heap(sceKernelGetBlockHeadAddr(block), size);
}

// The folder of the program's path: "ms0:/PSP/GAME/omss/EBOOT.PBP" gives
// "ms0:/PSP/GAME/omss", "umd0:/EBOOT.PBP" gives "umd0:/".
void take_folder(uint32_t length, const void *argp)
{
    const size_t n = length && argp ? (length < sizeof path ? length : sizeof path) - 1 : 0;
    std::memcpy(path, argp, n);
    path[n] = '\0';
    std::strcpy(folder, path);
    char *slash = std::strrchr(folder, '/');
    if (slash)
        slash[slash > folder && slash[-1] == ':' ? 1 : 0] = '\0';
    if (folder[0])
        sceIoChdir(folder);
}

} // namespace

void runtime_exit()
{
    for (int which = 0; which < 2; ++which)
        if (runtime_close_standard(which))
            sceIoRemove(OUTPUT_NAMES[which]);
    sceKernelExitGame();
    for (;;)
        sceKernelSleepThreadCB();
}

void runtime_fail(const char *message)
{
    std::fputs(message, stderr);
    runtime_exit();
}

int module_start(uint32_t length, void *argp)
{
    std::memset(__bss_start, 0, static_cast<size_t>(__bss_end - __bss_start));
    make_heap();
    take_folder(length, argp);
    for (int which = 0; which < 2; ++which)
        runtime_standard_stream(which, sceIoOpen(OUTPUT_NAMES[which], IO_WRONLY | IO_CREAT | IO_TRUNC, 0777));
    for (auto *init = __init_array_start; init != __init_array_end; ++init)
        (*init)();

    const int thread = sceKernelCreateThread("omss callbacks", callback_thread, 0x11, 16 * 1024, 0, nullptr);
    if (thread >= 0)
        sceKernelStartThread(thread, 0, nullptr);

    char *argv[] = {path, nullptr};
    // A failed start's reason is in SDL's error, told once as the desktop's start-up tells it.
    if (SDL_main(1, argv) < 0 && *SDL_GetError())
        std::fprintf(stderr, "omss: %s\n", SDL_GetError());
    sceKernelDelayThread(AFTER_MAIN_US);
    runtime_exit();
}
