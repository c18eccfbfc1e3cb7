// linux_system.cpp: for frame_count_psp, the handheld's file and clock
// calls that the C runtime makes, answered through Linux's own (MIPS o32
// numbers) under qemu-mipsel, and the runtime's exit. The SDL layer's
// display, controller and clock calls, which the count never makes, fail.
#include "runtime.h"
#include "system.h"

#include <cstring>

namespace {

// A system call of up to four arguments; a negative errno on failure.
int linux_call(int number, long a = 0, long b = 0, long c = 0, long d = 0)
{
    register long v0 asm("$2") = number;
    register long a0 asm("$4") = a;
    register long a1 asm("$5") = b;
    register long a2 asm("$6") = c;
    register long a3 asm("$7") = d;
    asm volatile("syscall" : "+r"(v0), "+r"(a3) : "r"(a0), "r"(a1), "r"(a2) : "memory", "$1", "$3", "$8", "$9",
                 "$10", "$11", "$12", "$13", "$14", "$15", "$24", "$25", "hi", "lo");
    return a3 ? -static_cast<int>(v0) : static_cast<int>(v0);
}

constexpr int READ = 4003, WRITE = 4004, OPEN = 4005, CLOSE = 4006, UNLINK = 4010, LLSEEK = 4140,
              EXIT_GROUP = 4246;

// The file system's code for errno, as the handheld's gives it.
int code(int result)
{
    return result < 0 ? static_cast<int>(0x80010000u | static_cast<unsigned>(-result)) : result;
}

} // namespace

extern "C" {

int sceIoOpen(const char *name, int flags, int mode)
{
    int f = (flags & IO_RDWR) == IO_RDWR ? 2 : flags & IO_WRONLY ? 1 : 0;
    if (flags & IO_APPEND)
        f |= 0x8;
    if (flags & IO_CREAT)
        f |= 0x100;
    if (flags & IO_TRUNC)
        f |= 0x200;
    if (flags & IO_EXCL)
        f |= 0x400;
    return code(linux_call(OPEN, reinterpret_cast<long>(name), f, mode));
}

int sceIoClose(int fd)
{
    return code(linux_call(CLOSE, fd));
}

int sceIoRead(int fd, void *data, uint32_t size)
{
    return code(linux_call(READ, fd, reinterpret_cast<long>(data), static_cast<long>(size)));
}

int sceIoWrite(int fd, const void *data, uint32_t size)
{
    return code(linux_call(WRITE, fd, reinterpret_cast<long>(data), static_cast<long>(size)));
}

int64_t sceIoLseek(int fd, int64_t offset, int whence)
{
    // NOTE: _llseek's fifth argument goes on the stack in o32; none is needed
    // beyond 32-bit offsets here, so lseek's high word is 0 and the result is read back.
    int64_t result = 0;
    register long v0 asm("$2") = LLSEEK;
    register long a0 asm("$4") = fd;
    register long a1 asm("$5") = static_cast<long>(offset >> 32);
    register long a2 asm("$6") = static_cast<long>(offset & 0xFFFFFFFF);
    register long a3 asm("$7") = reinterpret_cast<long>(&result);
    asm volatile("addiu $sp, $sp, -32\n\tsw %5, 16($sp)\n\tsyscall\n\taddiu $sp, $sp, 32"
                 : "+r"(v0), "+r"(a3)
                 : "r"(a0), "r"(a1), "r"(a2), "r"(whence)
                 : "memory", "$1", "$3", "$8", "$9", "$10", "$11", "$12", "$13", "$14", "$15", "$24", "$25", "hi",
                   "lo");
    return a3 ? code(-static_cast<int>(v0)) : result;
}

int sceIoRemove(const char *name)
{
    return code(linux_call(UNLINK, reinterpret_cast<long>(name)));
}

constexpr int NOT_HERE = static_cast<int>(0x80020001u);

int sceDisplaySetMode(int, int, int) { return NOT_HERE; }
int sceDisplaySetFrameBuf(void *, int, int, int) { return NOT_HERE; }
int sceDisplayGetVcount() { return 0; }
int sceDisplayWaitVblankStart() { return NOT_HERE; }
int sceCtrlSetSamplingCycle(int) { return NOT_HERE; }
int sceCtrlSetSamplingMode(int) { return NOT_HERE; }
int sceCtrlPeekBufferPositive(PadData *, int) { return NOT_HERE; }
int sceKernelDelayThread(uint32_t) { return NOT_HERE; }
uint64_t sceKernelGetSystemTimeWide() { return 0; }
int scePowerSetClockFrequency(int, int, int) { return NOT_HERE; }

int sceKernelLibcTime(int *t)
{
    if (t)
        *t = 0;
    return 0; // the same seed in every run
}
}

void runtime_exit()
{
    linux_call(EXIT_GROUP, 0);
    for (;;) {
    }
}

void runtime_fail(const char *message)
{
    linux_call(WRITE, 2, reinterpret_cast<long>(message), static_cast<long>(std::strlen(message)));
    linux_call(EXIT_GROUP, 1);
    for (;;) {
    }
}
