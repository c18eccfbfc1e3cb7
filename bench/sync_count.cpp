// sync_count.cpp: a preload (LD_PRELOAD) that counts an X client's calls of
// XSync into the 8 bytes of the file OMSS_SYNC_COUNT names, shared, so that
// another process reads the count while the client runs. bench/present runs
// xscreensaver's hacks with it: their framework ends each frame with one
// XSync, so the count is their frames.
#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::atomic<uint64_t> *counter()
{
    static std::atomic<uint64_t> *shared = [] () -> std::atomic<uint64_t> * {
        const char *name = std::getenv("OMSS_SYNC_COUNT");
        const int fd = name ? open(name, O_RDWR) : -1;
        if (fd < 0)
            return nullptr;
        void *p = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return p == MAP_FAILED ? nullptr : static_cast<std::atomic<uint64_t> *>(p);
    }();
    return shared;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int XSync(Display *display, Bool discard)
{
    using Real = int (*)(Display *, Bool);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XSync"));
    if (std::atomic<uint64_t> *c = counter())
        c->fetch_add(1, std::memory_order_relaxed);
    return real(display, discard);
}
