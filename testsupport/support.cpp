// support.cpp: temporary folders, files and BMP writing for the tests and the benchmark.
#include "support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace support {

// mkdtemp replaces the Xs in place, so the pattern has to be a writable array, and the real name
// can be read only after the call.
TempDir::TempDir()
{
    char pattern[] = "/tmp/omss-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    // The old directory is noted before the move, for the destructor to go back to.
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

TempDir::~TempDir()
{
    // The error_code overloads report failure without throwing, which matters in a destructor. The
    // process leaves the folder before it is removed.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// A file that can't be opened reads as an empty vector, the same as an empty file.
std::vector<uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string &path)
{
    return std::filesystem::exists(path);
}

namespace {

// Stores the low byte first whatever the machine's order; v must already reach at + 1.
void put16(std::vector<uint8_t> &v, size_t at, uint32_t value)
{
    v[at] = static_cast<uint8_t>(value);
    v[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Two halves, low one first: 0x12345678 is stored as 78 56 34 12.
void put32(std::vector<uint8_t> &v, size_t at, uint32_t value)
{
    put16(v, at, value);
    put16(v, at + 2, value >> 16);
}

} // namespace

// For indexed depths colour is called several times per pixel, first to collect the palette and
// then to write, so it must give the same answer each time.
std::vector<uint8_t> bmp_bytes(int w, int h_signed, int bits, const std::function<Rgb(int, int)> &colour, int flags)
{
    const int h = h_signed < 0 ? -h_signed : h_signed;
    // BITFIELDS has no effect at depths other than 16 and 32, while RLE at a wrong depth throws.
    const bool indexed = bits <= 8, rle = flags & RLE, bitfields = (flags & BITFIELDS) && (bits == 16 || bits == 32);
    if (rle && bits != 4 && bits != 8)
        throw std::runtime_error("run-length encoding is for 4 or 8 bits");
    std::map<uint32_t, uint8_t> palette; // rgb -> index
    if (indexed) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgb c = colour(x, y);
                const uint32_t key = c.r << 16 | c.g << 8 | c.b;
                if (!palette.count(key)) {
                    // Tested before adding, so at 4 bits the 17th different colour throws.
                    if (palette.size() == (1u << bits))
                        throw std::runtime_error("too many colours for an indexed BMP");
                    // The right side is evaluated first (C++17), so size() doesn't count the new
                    // key yet: the first colour gets index 0, the second 1.
                    palette[key] = static_cast<uint8_t>(palette.size());
                }
            }
    }
    const auto index = [&](int x, int y) {
        const Rgb c = colour(x, y);
        return palette[c.r << 16 | c.g << 8 | c.b];
    };
    // The table has its full length even when fewer colours are used; the spare entries stay
    // black.
    const size_t colours = indexed ? size_t{1} << bits : 0;
    // Three pixels at 24 bits are 72 bits: (72 + 31) / 32 = 3 words, so 12 bytes.
    const size_t row = (static_cast<size_t>(w) * bits + 31) / 32 * 4; // rows padded to 4 bytes
    // 14 bytes of file header and 40 of info header make the 54. A 4-bit picture's pixels start at
    // 54 + 64 = 118.
    const size_t offset = 54 + (bitfields ? 12 : 0) + 4 * colours;
    std::vector<uint8_t> data; // the pixel data, bottom row first unless top-down
    for (int i = 0; i < h; ++i) {
        const int y = h_signed < 0 ? i : h - 1 - i;
        if (rle) { // runs of one index, at most 255 pixels long, then end of line
            for (int x = 0; x < w;) {
                int n = 1;
                while (x + n < w && n < 255 && index(x + n, y) == index(x, y))
                    ++n;
                data.push_back(static_cast<uint8_t>(n));
                // At 4 bits a run's byte holds two pixels that alternate, so the index goes into
                // both halves: 0xA becomes 0xAA.
                data.push_back(bits == 8 ? index(x, y) : static_cast<uint8_t>(index(x, y) * 0x11));
                x += n;
            }
            data.push_back(0), data.push_back(0);
            continue;
        }
        std::vector<uint8_t> line(row, 0);
        for (int x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            switch (bits) {
            // The leftmost pixel takes the highest bit: x = 9 lands in byte 1, shifted by 6.
            case 1: line[x / 8] |= static_cast<uint8_t>(index(x, y) << (7 - x % 8)); break;
            case 4: line[x / 2] |= static_cast<uint8_t>(index(x, y) << (x % 2 ? 0 : 4)); break;
            case 8: line[x] = index(x, y); break;
            case 16: {
                const uint32_t p16 = bitfields ? (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)
                                               : (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3);
                line[2 * x] = static_cast<uint8_t>(p16), line[2 * x + 1] = static_cast<uint8_t>(p16 >> 8);
                break;
            }
            case 24: line[3 * x] = c.b, line[3 * x + 1] = c.g, line[3 * x + 2] = c.r; break;
            // The fourth byte keeps the 0 the line was filled with.
            case 32: line[4 * x] = c.b, line[4 * x + 1] = c.g, line[4 * x + 2] = c.r; break;
            default: throw std::runtime_error("unsupported BMP depth");
            }
        }
        data.insert(data.end(), line.begin(), line.end());
    }
    if (rle)
        data.push_back(0), data.push_back(1); // end of bitmap

    std::vector<uint8_t> v(offset, 0);
    v.insert(v.end(), data.begin(), data.end());
    v[0] = 'B', v[1] = 'M';
    put32(v, 2, static_cast<uint32_t>(v.size()));
    put32(v, 10, static_cast<uint32_t>(offset));
    put32(v, 14, 40);
    put32(v, 18, static_cast<uint32_t>(w));
    put32(v, 22, static_cast<uint32_t>(h_signed));
    put16(v, 26, 1);
    put16(v, 28, static_cast<uint32_t>(bits));
    // The format's compression codes: 0 none, 1 RLE of 8 bits, 2 RLE of 4 bits, 3 bit fields.
    put32(v, 30, rle ? (bits == 8 ? 1 : 2) : bitfields ? 3 : 0);
    put32(v, 34, static_cast<uint32_t>(data.size()));
    put32(v, 46, static_cast<uint32_t>(colours));
    if (bitfields) { // the masks follow the 40-byte header
        const uint32_t masks[2][3] = {{0xF800, 0x07E0, 0x001F}, {0xFF0000, 0x00FF00, 0x0000FF}};
        for (int m = 0; m < 3; ++m)
            put32(v, 54 + 4 * m, masks[bits == 32][m]);
    }
    // Entries are stored blue, green, red, 0, and blue is the key's low byte. The map runs in key
    // order, so each entry is placed by its index i.
    for (const auto &[key, i] : palette) {
        v[54 + 4 * i] = static_cast<uint8_t>(key);
        v[54 + 4 * i + 1] = static_cast<uint8_t>(key >> 8);
        v[54 + 4 * i + 2] = static_cast<uint8_t>(key >> 16);
    }
    return v;
}

void write_bmp(const std::string &path, int w, int h, int bits, const std::function<Rgb(int, int)> &colour)
{
    write_file(path, bmp_bytes(w, h, bits, colour));
}

// The casts wrap modulo 256. Picture 1 at (10, 3) gives 20, 6 and (10 ^ 3) + 50 = 59; picture 3
// has no green at all.
Rgb distinct(int i, int x, int y)
{
    return {uint8_t(x * (i + 1)), uint8_t(y * (3 - i)), uint8_t((x ^ y) + 50 * i)};
}

Rgb noise(int i, int x, int y)
{
    const uint32_t h = noise_bits(i, x, y);
    return {uint8_t(h), uint8_t(h >> 8), uint8_t(h >> 16)};
}

void fill_random(uint8_t *cells, size_t count, unsigned seed, Byte3 byte3)
{
    // One draw per byte, so the two modes part after the first cell: the second cell's colours are
    // draws 5 to 7 with random, 4 to 6 with zero.
    std::mt19937 gen(seed);
    for (uint8_t *cell = cells; cell != cells + 4 * count; cell += 4) {
        for (int ch = 0; ch < 3; ++ch)
            cell[ch] = static_cast<uint8_t>(gen());
        cell[3] = byte3 == Byte3::random ? static_cast<uint8_t>(gen()) : 0;
    }
}

void write_pictures(const std::string &folder, const PictureColour &colour, int w, int h)
{
    for (int i = 0; i < 4; ++i)
        write_bmp(folder + "/img" + std::to_string(i + 1) + ".bmp", w, h, 24,
                  [&](int x, int y) { return colour(i, x, y); });
}

const std::array<SDL_Color, 256> &palette8()
{
    static const std::array<SDL_Color, 256> colours = [] {
        std::array<SDL_Color, 256> c{};
        int n = 0;
        // Blue runs fastest, so a cube colour sits at 36r + 6g + b.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    c[n++] = {Uint8(r * 51), Uint8(g * 51), Uint8(b * 51), 0};
        for (int k = 0; k < 24; ++k) // greys off the cube's steps of 51
            c[n++] = {Uint8(5 + k * 10), Uint8(5 + k * 10), Uint8(5 + k * 10), 0};
        // Fills entries 240 to 255. The modulus keeps the source inside the cube's 216 entries:
        // entry 240 repeats entry 7, (0, 51, 51).
        for (int k = 0; n < 256; ++k) // ties: these colours are in the cube already
            c[n++] = c[(k * 53 + 7) % 216];
        return c;
    }();
    return colours;
}

void set_palette8(SDL_Surface *surface)
{
    std::array<SDL_Color, 256> colours = palette8(); // SDL_SetColors takes them unconst
    // Null surfaces and those without a palette are passed over, so make_surface can call this at
    // every depth.
    if (surface && surface->format->palette)
        SDL_SetColors(surface, colours.data(), 0, 256);
}

SDL_Color scattered(int i)
{
    // The factors are odd, so each channel takes all 256 values once. Entry 7 is (3, 142, 216)
    // after wrapping.
    return {Uint8(37 * i), Uint8(91 * i + 17), Uint8(53 * i + 101), 0};
}

SDL_Color random_colour(int i)
{
    // 7 lies outside the picture numbers 0 to 3, which keeps the palette's hash inputs apart from
    // the pictures'.
    const Rgb c = noise(7, i, 0);
    return {c.r, c.g, c.b, 0};
}

SDL_Color grey(int i)
{
    return {Uint8(i), Uint8(i), Uint8(i), 0};
}

void set_colours(SDL_Surface *surface, SDL_Color (*colour)(int i))
{
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = colour(i);
    if (surface && surface->format->palette)
        SDL_SetColors(surface, colours, 0, 256);
}

std::vector<uint8_t> Surface::bytes() const
{
    // Copies whole rows, with the padding between the width and the pitch, so stray writes there
    // show up too.
    return std::vector<uint8_t>(rows, rows + static_cast<size_t>(surface->pitch) * surface->h);
}

Surface make_surface(int w, int h, int bits, const std::array<Uint32, 4> &masks, int pitch, int offset, uint8_t fill)
{
    Surface s;
    if (pitch) {
        constexpr size_t LINE = 64;
        s.room.assign(static_cast<size_t>(pitch) * h + 2 * LINE + static_cast<size_t>(offset), fill);
        // Moves on 1 to 64 bytes to reach a line, a full 64 if already on one, then adds offset.
        // At least 64 filled bytes remain after the last row.
        s.rows = s.room.data() + (LINE - reinterpret_cast<uintptr_t>(s.room.data()) % LINE) + offset;
        // SDL only borrows these rows. room is declared before surface, so it is destroyed after
        // it, and moving the vector leaves rows valid.
        s.surface = own(SDL_CreateRGBSurfaceFrom(s.rows, w, h, bits, pitch, masks[0], masks[1], masks[2], masks[3]));
    } else {
        s.surface = own(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bits, masks[0], masks[1], masks[2], masks[3]));
        s.rows = s.surface ? static_cast<uint8_t *>(s.surface->pixels) : nullptr;
    }
    set_palette8(s.surface.get());
    return s;
}

Rgb surface_rgb(SDL_Surface *s, int x, int y)
{
    const int bytes = s->format->BytesPerPixel;
    const uint8_t *p = static_cast<const uint8_t *>(s->pixels) + y * s->pitch + x * bytes;
    uint32_t value = 0;
    // Built from three bytes, as reading four could run past the end of the last row.
    if (bytes == 3)
        value = p[0] | p[1] << 8 | p[2] << 16; // NOTE: little-endian machine, as the tests assume
    else
        std::memcpy(&value, p, bytes); // little-endian: the low bytes of the word
    Rgb c;
    const SDL_PixelFormat *f = s->format;
    if (wide_channels(f)) {
        const auto top8 = [value](Uint32 mask, Uint8 shift) {
            int bits = 0;
            // Each turn clears the lowest set bit, so bits ends as the channel's width. With 10
            // bits the value is shifted down by 2: 1023 gives 255. Every mask needs at least 8
            // bits here.
            for (Uint32 m = mask; m; m &= m - 1)
                ++bits;
            return uint8_t(((value & mask) >> shift) >> (bits - 8));
        };
        return {top8(f->Rmask, f->Rshift), top8(f->Gmask, f->Gshift), top8(f->Bmask, f->Bshift)};
    }
    SDL_GetRGB(value, s->format, &c.r, &c.g, &c.b);
    return c;
}

bool wide_channels(const SDL_PixelFormat *f)
{
    // The loss is an unsigned byte, so for 10 bits 8 - 10 wraps to 254, while channels of up to 8
    // bits stay at 8 or below.
    return !f->palette && (f->Rloss > 8 || f->Gloss > 8 || f->Bloss > 8);
}

} // namespace support
