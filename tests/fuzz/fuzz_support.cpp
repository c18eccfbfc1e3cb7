// fuzz_support.cpp: the private folder, the input file and the sanitizer defaults of a fuzz target.
#include "fuzz_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

namespace fuzz {

namespace {

std::string folder; // the private folder, removed at exit

void remove_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

[[noreturn]] void fail(const char *what, const std::string &path)
{
    std::fprintf(stderr, "fuzz: couldn't %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(1);
}

} // namespace

std::string private_folder(const char *target)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::string base = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
    std::string pattern = base + "/" + target + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        fail("make a folder like", pattern);
    folder = pattern;
    std::atexit(remove_folder);
    __sanitizer_set_death_callback(remove_folder); // a sanitizer's report ends the run without exit()
    return folder;
}

void put_file(const std::string &path, const uint8_t *data, size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("create", path);
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno != EINTR)
            fail("write", path);
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    if (close(fd) != 0)
        fail("write", path);
}

} // namespace fuzz

// A large font is 32,000 allocations of 1 KB, and the default 256 MB quarantine of
// freed memory kept a font fuzzer's worker at 600 MB. A request larger than
// the allocator serves (a BMP may claim any size) gets null, as from malloc:
// the code under test must cope with that. ASAN_OPTIONS still wins.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=64:allocator_may_return_null=1";
}
