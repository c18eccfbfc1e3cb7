// system.h: the handheld's system calls that the start-up, the C runtime and
// the SDL layer make (their stubs are in imports.S). Results below 0, read as
// int, are the system's error codes.
#ifndef OMSS_PSP_SYSTEM_H
#define OMSS_PSP_SYSTEM_H

#include <stdint.h>

extern "C" {

int sceDisplaySetMode(int mode, int width, int height);
int sceDisplaySetFrameBuf(void *top, int width, int format, int sync);
int sceDisplayWaitVblankStart();
int sceDisplayGetVcount(); // the refreshes since start

// The controller's state: buttons as bits, and the stick at lx, ly (128 at rest).
struct PadData {
    uint32_t timestamp;
    uint32_t buttons;
    uint8_t lx, ly;
    uint8_t reserved[6];
};
int sceCtrlSetSamplingCycle(int cycle);
int sceCtrlSetSamplingMode(int mode);
int sceCtrlPeekBufferPositive(PadData *pad, int count);

int sceIoOpen(const char *name, int flags, int mode);
int sceIoClose(int fd);
int sceIoRead(int fd, void *data, uint32_t size);
int sceIoWrite(int fd, const void *data, uint32_t size);
int64_t sceIoLseek(int fd, int64_t offset, int whence);
int sceIoRemove(const char *name);
int sceIoChdir(const char *name);

int sceKernelExitGame();
int sceKernelRegisterExitCallback(int callback);

int sceKernelCreateThread(const char *name, int (*entry)(uint32_t length, void *argp), int priority, int stack,
                          uint32_t attributes, void *options);
int sceKernelStartThread(int thread, uint32_t length, void *argp);
int sceKernelDelayThread(uint32_t microseconds);
int sceKernelSleepThreadCB();
int sceKernelCreateCallback(const char *name, int (*callback)(int, int, void *), void *arg);
uint64_t sceKernelGetSystemTimeWide();

int sceKernelAllocPartitionMemory(int partition, const char *name, int type, uint32_t size, void *address);
void *sceKernelGetBlockHeadAddr(int block);
uint32_t sceKernelMaxFreeMemSize();

int sceKernelLibcTime(int *t);
int scePowerSetClockFrequency(int pll, int cpu, int bus);
}

// sceIoOpen's flags.
constexpr int IO_RDONLY = 1, IO_WRONLY = 2, IO_RDWR = 3, IO_APPEND = 0x100, IO_CREAT = 0x200, IO_TRUNC = 0x400,
              IO_EXCL = 0x800;

#endif
