// runtime_test: the handheld's C runtime (libc.cpp, support.cpp) on cases
// where a fault would show, run under qemu-mipsel with the file calls
// answered by Linux (linux_system.cpp), in a folder of its own: formatted
// printing against the C standard's results, rand's sequence against the
// desktop C library's for the same seed, allocation that reuses and merges
// freed memory, and file streams with their errors. One line per failed case
// on standard error, status 1 if any failed.
#include "runtime.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

alignas(16) char heap[1 << 20];
int failures;

void expect(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "runtime_test: %s\n", what);
        ++failures;
    }
}

void printing()
{
    static const struct {
        const char *got, *want;
    } cases[] = {
        {"%d|%5d|%-5d|%05d|%+d|% d", "-42|   42|42   |-0042|+42| 42"},
        {"%u|%x|%X|%08X|%o|%#x", "4000000000|ff|FF|0000BEEF|17|ff"},
        {"%s|%.2s|%6s|%-6s|%c|%%", "str|ab|   str|str   |z|%"},
        {"%lu|%ld|%llu|%lld|%zu", "4000000000|-7|18446744073709551615|-9223372036854775807|4"},
        {"%p|%s", "0x1234|(null)"},
    };
    char text[128];
    std::snprintf(text, sizeof text, cases[0].got, -42, 42, 42, -42, 42, 42);
    expect(std::strcmp(text, cases[0].want) == 0, "%d with flags and widths");
    std::snprintf(text, sizeof text, cases[1].got, 4000000000u, 255u, 255u, 0xBEEFu, 15u, 255u);
    expect(std::strcmp(text, cases[1].want) == 0, "%u %x %X %o");
    std::snprintf(text, sizeof text, cases[2].got, "str", "abc", "str", "str", 'z');
    expect(std::strcmp(text, cases[2].want) == 0, "%s with precision and width, %c, %%");
    std::snprintf(text, sizeof text, cases[3].got, 4000000000ul, -7l, 18446744073709551615ull,
                  -9223372036854775807ll, sizeof(int));
    expect(std::strcmp(text, cases[3].want) == 0, "the length modifiers l, ll, z");
    std::snprintf(text, sizeof text, cases[4].got, reinterpret_cast<void *>(0x1234), static_cast<char *>(nullptr));
    expect(std::strcmp(text, cases[4].want) == 0, "%p and a null string");
    char small[5];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation" // NOTE: the truncation is what is tested
    const int n = std::snprintf(small, sizeof small, "%s", "truncated");
#pragma GCC diagnostic pop
    expect(n == 9 && std::strcmp(small, "trun") == 0, "snprintf cuts at the room given and counts all");
}

void random_numbers()
{
    // The desktop C library's first three for seed 42, and for seed 1 (as no seed).
    std::srand(42);
    const int a = std::rand(), b = std::rand(), c = std::rand();
    expect(a == 71876166 && b == 708592740 && c == 1483128881, "rand after srand(42)");
    std::srand(1);
    expect(std::rand() == 1804289383, "rand after srand(1)");
}

void allocation()
{
    void *a = std::malloc(100), *b = std::malloc(200);
    expect(a && b && reinterpret_cast<uintptr_t>(a) % 16 == 0, "malloc gives aligned memory");
    std::free(a);
    void *c = std::malloc(50);
    expect(c == a, "freed memory is used again");
    std::free(b);
    std::free(c);
    void *all = std::malloc(sizeof heap - 64);
    expect(all != nullptr, "freed neighbours merge into one block");
    expect(std::malloc(sizeof heap) == nullptr && errno == ENOMEM, "too much is refused with ENOMEM");
    std::free(all);
    int *zeros = static_cast<int *>(std::calloc(64, sizeof(int)));
    bool zeroed = zeros != nullptr;
    for (int i = 0; zeroed && i < 64; ++i)
        zeroed = zeros[i] == 0;
    expect(zeroed, "calloc zeroes");
    std::free(zeros);
}

void files()
{
    errno = 0;
    expect(!std::fopen("missing.txt", "rb") && errno == ENOENT, "a missing file: ENOENT");
    std::FILE *f = std::fopen("file.bin", "wb");
    expect(f != nullptr, "a new file opens for writing");
    if (!f)
        return;
    expect(std::fwrite("0123456789", 1, 10, f) == 10 && std::fclose(f) == 0, "ten bytes written");
    errno = 0;
    expect(!std::fopen("file.bin", "wbx") && errno == EEXIST, "\"x\" refuses a name that is taken");
    f = std::fopen("file.bin", "rb");
    char got[16] = {};
    expect(f && std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) == 10, "the end of ten bytes is at 10");
    if (!f)
        return;
    expect(std::fseek(f, 3, SEEK_SET) == 0 && std::fread(got, 1, sizeof got, f) == 7 &&
               std::memcmp(got, "3456789", 7) == 0 && std::feof(f) && !std::ferror(f),
           "a read from 3 gives the rest and the end");
    expect(std::fwrite("x", 1, 1, f) == 0 && std::ferror(f), "a stream opened for reading doesn't write");
    std::fclose(f);
    expect(std::remove("file.bin") == 0 && !std::fopen("file.bin", "rb"), "remove removes");
    errno = 0;
    expect(std::remove("file.bin") == -1 && errno == ENOENT, "removing a missing file: ENOENT");
}

} // namespace

extern "C" int count_main(int, char *[])
{
    runtime_heap(heap, sizeof heap);
    runtime_standard_stream(0, 1);
    runtime_standard_stream(1, 2);
    printing();
    random_numbers();
    allocation();
    files();
    if (failures)
        return 1;
    std::puts("runtime_test: ok");
    return 0;
}
