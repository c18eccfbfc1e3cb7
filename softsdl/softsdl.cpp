// softsdl.cpp: errors, surfaces, streams and BMP files of SDL 1.2 in the
// program's own memory and files (softsdl.h says for whom and why).
#include "softsdl.h"

#include "files.h"
#include "pixelbuffer.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Where Emscripten's SDL header (from SDL 1.3) and SDL 1.2's header differ,
// so that this file builds with either: streams count in size_t and long
// there, in int here; SDL_FillRect's rectangle and SDL_GetError's text are
// const only there.
#if SDL_VERSION_ATLEAST(1, 3, 0)
using Count = size_t;
using Offset = long;
using FillArea = const SDL_Rect;
using ErrorText = const char *;
#else
using Count = int;
using Offset = int;
using FillArea = SDL_Rect;
using ErrorText = char *;
#endif

SDL_Surface *softsdl_screen;

namespace {

// The text SDL_GetError() gives: the last SDL_SetError(), "" after SDL_ClearError().
char error_text[512];

// A surface and its format in one allocation; pixels apart, owned unless SDL_PREALLOC.
struct Owned {
    SDL_Surface surface;
    SDL_PixelFormat format;
};

// Large enough for any picture a person has; keeps w * h * 4 far from overflowing.
constexpr int MAX_SIDE = 16384;

constexpr int BMP_HEADER = 54; // file header (14 bytes) and BITMAPINFOHEADER (40)

using files::le16;
using files::le32;

// Bytes per pixel of the depths this layer's surfaces take (16, 24, 32 bits); 0 for any other.
int bytes_of(int depth)
{
    return depth == 16 || depth == 24 || depth == 32 ? depth_bytes(static_cast<Uint8>(depth)) : 0;
}

void set_channel(Uint32 mask, Uint8 &shift, Uint8 &loss)
{
    shift = 0;
    loss = 8;
    if (!mask)
        return;
    while (!(mask >> shift & 1))
        ++shift;
    for (Uint32 m = mask >> shift; m & 1 && loss > 0; m >>= 1)
        --loss;
}

} // namespace

SDL_Surface *softsdl_surface(int w, int h, int depth, Uint32 r, Uint32 g, Uint32 b, Uint32 a, void *pixels,
                             int pitch)
{
    const int bytes = bytes_of(depth);
    if (!bytes) {
        SDL_SetError("%d-bit surfaces are not supported here", depth);
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE) {
        SDL_SetError("Surface of %d x %d pixels is too large or empty", w, h);
        return nullptr;
    }
    Owned *owned = static_cast<Owned *>(std::calloc(1, sizeof(Owned)));
    if (!owned) {
        SDL_SetError("Out of memory");
        return nullptr;
    }
    SDL_PixelFormat &f = owned->format;
    f.BitsPerPixel = static_cast<Uint8>(depth);
    f.BytesPerPixel = static_cast<Uint8>(bytes);
    f.Rmask = r, f.Gmask = g, f.Bmask = b, f.Amask = a;
    set_channel(r, f.Rshift, f.Rloss);
    set_channel(g, f.Gshift, f.Gloss);
    set_channel(b, f.Bshift, f.Bloss);
    set_channel(a, f.Ashift, f.Aloss);

    SDL_Surface &s = owned->surface;
    s.format = &f;
    s.w = w, s.h = h;
    s.clip_rect.w = static_cast<decltype(s.clip_rect.w)>(w); // Uint16 in SDL 1.2's header
    s.clip_rect.h = static_cast<decltype(s.clip_rect.h)>(h);
    s.refcount = 1;
    s.flags = a ? SDL_SRCALPHA : 0; // as SDL 1.2 marks a surface with an alpha channel
    if (pixels) {
        s.flags |= SDL_PREALLOC;
        s.pitch = pitch;
        s.pixels = pixels;
    } else {
        s.pitch = (w * bytes + 3) & ~3;
        s.pixels = std::calloc(static_cast<size_t>(h), static_cast<size_t>(s.pitch));
        if (!s.pixels) {
            std::free(owned);
            SDL_SetError("Out of memory");
            return nullptr;
        }
    }
    return &s;
}

namespace {

Uint32 read_pixel(const Uint8 *p, int bytes)
{
    Uint32 v = 0;
    std::memcpy(&v, p, static_cast<size_t>(bytes)); // little-endian, as wasm and the handheld are
    return v;
}

Uint8 channel(Uint32 pixel, Uint32 mask, Uint8 shift, Uint8 loss)
{
    return static_cast<Uint8>((pixel & mask) >> shift << loss);
}

// NOTE: SDL 1.2 saves a surface with SDL_SRCALPHA blended onto black, each
// channel c becoming (c * alpha + 255) >> 8: c itself where it is opaque.
Uint8 over_black(Uint8 c, Uint32 alpha)
{
    return static_cast<Uint8>((c * alpha + 255) >> 8);
}

// ---- files: stdio streams behind SDL_RWops, opened in the mode asked for

struct File {
    SDL_RWops ops; // first, so that the RWops pointer is the File's
    std::FILE *stream;
    char *name;
};

File *file_of(SDL_RWops *ops)
{
    return reinterpret_cast<File *>(ops);
}

Offset SDLCALL file_seek(SDL_RWops *ops, Offset offset, int whence)
{
    std::FILE *f = file_of(ops)->stream;
    if (std::fseek(f, offset, whence) != 0) {
        SDL_SetError("Error seeking in datastream");
        return -1;
    }
    return static_cast<Offset>(std::ftell(f));
}

Count SDLCALL file_read(SDL_RWops *ops, void *ptr, Count size, Count count)
{
    const size_t n = std::fread(ptr, static_cast<size_t>(size), static_cast<size_t>(count), file_of(ops)->stream);
    if (n == 0 && std::ferror(file_of(ops)->stream))
        SDL_SetError("Error reading from datastream");
    return static_cast<Count>(n);
}

Count SDLCALL file_write(SDL_RWops *ops, const void *ptr, Count size, Count count)
{
    const size_t n = std::fwrite(ptr, static_cast<size_t>(size), static_cast<size_t>(count), file_of(ops)->stream);
    if (n != static_cast<size_t>(count))
        SDL_SetError("Error writing to datastream");
    return static_cast<Count>(n);
}

int SDLCALL file_close(SDL_RWops *ops)
{
    File *file = file_of(ops);
    const int result = std::fclose(file->stream) == 0 ? 0 : -1;
    if (result < 0)
        SDL_SetError("Error writing to datastream");
    std::free(file->name);
    std::free(file);
    return result;
}

// Whether ops came from SDL_RWFromFile here: only those have a File around them.
bool made_here(const SDL_RWops *ops)
{
    return ops->close == file_close;
}

bool read_exactly(SDL_RWops *src, void *to, size_t n)
{
    if (SDL_RWread(src, to, 1, static_cast<Count>(n)) == static_cast<Count>(n))
        return true;
    SDL_SetError("Error reading from datastream");
    return false;
}

bool write_all(SDL_RWops *dst, const void *from, size_t n)
{
    return SDL_RWwrite(dst, from, 1, static_cast<Count>(n)) == static_cast<Count>(n);
}

void put16(Uint8 *p, Uint32 v)
{
    p[0] = static_cast<Uint8>(v), p[1] = static_cast<Uint8>(v >> 8);
}

void put32(Uint8 *p, Uint32 v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Reads an uncompressed 24-bit BMP as the desktop's SDL_LoadBMP_RW gives it:
// blue, green, red in each pixel, rows padded to 4 bytes, the top row first.
// The page and the handheld's tests write every picture they use in this
// form, so no other is read.
SDL_Surface *read_bmp(SDL_RWops *src)
{
    const long start = SDL_RWtell(src);
    Uint8 head[BMP_HEADER];
    if (start < 0 || !read_exactly(src, head, 14 + 4))
        return nullptr;
    if (head[0] != 'B' || head[1] != 'M') {
        SDL_SetError("File is not a Windows BMP file");
        return nullptr;
    }
    const Uint32 info_size = le32(head + 14);
    if (info_size < 40) {
        SDL_SetError("BMP header of %u bytes is not supported here", static_cast<unsigned>(info_size));
        return nullptr;
    }
    if (!read_exactly(src, head + 18, BMP_HEADER - 18))
        return nullptr;
    const Uint32 offset = le32(head + 10);
    const int w = static_cast<int>(le32(head + 18));
    const int rows = static_cast<int>(le32(head + 22)); // negative: stored top row first
    const int depth = static_cast<int>(le16(head + 28));
    const Uint32 compression = le32(head + 30);
    if (depth != 24 || compression != 0) {
        SDL_SetError("%d-bit BMP images (compression %u) are not supported here; 24-bit ones are", depth,
                     static_cast<unsigned>(compression));
        return nullptr;
    }
    if (rows == INT32_MIN) {
        SDL_SetError("BMP of %d rows is not supported", rows);
        return nullptr;
    }
    const int h = rows < 0 ? -rows : rows;
    SDL_Surface *s = softsdl_surface(w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0, nullptr, 0);
    if (!s)
        return nullptr;
    bool ok = SDL_RWseek(src, start + static_cast<long>(offset), RW_SEEK_SET) >= 0;
    for (int i = 0; ok && i < h; ++i) {
        const int y = rows < 0 ? i : h - 1 - i;
        ok = read_exactly(src, static_cast<Uint8 *>(s->pixels) + y * s->pitch, static_cast<size_t>(s->pitch));
    }
    if (!ok) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

} // namespace

// ---- errors

extern "C" void SDL_SetError(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(error_text, sizeof error_text, fmt, args);
    va_end(args);
}

extern "C" ErrorText SDL_GetError(void)
{
    return error_text;
}

extern "C" void SDL_ClearError(void)
{
    error_text[0] = '\0';
}

// ---- surfaces

extern "C" SDL_Surface *SDL_CreateRGBSurface(Uint32, int width, int height, int depth, Uint32 Rmask, Uint32 Gmask,
                                             Uint32 Bmask, Uint32 Amask)
{
    return softsdl_surface(width, height, depth, Rmask, Gmask, Bmask, Amask, nullptr, 0);
}

extern "C" SDL_Surface *SDL_CreateRGBSurfaceFrom(void *pixels, int width, int height, int depth, int pitch,
                                                 Uint32 Rmask, Uint32 Gmask, Uint32 Bmask, Uint32 Amask)
{
    return softsdl_surface(width, height, depth, Rmask, Gmask, Bmask, Amask, pixels, pitch);
}

// NOTE: no picture the page loads needs converting (they are all 24-bit BMPs
// it wrote itself), so this only says so instead of converting.
extern "C" SDL_Surface *SDL_ConvertSurface(SDL_Surface *src, SDL_PixelFormat *, Uint32)
{
    SDL_SetError("Converting %d-bit surfaces is not supported here", src ? src->format->BitsPerPixel : 0);
    return nullptr;
}

extern "C" void SDL_FreeSurface(SDL_Surface *surface)
{
    if (!surface || surface == softsdl_screen) // the screen stays for the whole run, as SDL keeps it
        return;
    if (!(surface->flags & SDL_PREALLOC))
        std::free(surface->pixels);
    std::free(reinterpret_cast<Owned *>(surface));
}

// The pixels stay where they are: locking has nothing to do.
extern "C" int SDL_LockSurface(SDL_Surface *)
{
    return 0;
}

extern "C" void SDL_UnlockSurface(SDL_Surface *) {}

extern "C" Uint32 SDL_MapRGB(const SDL_PixelFormat *format, Uint8 r, Uint8 g, Uint8 b)
{
    return static_cast<Uint32>(r >> format->Rloss) << format->Rshift |
           static_cast<Uint32>(g >> format->Gloss) << format->Gshift |
           static_cast<Uint32>(b >> format->Bloss) << format->Bshift | format->Amask;
}

extern "C" int SDL_FillRect(SDL_Surface *dst, FillArea *rect, Uint32 color)
{
    const int bytes = dst->format->BytesPerPixel;
    int x0 = 0, y0 = 0, x1 = dst->w, y1 = dst->h;
    if (rect) { // clipped to the surface, as SDL does
        x0 = rect->x > 0 ? rect->x : 0;
        y0 = rect->y > 0 ? rect->y : 0;
        x1 = rect->x + rect->w < x1 ? rect->x + rect->w : x1;
        y1 = rect->y + rect->h < y1 ? rect->y + rect->h : y1;
    }
    for (int y = y0; y < y1; ++y) {
        Uint8 *p = static_cast<Uint8 *>(dst->pixels) + y * dst->pitch + x0 * bytes;
        for (int x = x0; x < x1; ++x, p += bytes)
            std::memcpy(p, &color, static_cast<size_t>(bytes));
    }
    return 0;
}

// ---- BMP files

extern "C" SDL_RWops *SDL_RWFromFile(const char *name, const char *mode)
{
    std::FILE *stream = std::fopen(name, mode);
    if (!stream) {
        SDL_SetError("Couldn't open %s", name);
        return nullptr;
    }
    File *file = static_cast<File *>(std::calloc(1, sizeof(File)));
    char *copy = static_cast<char *>(std::malloc(std::strlen(name) + 1));
    if (!file || !copy) {
        std::fclose(stream);
        std::free(file);
        std::free(copy);
        SDL_SetError("Out of memory");
        return nullptr;
    }
    std::strcpy(copy, name);
    file->ops.seek = file_seek;
    file->ops.read = file_read;
    file->ops.write = file_write;
    file->ops.close = file_close;
    file->stream = stream;
    file->name = copy;
    return &file->ops;
}

extern "C" SDL_Surface *SDL_LoadBMP_RW(SDL_RWops *src, int freesrc)
{
    if (!src) // the reason is SDL_RWFromFile's
        return nullptr;
    SDL_Surface *s = read_bmp(src);
    if (freesrc)
        SDL_RWclose(src);
    return s;
}

int softsdl_write_bmp(SDL_Surface *surface, SDL_RWops *dst, int freedst)
{
    if (!dst)
        return -1;
    const SDL_PixelFormat *f = surface->format;
    const int bytes = bytes_of(f->BitsPerPixel);
    bool ok = bytes != 0;
    if (!ok)
        SDL_SetError("Saving %d-bit surfaces is not supported here", f->BitsPerPixel);

    const int row = (surface->w * 3 + 3) & ~3;
    const Uint32 image = static_cast<Uint32>(row) * static_cast<Uint32>(surface->h);
    Uint8 head[BMP_HEADER] = {'B', 'M'};
    put32(head + 2, BMP_HEADER + image);
    put32(head + 10, BMP_HEADER);
    put32(head + 14, 40);
    put32(head + 18, static_cast<Uint32>(surface->w));
    put32(head + 22, static_cast<Uint32>(surface->h)); // positive: the bottom row first
    put16(head + 26, 1);
    put16(head + 28, 24);
    put32(head + 34, image);
    ok = ok && write_all(dst, head, sizeof head);

    const bool blended = f->Amask && (surface->flags & SDL_SRCALPHA);
    Uint8 *out = ok ? static_cast<Uint8 *>(std::calloc(1, static_cast<size_t>(row))) : nullptr;
    if (ok && !out) {
        SDL_SetError("Out of memory");
        ok = false;
    }
    for (int y = surface->h - 1; ok && y >= 0; --y) {
        const Uint8 *p = static_cast<const Uint8 *>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x, p += bytes) {
            const Uint32 v = read_pixel(p, bytes);
            const Uint32 alpha = blended ? channel(v, f->Amask, f->Ashift, f->Aloss) : 255;
            out[3 * x] = over_black(channel(v, f->Bmask, f->Bshift, f->Bloss), alpha);
            out[3 * x + 1] = over_black(channel(v, f->Gmask, f->Gshift, f->Gloss), alpha);
            out[3 * x + 2] = over_black(channel(v, f->Rmask, f->Rshift, f->Rloss), alpha);
        }
        ok = write_all(dst, out, static_cast<size_t>(row));
    }
    std::free(out);
    if (freedst && SDL_RWclose(dst) != 0)
        ok = false;
    return ok ? 0 : -1;
}

const char *softsdl_stream_name(SDL_RWops *ops)
{
    return ops && made_here(ops) ? file_of(ops)->name : nullptr;
}
