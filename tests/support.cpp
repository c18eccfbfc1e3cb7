// support.cpp: temporary folders, files and BMP writing for the tests.
#include "support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace support {

// The whole process moves into the new folder, so relative names used by a test, and by the
// programs it starts, land there. The old folder is read before the move because the destructor
// has to go back to it.
TempDir::TempDir()
{
    // mkdtemp writes the real name over the six X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/omss-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The process leaves the folder before it is deleted. The error_code overloads report trouble
    // through their argument instead of throwing, which a destructor must not do.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// A file that can't be opened gives an empty vector, just as an empty file does, so callers
// compare the size or the bytes with what they expect.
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
    // exists follows symbolic links, so a link to nothing counts as absent.
    return std::filesystem::exists(path);
}

namespace {

// Low byte first, as BMP stores numbers: 0x1234 becomes 34 12. The vector must already reach past
// at + 1, since nothing here makes it grow.
void put16(std::vector<uint8_t> &v, size_t at, uint32_t value)
{
    v[at] = static_cast<uint8_t>(value);
    v[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t> &v, size_t at, uint32_t value)
{
    put16(v, at, value);
    put16(v, at + 2, value >> 16);
}

} // namespace

// Indexed depths need a first pass over the picture to number the colours; then the rows are
// packed, and the headers come last, when the sizes are known. colour is asked several times about
// one pixel, so it must give the same answer each time. A negative h_signed makes a top-down
// picture.
std::vector<uint8_t> bmp_bytes(int w, int h_signed, int bits, const std::function<Rgb(int, int)> &colour, bool rle8)
{
    const int h = h_signed < 0 ? -h_signed : h_signed;
    const bool indexed = bits <= 8;
    std::map<uint32_t, uint8_t> palette; // rgb -> index
    if (indexed) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgb c = colour(x, y);
                const uint32_t key = c.r << 16 | c.g << 8 | c.b;
                if (!palette.count(key)) {
                    // Tested before the new colour goes in: with 1 bit, two colours fit and a
                    // third throws.
                    if (palette.size() == (1u << bits))
                        throw std::runtime_error("too many colours for an indexed BMP");
                    // The right side is evaluated before the left one inserts the key, so the
                    // first colour gets index 0.
                    palette[key] = static_cast<uint8_t>(palette.size());
                }
            }
    }
    const auto index = [&](int x, int y) {
        const Rgb c = colour(x, y);
        return palette[c.r << 16 | c.g << 8 | c.b];
    };
    const size_t colours = indexed ? size_t{1} << bits : 0;
    // Three pixels of 24 bits are 72 bits: (72 + 31) / 32 = 3 words, so 12 bytes for 9 bytes of
    // pixels.
    const size_t row = (static_cast<size_t>(w) * bits + 31) / 32 * 4; // rows padded to 4 bytes
    // 14 bytes of file header, 40 of picture header, then 4 for each palette entry. The palette
    // has its full size for the depth, even when fewer colours are used.
    const size_t offset = 54 + 4 * colours;
    std::vector<uint8_t> data; // the pixel data, bottom row first unless top-down
    for (int i = 0; i < h; ++i) {
        const int y = h_signed < 0 ? i : h - 1 - i;
        if (rle8) { // runs of one index, at most 255 long, then end of line
            for (int x = 0; x < w;) {
                int n = 1;
                // The count has to fit in one byte: 300 equal pixels become a run of 255 and one
                // of 45.
                while (x + n < w && n < 255 && index(x + n, y) == index(x, y))
                    ++n;
                data.push_back(static_cast<uint8_t>(n));
                data.push_back(index(x, y));
                x += n;
            }
            data.push_back(0), data.push_back(0);
            continue;
        }
        std::vector<uint8_t> line(row, 0);
        for (int x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            switch (bits) {
            // The leftmost pixel takes the highest bit: x = 9 goes to byte 1, shifted by 6.
            case 1: line[x / 8] |= static_cast<uint8_t>(index(x, y) << (7 - x % 8)); break;
            case 4: line[x / 2] |= static_cast<uint8_t>(index(x, y) << (x % 2 ? 0 : 4)); break;
            case 8: line[x] = index(x, y); break;
            case 16: {
                // Five bits a channel with red on top: pure red is 31 << 10, or 0x7C00.
                const uint32_t p16 = (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3);
                line[2 * x] = static_cast<uint8_t>(p16), line[2 * x + 1] = static_cast<uint8_t>(p16 >> 8);
                break;
            }
            case 24: line[3 * x] = c.b, line[3 * x + 1] = c.g, line[3 * x + 2] = c.r; break;
            case 32: line[4 * x] = c.b, line[4 * x + 1] = c.g, line[4 * x + 2] = c.r; break;
            default: throw std::runtime_error("unsupported BMP depth");
            }
        }
        data.insert(data.end(), line.begin(), line.end());
    }
    if (rle8)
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
    put32(v, 30, rle8 ? 1 : 0);
    put32(v, 34, static_cast<uint32_t>(data.size()));
    put32(v, 46, static_cast<uint32_t>(colours));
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

Rgb surface_rgb(SDL_Surface *s, int x, int y)
{
    const int bytes = s->format->BytesPerPixel;
    // Rows are pitch bytes apart, which can be more than the width times the pixel size.
    const uint8_t *p = static_cast<const uint8_t *>(s->pixels) + y * s->pitch + x * bytes;
    uint32_t value = 0;
    if (bytes == 3)
        value = p[0] | p[1] << 8 | p[2] << 16; // NOTE: little-endian machine, as the tests assume
    else
        std::memcpy(&value, p, bytes); // little-endian: the low bytes of the word
    Rgb c;
    const SDL_PixelFormat *f = s->format;
    if (wide_channels(f)) {
        const auto top8 = [value](Uint32 mask, Uint8 shift) {
            int bits = 0;
            // Each turn clears the lowest set bit, so the loop counts the channel's width. Ten
            // bits are then shifted down by 2, and 1023 becomes 255. The shift needs masks of at
            // least 8 bits.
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
    // SDL keeps a loss as 8 minus the channel's bits in an unsigned byte, so ten bits wrap round
    // to 254. An ordinary loss is at most 8.
    return !f->palette && (f->Rloss > 8 || f->Gloss > 8 || f->Bloss > 8);
}

} // namespace support
