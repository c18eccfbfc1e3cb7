// support.cpp: what the compiler's code calls beyond the C library: the C++
// run-time's allocation and failure calls, and 64-bit division, written for
// the handheld's processor (the cross compiler's own libraries are built for
// another ABI).
#include "runtime.h"

#include <cstdint>
#include <cstdlib>
#include <new>

// ---- C++: allocation, and the failures that would otherwise throw

namespace {

void *allocate(size_t n)
{
    void *p = std::malloc(n ? n : 1);
    if (!p)
        runtime_fail("omss: out of memory\n");
    return p;
}

} // namespace

void *operator new(size_t n)
{
    return allocate(n);
}

void *operator new[](size_t n)
{
    return allocate(n);
}

void *operator new(size_t n, const std::nothrow_t &) noexcept
{
    return std::malloc(n ? n : 1);
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete[](void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, size_t) noexcept
{
    std::free(p);
}

void operator delete[](void *p, size_t) noexcept
{
    std::free(p);
}

namespace std {

void __throw_length_error(const char *)
{
    runtime_fail("omss: a container grew past its largest size\n");
}

void __throw_bad_alloc()
{
    runtime_fail("omss: out of memory\n");
}

void __throw_bad_array_new_length()
{
    runtime_fail("omss: out of memory\n");
}

void __throw_out_of_range_fmt(const char *, ...)
{
    runtime_fail("omss: an index out of range\n");
}

void __throw_bad_function_call()
{
    runtime_fail("omss: an empty function called\n");
}

} // namespace std

extern "C" void __cxa_pure_virtual()
{
    runtime_fail("omss: a pure virtual function called\n");
}

// Destructors of static objects never run: the process ends without them.
extern "C" int atexit(void (*)())
{
    return 0;
}

extern "C" int __cxa_atexit(void (*)(void *), void *, void *)
{
    return 0;
}

// ---- 64-bit division, by shifting and subtracting

namespace {

uint64_t divide(uint64_t n, uint64_t d, uint64_t *remainder)
{
    if (d == 0) { // as the processor's own division: no trap, no meaning
        *remainder = n;
        return ~0ull;
    }
    uint64_t q = 0, r = 0;
    if ((n >> 32) == 0 && (d >> 32) == 0) { // the processor's division does it
        const uint32_t a = static_cast<uint32_t>(n), b = static_cast<uint32_t>(d);
        *remainder = a % b;
        return a / b;
    }
    for (int bit = 63; bit >= 0; --bit) {
        r = r << 1 | (n >> bit & 1);
        if (r >= d) {
            r -= d;
            q |= 1ull << bit;
        }
    }
    *remainder = r;
    return q;
}

} // namespace

extern "C" uint64_t __udivdi3(uint64_t n, uint64_t d)
{
    uint64_t r;
    return divide(n, d, &r);
}

extern "C" uint64_t __umoddi3(uint64_t n, uint64_t d)
{
    uint64_t r;
    divide(n, d, &r);
    return r;
}

extern "C" int64_t __divdi3(int64_t n, int64_t d)
{
    uint64_t r;
    const uint64_t q = divide(n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n),
                              d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d), &r);
    return static_cast<int64_t>((n < 0) != (d < 0) ? 0 - q : q);
}

extern "C" int64_t __moddi3(int64_t n, int64_t d)
{
    uint64_t r;
    divide(n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n),
           d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d), &r);
    return static_cast<int64_t>(n < 0 ? 0 - r : r);
}

extern "C" int __clzsi2(uint32_t x)
{
    int n = 0;
    for (uint32_t bit = 0x80000000u; bit && !(x & bit); bit >>= 1)
        ++n;
    return n;
}

extern "C" uint32_t __bswapsi2(uint32_t x)
{
    return x >> 24 | (x >> 8 & 0xFF00) | (x << 8 & 0xFF0000) | x << 24;
}
