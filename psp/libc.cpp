// libc.cpp: the C library the program calls, over the handheld's system
// calls: memory, strings, file streams, formatted printing, rand and time.
// Only what the units, the SDL layer and the start-up use is here; the
// declarations are the cross compiler's C headers, so the units build as on
// any other system.
#include "runtime.h"
#include "system.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// ---- memory: one block from the system, first fit, neighbours merged when freed

namespace {

// Free chunks form one list in address order, which lets free() find both neighbours in a single
// walk. Sizes are multiples of ALIGN, and size stays valid while a chunk is allocated, since
// free() and realloc() read it.
struct Chunk {
    size_t size; // of the whole chunk, this header included
    Chunk *next; // the next free chunk by address; unused while allocated
};
constexpr size_t ALIGN = 16, HEADER = 16; // the header keeps the caller's memory aligned
static_assert(sizeof(Chunk) <= HEADER, "the header fits");

Chunk *free_list;

// Rounds up to a multiple of 16: 17 + 15 = 32 stays 32, while 16 + 15 = 31 is cut back to 16.
size_t round_up(size_t n)
{
    return (n + ALIGN - 1) & ~(ALIGN - 1);
}

} // namespace

// Makes the whole block a single free chunk. It has to run before the first malloc(), which finds
// an empty list until then; frame_count.cpp calls it ahead of the global constructors for that
// reason. Calling it again would forget what is allocated.
void runtime_heap(void *start, size_t size)
{
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + ALIGN - 1) & ~(ALIGN - 1);
    free_list = reinterpret_cast<Chunk *>(first);
    // What the aligned start skipped is taken off before rounding down, so the chunk never runs
    // past the block: a start of 0x1008 with 100 bytes gives 0x1010 and 92, cut to 80.
    free_list->size = (size - (first - reinterpret_cast<uintptr_t>(start))) & ~(ALIGN - 1);
    free_list->next = nullptr;
}

// Takes the first free chunk that is large enough. The request is rounded up and gets a header: 20
// bytes need 32 + 16 = 48. A request for 0 still gets a chunk of its own, of 32 bytes.
extern "C" void *malloc(size_t n)
{
    // Keeps the rounding and the header added below from wrapping round to a small size.
    if (n > SIZE_MAX / 2)
        return nullptr;
    const size_t need = round_up(n ? n : 1) + HEADER;
    // link is the address of the pointer that leads to the chunk, so the head of the list and a
    // chunk further on are unlinked in the same way.
    for (Chunk **link = &free_list; *link; link = &(*link)->next) {
        Chunk *c = *link;
        if (c->size < need)
            continue;
        // A rest is split off only if it can hold a header and 16 bytes. A smaller one, 16 bytes,
        // stays with the chunk, whose size is left as it was so that free() gives back all of it.
        if (c->size - need >= HEADER + ALIGN) { // split, keeping the rest free
            Chunk *rest = reinterpret_cast<Chunk *>(reinterpret_cast<char *>(c) + need);
            rest->size = c->size - need;
            // The rest takes the old chunk's place in the list, which keeps the address order.
            rest->next = c->next;
            c->size = need;
            *link = rest;
        } else {
            *link = c->next;
        }
        return reinterpret_cast<char *>(c) + HEADER;
    }
    errno = ENOMEM;
    return nullptr;
}

// Puts the chunk back at its place by address and joins it with a free chunk that touches it on
// either side, so that memory released piece by piece becomes one large chunk again.
extern "C" void free(void *p)
{
    if (!p)
        return;
    Chunk *c = reinterpret_cast<Chunk *>(static_cast<char *>(p) - HEADER);
    Chunk *before = nullptr, *after = free_list;
    while (after && after < c)
        before = after, after = after->next;
    c->next = after;
    // The chunk after is joined first: c then has its final size and next, which the chunk before
    // takes over below. If both touch, three chunks become one.
    if (after && reinterpret_cast<char *>(c) + c->size == reinterpret_cast<char *>(after))
        c->size += after->size, c->next = after->next;
    if (before && reinterpret_cast<char *>(before) + before->size == reinterpret_cast<char *>(c)) {
        before->size += c->size, before->next = c->next;
    } else if (before) {
        before->next = c;
    } else {
        free_list = c;
    }
}

extern "C" void *calloc(size_t count, size_t size)
{
    // Tests by division, since the product itself could wrap and pass for a small size.
    if (size && count > SIZE_MAX / size)
        return nullptr;
    void *p = malloc(count * size);
    if (p)
        memset(p, 0, count * size);
    return p;
}

// Grows by moving to a new chunk; when there is no room for one, the old block stays valid and
// null is returned. A smaller size, 0 included, keeps the block where it is and gives nothing
// back.
extern "C" void *realloc(void *p, size_t n)
{
    if (!p)
        return malloc(n);
    // The room the chunk has, which can be more than was asked for: a block of 20 bytes has at
    // least 32, so growing it to 30 needs no move.
    const size_t had = reinterpret_cast<Chunk *>(static_cast<char *>(p) - HEADER)->size - HEADER;
    if (n <= had)
        return p;
    void *q = malloc(n);
    if (q) {
        memcpy(q, p, had);
        free(p);
    }
    return q;
}

extern "C" void *aligned_alloc(size_t alignment, size_t n)
{
    // Every block from malloc() is aligned to 16 bytes; nothing stricter can be had here.
    return alignment <= ALIGN ? malloc(n) : nullptr;
}

// ---- memory and strings

extern "C" void *memcpy(void *to, const void *from, size_t n)
{
    auto *d = static_cast<unsigned char *>(to);
    const auto *s = static_cast<const unsigned char *>(from);
    // Or-ing the addresses tests both at once: the low two bits are 0 only if both are multiples
    // of 4. MIPS word loads and stores need that, so other pairs go byte by byte.
    if (((reinterpret_cast<uintptr_t>(d) | reinterpret_cast<uintptr_t>(s)) & 3) == 0) {
        // Four words a turn: the screen's copy to the display is most of what this does.
        auto *dw = reinterpret_cast<uint32_t *>(d);
        const auto *sw = reinterpret_cast<const uint32_t *>(s);
        // For 23 aligned bytes this loop moves 16, the next one 4, and the byte loop the last 3.
        // The copy runs upwards through memory, which memmove() relies on.
        for (; n >= 16; n -= 16, dw += 4, sw += 4) {
            const uint32_t a = sw[0], b = sw[1], c = sw[2], e = sw[3];
            dw[0] = a, dw[1] = b, dw[2] = c, dw[3] = e;
        }
        for (; n >= 4; n -= 4)
            *dw++ = *sw++;
        d = reinterpret_cast<unsigned char *>(dw);
        s = reinterpret_cast<const unsigned char *>(sw);
    }
    while (n--)
        *d++ = *s++;
    return to;
}

extern "C" void *memmove(void *to, const void *from, size_t n)
{
    auto *d = static_cast<unsigned char *>(to);
    const auto *s = static_cast<const unsigned char *>(from);
    // With the target below the source an upward copy reads each byte before overwriting it, and
    // with the target past the end nothing overlaps; both can go to memcpy().
    if (d <= s || d >= s + n)
        return memcpy(to, from, n);
    // The target starts inside the source, so the copy runs from the last byte down; upwards it
    // would overwrite bytes still to be read.
    while (n--)
        d[n] = s[n];
    return to;
}

extern "C" void *memset(void *to, int c, size_t n)
{
    auto *d = static_cast<unsigned char *>(to);
    // The byte repeated four times: 0xAB gives 0xABABABAB. The cast drops the higher bits of c,
    // which would spoil the product.
    const uint32_t word = 0x01010101u * static_cast<unsigned char>(c);
    // Single bytes up to the next multiple of 4, so that the word stores below are aligned.
    for (; n && (reinterpret_cast<uintptr_t>(d) & 3); --n)
        *d++ = static_cast<unsigned char>(c);
    for (; n >= 4; n -= 4, d += 4)
        *reinterpret_cast<uint32_t *>(d) = word;
    while (n--)
        *d++ = static_cast<unsigned char>(c);
    return to;
}

extern "C" int memcmp(const void *a, const void *b, size_t n)
{
    const auto *p = static_cast<const unsigned char *>(a), *q = static_cast<const unsigned char *>(b);
    for (; n; --n, ++p, ++q)
        if (*p != *q)
            return *p - *q;
    return 0;
}

// NOTE: C++'s headers declare memchr, strchr and strrchr as const pairs;
// these are the C functions behind them.
extern "C" void *c_memchr(const void *s, int c, size_t n) __asm__("memchr");
extern "C" char *c_strchr(const char *s, int c) __asm__("strchr");
extern "C" char *c_strrchr(const char *s, int c) __asm__("strrchr");

void *c_memchr(const void *s, int c, size_t n)
{
    const auto *p = static_cast<const unsigned char *>(s);
    for (; n; --n, ++p)
        if (*p == static_cast<unsigned char>(c))
            return const_cast<unsigned char *>(p);
    return nullptr;
}

extern "C" size_t strlen(const char *s)
{
    const char *p = s;
    while (*p)
        ++p;
    return static_cast<size_t>(p - s);
}

extern "C" int strcmp(const char *a, const char *b)
{
    // Stops at the first difference or at the end of a. If b is the shorter one, its NUL is that
    // difference, so neither string is read past its end.
    for (; *a && *a == *b; ++a, ++b) {
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

extern "C" int strncmp(const char *a, const char *b, size_t n)
{
    for (; n && *a && *a == *b; --n, ++a, ++b) {
    }
    // n has reached 0 when all the characters allowed were equal, and the ones after them must not
    // be looked at.
    return n ? static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b) : 0;
}

char *c_strchr(const char *s, int c)
{
    for (;; ++s) {
        // Tested before the end of the string, so searching for 0 finds the terminating NUL, as
        // the standard asks.
        if (*s == static_cast<char>(c))
            return const_cast<char *>(s);
        if (!*s)
            return nullptr;
    }
}

char *c_strrchr(const char *s, int c)
{
    const char *last = nullptr;
    for (;; ++s) {
        if (*s == static_cast<char>(c))
            last = s;
        if (!*s)
            return const_cast<char *>(last);
    }
}

extern "C" char *strcpy(char *to, const char *from)
{
    return static_cast<char *>(memcpy(to, from, strlen(from) + 1));
}

extern "C" int atoi(const char *s)
{
    return static_cast<int>(strtol(s, nullptr, 10));
}

extern "C" long strtol(const char *s, char **end, int base)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    if ((base == 0 || base == 16) && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s += 2, base = 16;
    // A leading 0 selects octal but is not skipped, so a lone "0" still counts as a digit. "017"
    // gives 8 + 7 = 15; "0x1F" was recognised above and gives 16 + 15 = 31.
    if (base == 0)
        base = *s == '0' ? 8 : 10;
    unsigned long value = 0;
    const char *start = s;
    for (;; ++s) {
        // Letters of either case count from 10 to 35. Anything else, the NUL included, becomes 99,
        // above every base, and so ends the number.
        const int d = *s >= '0' && *s <= '9' ? *s - '0' : *s >= 'a' && *s <= 'z' ? *s - 'a' + 10
                                                         : *s >= 'A' && *s <= 'Z' ? *s - 'A' + 10 : 99;
        if (d >= base)
            break;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    if (end)
        *end = const_cast<char *>(s == start ? start : s);
    return negative ? -static_cast<long>(value) : static_cast<long>(value);
}

// ---- errors

extern "C" int *__errno_location()
{
    // The C headers' errno is the int this function points to: one for the whole program.
    static int error;
    return &error;
}

// Turns a system call's negative result into an errno value: 0x80010002 has the file system's
// upper half and gives 2, ENOENT; a code with any other upper half becomes EIO.
int runtime_errno(int code)
{
    // The file system's codes carry the errno value in the low half.
    const uint32_t u = static_cast<uint32_t>(code);
    return (u & 0xFFFF0000u) == 0x80010000u ? static_cast<int>(u & 0xFFFF) : EIO;
}

extern "C" char *strerror(int error)
{
    static const struct {
        int code;
        const char *text;
    } texts[] = {
        {0, "Success"},
        {EPERM, "Operation not permitted"},
        {ENOENT, "No such file or directory"},
        {EIO, "Input/output error"},
        {EBADF, "Bad file descriptor"},
        {ENOMEM, "Cannot allocate memory"},
        {EACCES, "Permission denied"},
        {EEXIST, "File exists"},
        {ENOTDIR, "Not a directory"},
        {EISDIR, "Is a directory"},
        {EINVAL, "Invalid argument"},
        {EMFILE, "Too many open files"},
        {EFBIG, "File too large"},
        {ENOSPC, "No space left on device"},
        {EROFS, "Read-only file system"},
        {ENAMETOOLONG, "File name too long"},
    };
    for (const auto &t : texts)
        if (t.code == error)
            return const_cast<char *>(t.text);
    // One buffer for all unknown codes: the next unknown code overwrites the text returned for the
    // last.
    static char unknown[32];
    snprintf(unknown, sizeof unknown, "Unknown error %d", error);
    return unknown;
}

// ---- file streams: unbuffered, straight to the system's file calls

struct Stream {
    int fd;
    bool can_read, can_write, append;
    bool error, eof;
    bool open;
    long written; // bytes written since opening (standard output and error: deleted at exit when 0)
};

namespace {

// Standard output, then standard error. Both start closed, with no descriptor, so that output
// before runtime_standard_stream() is dropped by fwrite() instead of reaching the system.
Stream standard[2] = {{-1, false, true, false, false, false, false, 0}, {-1, false, true, false, false, false, false, 0}};

Stream *stream_of(FILE *f)
{
    return reinterpret_cast<Stream *>(f);
}

} // namespace

extern "C" {
FILE *stdout = reinterpret_cast<FILE *>(&standard[0]);
FILE *stderr = reinterpret_cast<FILE *>(&standard[1]);
FILE *stdin = nullptr;
}

// Ties standard output (which 0) or standard error (which 1) to an open descriptor and starts its
// count afresh. A negative fd leaves the stream closed.
void runtime_standard_stream(int which, int fd)
{
    standard[which].fd = fd;
    standard[which].open = fd >= 0;
    standard[which].written = 0;
}

// True only if the stream was open and nothing was written to it, which tells the caller that its
// file is empty. A second call returns false.
bool runtime_close_standard(int which)
{
    Stream &s = standard[which];
    if (!s.open)
        return false;
    sceIoClose(s.fd);
    s.open = false;
    return s.written == 0;
}

// Only the first letter, '+' and 'x' matter; a 'b' is passed over, as there is no text conversion.
extern "C" FILE *fopen(const char *name, const char *mode)
{
    int flags = 0;
    const bool plus = strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': flags = plus ? IO_RDWR : IO_RDONLY; break;
    case 'w': flags = (plus ? IO_RDWR : IO_WRONLY) | IO_CREAT | IO_TRUNC; break;
    case 'a': flags = (plus ? IO_RDWR : IO_WRONLY) | IO_CREAT | IO_APPEND; break;
    default: errno = EINVAL; return nullptr;
    }
    if (strchr(mode, 'x')) {
        if (mode[0] != 'w') {
            errno = EINVAL;
            return nullptr;
        }
        flags |= IO_EXCL;
    }
    // Allocated before the file is opened, so running out of memory neither leaves a descriptor
    // open nor creates or truncates the file.
    Stream *s = static_cast<Stream *>(calloc(1, sizeof(Stream)));
    if (!s)
        return nullptr;
    const int fd = sceIoOpen(name, flags, 0777);
    if (fd < 0) {
        // NOTE: an exclusive create of a name that is taken says "not found" here
        errno = (flags & IO_EXCL) && runtime_errno(fd) == ENOENT ? EEXIST : runtime_errno(fd);
        free(s);
        return nullptr;
    }
    s->fd = fd;
    s->can_read = mode[0] == 'r' || plus;
    s->can_write = mode[0] != 'r' || plus;
    s->append = mode[0] == 'a';
    s->open = true;
    return reinterpret_cast<FILE *>(s);
}

extern "C" int fclose(FILE *f)
{
    Stream *s = stream_of(f);
    const int result = sceIoClose(s->fd);
    s->open = false;
    // The two standard streams are static and never came from malloc(), so they must not be freed.
    // Any other stream is gone after this, even if closing reported an error.
    if (s < standard || s >= standard + 2)
        free(s);
    if (result < 0) {
        errno = runtime_errno(result);
        return EOF;
    }
    return 0;
}

extern "C" size_t fread(void *to, size_t size, size_t count, FILE *f)
{
    Stream *s = stream_of(f);
    if (!size || !count)
        return 0;
    if (!s->can_read) {
        s->error = true;
        errno = EBADF;
        return 0;
    }
    const size_t want = size * count;
    size_t got = 0;
    // The system may return fewer bytes than asked for, so this goes on until all are there, the
    // file ends (0) or a read fails.
    while (got < want) {
        const int n = sceIoRead(s->fd, static_cast<char *>(to) + got, static_cast<uint32_t>(want - got));
        if (n < 0) {
            s->error = true;
            errno = runtime_errno(n);
            break;
        }
        if (n == 0) {
            s->eof = true;
            break;
        }
        got += static_cast<size_t>(n);
    }
    // Only whole items count: 18 bytes read as items of 4 give 4, although the file position has
    // moved by 18 and the 2 odd bytes are in the buffer.
    return got / size;
}

extern "C" size_t fwrite(const void *from, size_t size, size_t count, FILE *f)
{
    Stream *s = stream_of(f);
    // A closed stream swallows nothing and sets no error: the caller sees 0 items written.
    if (!size || !count || !s->open)
        return 0;
    if (!s->can_write) {
        s->error = true;
        errno = EBADF;
        return 0;
    }
    const size_t want = size * count;
    size_t put = 0;
    while (put < want) {
        const int n = sceIoWrite(s->fd, static_cast<const char *>(from) + put, static_cast<uint32_t>(want - put));
        // A write that takes 0 bytes counts as a full device; trying again could loop for ever.
        if (n <= 0) {
            s->error = true;
            errno = n < 0 ? runtime_errno(n) : ENOSPC;
            break;
        }
        put += static_cast<size_t>(n);
    }
    // Bytes that got out before a failure count as well, since runtime_close_standard() must know
    // whether the file has any content.
    s->written += static_cast<long>(put);
    return put / size;
}

extern "C" int fseek(FILE *f, long offset, int whence)
{
    Stream *s = stream_of(f);
    // whence goes to the system as it is, and with no buffer there is nothing to write out or
    // discard before moving.
    const int64_t at = sceIoLseek(s->fd, offset, whence);
    if (at < 0) {
        errno = runtime_errno(static_cast<int>(at));
        return -1;
    }
    s->eof = false;
    return 0;
}

extern "C" long ftell(FILE *f)
{
    const int64_t at = sceIoLseek(stream_of(f)->fd, 0, SEEK_CUR);
    // The system's position has 64 bits but long has 32 here, so a place beyond 2,147,483,647 is
    // reported as EOVERFLOW rather than cut short.
    if (at < 0 || at > LONG_MAX) {
        errno = at < 0 ? runtime_errno(static_cast<int>(at)) : EOVERFLOW;
        return -1;
    }
    return static_cast<long>(at);
}

extern "C" int ferror(FILE *f)
{
    return stream_of(f)->error;
}

extern "C" int feof(FILE *f)
{
    return stream_of(f)->eof;
}

extern "C" void clearerr(FILE *f)
{
    stream_of(f)->error = stream_of(f)->eof = false;
}

extern "C" int fflush(FILE *)
{
    return 0; // nothing is buffered
}

extern "C" int fputs(const char *text, FILE *f)
{
    const size_t n = strlen(text);
    return fwrite(text, 1, n, f) == n ? 0 : EOF;
}

extern "C" int fputc(int c, FILE *f)
{
    // Through unsigned char, so that writing the byte 0xFF returns 255 and can't be confused with
    // EOF, which is negative.
    const unsigned char byte = static_cast<unsigned char>(c);
    return fwrite(&byte, 1, 1, f) == 1 ? byte : EOF;
}

extern "C" int putc(int c, FILE *f)
{
    return fputc(c, f);
}

extern "C" int putchar(int c)
{
    return fputc(c, stdout);
}

extern "C" int puts(const char *text)
{
    return fputs(text, stdout) == 0 && fputc('\n', stdout) != EOF ? 0 : EOF;
}

extern "C" int remove(const char *name)
{
    const int result = sceIoRemove(name);
    if (result < 0) {
        errno = runtime_errno(result);
        return -1;
    }
    return 0;
}

// ---- formatted printing: flags - 0 + space, width, precision, the length
// modifiers hh h l ll z j t, and the conversions d i u x X o c s p %

namespace {

// Receives formatted text and goes on counting when to[] is full, which is how vsnprintf() learns
// the full length. With room for 4, "hello" stores "hel" and ends with length 5.
struct Out {
    char *to;
    size_t room; // bytes to[] holds, the final NUL included
    size_t length; // bytes the whole text takes
    void put(char c)
    {
        // Leaves the last byte for the NUL. Written as length + 1 < room rather than with room -
        // 1, which would wrap for a room of 0.
        if (length + 1 < room)
            to[length] = c;
        ++length;
    }
};

// A count of 0 or less writes nothing, so callers can pass width minus length without checking
// which is larger.
void put_padding(Out &out, char c, int n)
{
    for (; n > 0; --n)
        out.put(c);
}

// Reads each conversion in the order of its parts: flags, width, precision, length modifiers,
// letter. Numbers and text then share the padding code at the end, while %%, %p and unknown
// letters write their output themselves and continue with the outer loop.
void format(Out &out, const char *f, va_list args)
{
    for (; *f; ++f) {
        if (*f != '%') {
            out.put(*f);
            continue;
        }
        bool left = false, zero = false, plus = false, space = false;
        for (++f;; ++f) {
            if (*f == '-')
                left = true;
            else if (*f == '0')
                zero = true;
            else if (*f == '+')
                plus = true;
            else if (*f == ' ')
                space = true;
            else if (*f != '#')
                break;
        }
        int width = 0, precision = -1;
        if (*f == '*') {
            width = va_arg(args, int);
            // A negative width given through '*' means the '-' flag and a positive width.
            if (width < 0)
                left = true, width = -width;
            ++f;
        }
        for (; *f >= '0' && *f <= '9'; ++f)
            width = width * 10 + (*f - '0');
        if (*f == '.') {
            precision = 0;
            if (*++f == '*') {
                // A negative value leaves precision below 0, which is the same as giving none.
                precision = va_arg(args, int);
                ++f;
            }
            for (; *f >= '0' && *f <= '9'; ++f)
                precision = precision * 10 + (*f - '0');
        }
        // Only ll and j lead to a 64-bit argument. int, long, size_t and ptrdiff_t all have 32
        // bits here, so l, z and t need no case of their own.
        int longs = 0; // 2: 64 bits
        while (*f == 'h' || *f == 'l' || *f == 'z' || *f == 'j' || *f == 't') {
            if (*f == 'l')
                ++longs;
            else if (*f == 'j')
                longs = 2;
            ++f;
        }
        const char c = *f;
        // The text ended inside a conversion: stop here, or the outer loop's ++f would step over
        // the NUL.
        if (!c)
            break;
        char digits[24];
        const char *text = digits;
        int n = 0;
        const char *sign = "";
        switch (c) {
        case '%': out.put('%'); continue;
        case 'c': digits[0] = static_cast<char>(va_arg(args, int)), n = 1; break;
        case 's':
            text = va_arg(args, const char *);
            if (!text)
                text = "(null)";
            for (n = 0; text[n] && (precision < 0 || n < precision); ++n) {
            }
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'p': {
            uint64_t v;
            const bool is_signed = c == 'd' || c == 'i';
            if (c == 'p')
                v = reinterpret_cast<uintptr_t>(va_arg(args, void *));
            else if (longs >= 2)
                v = is_signed ? static_cast<uint64_t>(va_arg(args, long long)) : va_arg(args, unsigned long long);
            else
                v = is_signed ? static_cast<uint64_t>(static_cast<int64_t>(va_arg(args, int)))
                              : va_arg(args, unsigned int);
            // A negative value has been widened to 64 bits, and subtracting it from 0 without a
            // sign gives its magnitude, even for the lowest value, which has no positive
            // counterpart.
            if (is_signed && static_cast<int64_t>(v) < 0)
                sign = "-", v = 0 - v;
            else if (is_signed && plus)
                sign = "+";
            else if (is_signed && space)
                sign = " ";
            const unsigned base = c == 'x' || c == 'X' || c == 'p' ? 16 : c == 'o' ? 8 : 10;
            const char *set = c == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            // The longest case, 64 bits in octal, takes 22 digits.
            char backwards[24];
            int k = 0;
            // Division yields the lowest digit first, hence the second buffer. The body runs at
            // least once, so 0 gives one digit.
            do {
                backwards[k++] = set[v % base];
                v /= base;
            } while (v);
            // The precision is a least number of digits: 7 with "%.3d" gets two zeros and becomes
            // 007.
            for (int z = k; z < precision; ++z)
                digits[n++] = '0';
            while (k)
                digits[n++] = backwards[--k];
            if (c == 'p') {
                // The 2 stands for the "0x" in front: 0x1234 with "%10p" has n = 4, so 10 - 4 - 2
                // = 4 spaces go first.
                put_padding(out, ' ', left ? 0 : width - n - 2);
                out.put('0'), out.put('x');
                for (int i = 0; i < n; ++i)
                    out.put(digits[i]);
                put_padding(out, ' ', left ? width - n - 2 : 0);
                continue;
            }
            // A precision switches the 0 flag off for numbers: 7 with "%05.3d" is padded with
            // spaces to "  007".
            if (precision >= 0)
                zero = false;
            break;
        }
        default: // not one of ours: written as it stands
            out.put('%');
            out.put(c);
            continue;
        }
        const int signs = static_cast<int>(strlen(sign));
        // What the width leaves over once text and sign are counted. Spaces go before the sign and
        // zeros after it: for -42, "%6d" gives three spaces and -42, "%06d" gives -00042.
        const int pad = width - n - signs;
        if (!left && !(zero && c != 's' && c != 'c'))
            put_padding(out, ' ', pad);
        for (const char *p = sign; *p; ++p)
            out.put(*p);
        if (!left && zero && c != 's' && c != 'c')
            put_padding(out, '0', pad);
        for (int i = 0; i < n; ++i)
            out.put(text[i]);
        if (left)
            put_padding(out, ' ', pad);
    }
}

} // namespace

extern "C" int vsnprintf(char *to, size_t room, const char *f, va_list args)
{
    Out out{to, room, 0};
    format(out, f, args);
    // The NUL goes right after the text, or into the last byte if the text was cut. With a room of
    // 0 nothing is written, and to may be null.
    if (room)
        to[out.length < room ? out.length : room - 1] = '\0';
    // The length of the whole text, not of what fitted, so a result of room or more tells the
    // caller that it was cut.
    return out.length > INT_MAX ? INT_MAX : static_cast<int>(out.length);
}

extern "C" int snprintf(char *to, size_t room, const char *f, ...)
{
    va_list args;
    va_start(args, f);
    const int n = vsnprintf(to, room, f, args);
    va_end(args);
    return n;
}

extern "C" int sprintf(char *to, const char *f, ...)
{
    va_list args;
    va_start(args, f);
    // No real limit: the caller's buffer has to hold the whole text and its NUL.
    const int n = vsnprintf(to, SIZE_MAX / 2, f, args);
    va_end(args);
    return n;
}

extern "C" int vfprintf(FILE *stream, const char *f, va_list args)
{
    char text[1024];
    va_list again;
    // The first pass uses args up, so a second pass over a long text needs its own copy, taken
    // beforehand.
    va_copy(again, args);
    const int n = vsnprintf(text, sizeof text, f, args);
    // A text of exactly 1,024 bytes counts as long too, since its NUL no longer fits. Shorter ones
    // need no memory from the heap.
    if (n >= 0 && static_cast<size_t>(n) >= sizeof text) { // long: once more into room of its size
        char *big = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
        if (big) {
            vsnprintf(big, static_cast<size_t>(n) + 1, f, again);
            fwrite(big, 1, static_cast<size_t>(n), stream);
            free(big);
            va_end(again);
            return n;
        }
    }
    va_end(again);
    const size_t put = n < 0 ? 0 : static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    return fwrite(text, 1, put, stream) == put ? n : -1;
}

extern "C" int fprintf(FILE *stream, const char *f, ...)
{
    va_list args;
    va_start(args, f);
    const int n = vfprintf(stream, f, args);
    va_end(args);
    return n;
}

extern "C" int printf(const char *f, ...)
{
    va_list args;
    va_start(args, f);
    const int n = vfprintf(stdout, f, args);
    va_end(args);
    return n;
}

extern "C" int vprintf(const char *f, va_list args)
{
    return vfprintf(stdout, f, args);
}

// ---- rand: the additive generator of 34 words, seeded by multiplying by
// 16807 modulo 2^31 - 1, the first 310 results dropped: the same sequence
// as the desktop's C library for the same seed

namespace {

// A ring of the last 34 words: word i of the sequence lies in slot i mod 34. For word 34, the
// first one computed, the slots are 0, 3 (word 3) and 31 (word 31), the starting values below.
uint32_t state[34];
int where, older = 3, recent = 31; // the ring's slots of r[i], r[i - 31] and r[i - 3]

uint32_t next_word()
{
    // The sum wraps modulo 2^32, as the generator requires. It is taken before the store, which
    // overwrites word i - 34, no longer needed by then.
    const uint32_t word = state[older] + state[recent];
    state[where] = word;
    // NOTE: no division: Init draws some 400,000 numbers
    where = where == 33 ? 0 : where + 1;
    older = older == 33 ? 0 : older + 1;
    recent = recent == 33 ? 0 : recent + 1;
    return word;
}

} // namespace

extern "C" void srand(unsigned seed)
{
    // A seed of 0 would make every word 0, so it is replaced by 1; both seeds give the same
    // sequence.
    int32_t r = static_cast<int32_t>(seed ? seed : 1);
    state[0] = static_cast<uint32_t>(r);
    for (int i = 1; i < 31; ++i) {
        // 16807 r mod (2^31 - 1), without overflowing 32 bits
        const int32_t hi = r / 127773, lo = r % 127773;
        // 2^31 - 1 is 16807 * 127773 + 2836, so this difference equals the product modulo 2^31 - 1
        // and may only need the modulus added once. From r = 1 come 16807 and then 282475249.
        r = 16807 * lo - 2836 * hi;
        if (r < 0)
            r += 2147483647;
        state[i] = static_cast<uint32_t>(r);
    }
    // Words 31 to 33 repeat words 0 to 2, which fills the ring before the additive steps start.
    for (int i = 31; i < 34; ++i)
        state[i] = state[i - 31];
    where = 0, older = 3, recent = 31;
    for (int i = 34; i < 344; ++i)
        next_word();
}

extern "C" int rand()
{
    static bool seeded;
    if (!seeded) {
        seeded = true;
        // Without a call to srand() the words are all 0 and their sums would stay 0, so the first
        // rand() seeds with 1, as the standard asks. A state that is already seeded is left alone.
        if (!state[0] && !state[1])
            srand(1);
    }
    // Drops the lowest bit, leaving 31 bits: 0 to 2,147,483,647, never negative.
    return static_cast<int>(next_word() >> 1);
}

// ---- time: the system clock's calendar time

extern "C" time_t time(time_t *t)
{
    const time_t now = static_cast<time_t>(sceKernelLibcTime(nullptr));
    if (t)
        *t = now;
    return now;
}

extern "C" void abort()
{
    runtime_fail("omss: aborted\n");
}

// The status is not passed on; runtime_exit() takes none.
extern "C" void exit(int)
{
    runtime_exit();
}
