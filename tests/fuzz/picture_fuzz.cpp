// picture_fuzz: feeds arbitrary bytes to the program as img1.bmp, the three
// other pictures fixed, through Init(): SDL's BMP reader, then the program's
// own size checks, its conversion to 24 bits and the preparation of the
// working image. A loaded picture must come out as Init() promises.
#include "effect.h"
#include "fuzz_support.h"
#include "support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string input_path; // img1.bmp in the private folder
int home = -1, work = -1; // the folder the fuzzer was started in, and the private one

// NOTE: not assert(): the sanitizer build has NDEBUG.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "picture_fuzz: %s\n", what);
        std::abort();
    }
}

// Init() reads the pictures from the current folder, so each input runs in the
// private one; a crash found there must still be written where the person
// started the fuzzer. Adds -artifact_prefix=<that folder>/ unless given.
void keep_artifacts_home(int *argc, char ***argv)
{
    static std::vector<char *> args;
    static std::string prefix;
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0)
            return;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return;
    prefix = std::string("-artifact_prefix=") + cwd + "/";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, prefix.data());
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
}

} // namespace

// Init() draws one random number per component of the working image; glibc's
// rand() takes a lock for each, and that cost would be most of an input's.
extern "C" int __wrap_rand()
{
    static uint32_t state = 1;
    state = state * 1103515245u + 12345u;
    return static_cast<int>(state >> 1);
}

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t max_size);

// Nearly all of a picture's bytes are pixels, which no check looks at: seven
// mutations in eight change only the headers and the palette (the first
// 1,090 bytes, those of an 8-bit BMP with bit fields) and keep the pixels
// after them; the eighth may change anything, the length too.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t max_size, unsigned seed)
{
    constexpr size_t HEAD = 14 + 40 + 12 + 4 * 256;
    if (seed % 8 == 0 || size <= HEAD)
        return LLVMFuzzerMutate(data, size, max_size);
    static std::vector<uint8_t> pixels;
    pixels.assign(data + HEAD, data + size);
    const size_t head = LLVMFuzzerMutate(data, HEAD, max_size - pixels.size()); // max_size >= size
    std::memcpy(data + head, pixels.data(), pixels.size());
    return head + pixels.size();
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    keep_artifacts_home(argc, argv);
    const std::string folder = fuzz::private_folder("picture-fuzz");
    support::write_pictures(folder); // img1.bmp is then replaced by every input
    input_path = folder + "/img1.bmp";
    home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    work = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(home >= 0 && work >= 0, "couldn't open the folders");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::put_file(input_path, data, size);
    check(fchdir(work) == 0, "couldn't move into the private folder");
    const bool ok = Init();
    check(fchdir(home) == 0, "couldn't move back");
    if (ok) {
        for (const SDL_Surface *p : img)
            check(p && p->format->BitsPerPixel == 24 && p->format->BytesPerPixel == 3 && p->pitch >= 3 * p->w &&
                      p->w >= SCREEN_W && p->h >= SCREEN_H,
                  "Init() kept a picture that isn't 24-bit and 480 x 272 or larger");
        check(back_buffer[SCREEN_W - 1][SCREEN_H - 1][3] == 0, "the working image's fourth byte isn't 0");
    } else {
        for (const SDL_Surface *p : img)
            check(!p, "a failed img1.bmp left a picture loaded"); // it is the first one read
    }
    release_pictures();
    return 0;
}
