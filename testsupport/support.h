// support.h: small helpers shared by the test programs and the benchmark.
#ifndef TESTSUPPORT_SUPPORT_H
#define TESTSUPPORT_SUPPORT_H

#include "noise.h"

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace support {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
inline SurfacePtr own(SDL_Surface *s) { return SurfacePtr(s, SDL_FreeSurface); }

// A fresh folder under /tmp, removed with everything in it at the end; the
// current directory moves into it while the object lives.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string previous_;
};

std::vector<uint8_t> read_file(const std::string &path);
void write_file(const std::string &path, const std::vector<uint8_t> &bytes);
bool file_exists(const std::string &path);

// How bmp_bytes stores the pixels: RLE run-length encodes 4 or 8 bits;
// BITFIELDS gives 16 bits as 5-6-5 and 32 bits as 8-8-8, with their masks.
enum BmpFlags { PLAIN = 0, RLE = 1, BITFIELDS = 2 };

// A Windows BMP of w x h pixels at 1, 4 or 8 bits (a palette built from the
// colours used: at most 2, 16 or 256), 16 (5-5-5), 24 or 32 bits per pixel,
// uncompressed unless flags say otherwise. A negative h writes the rows
// top-down, as the format allows.
std::vector<uint8_t> bmp_bytes(int w, int h, int bits, const std::function<Rgb(int x, int y)> &colour,
                               int flags = PLAIN);
void write_bmp(const std::string &path, int w, int h, int bits, const std::function<Rgb(int x, int y)> &colour);

// The colour of pixel (x, y) of picture i (0 to 3), for write_pictures.
using PictureColour = std::function<Rgb(int i, int x, int y)>;
Rgb distinct(int i, int x, int y); // smooth, and different in each picture
Rgb noise(int i, int x, int y);    // a hash of i, x and y: every byte looks random

// Fills count cells of four bytes (an image laid out as the working image)
// with bytes of a Mersenne Twister seeded with seed, in memory order. Byte 3
// of each cell gets one too (random), to catch stores that don't keep it, or
// is 0 (zero), as the program keeps it, and takes none of the draws.
enum class Byte3 { random, zero };
void fill_random(uint8_t *cells, size_t count, unsigned seed, Byte3 byte3);
template <size_t W, size_t H> void fill_random(uint8_t (&image)[W][H][4], unsigned seed, Byte3 byte3)
{
    fill_random(&image[0][0][0], W * H, seed, byte3);
}

// img1.bmp to img4.bmp in folder, the program's four pictures: 24-bit BMPs of
// w x h pixels, picture i coloured by colour(i, x, y).
void write_pictures(const std::string &folder = ".", const PictureColour &colour = distinct, int w = 480,
                    int h = 272);

// The one 8-bit palette of the tests and the benchmark: a 6 x 6 x 6 colour
// cube, 24 greys between its steps, then 16 cube colours again, so that a
// nearest-colour search meets both gaps and ties, as on a real paletted screen.
const std::array<SDL_Color, 256> &palette8();
void set_palette8(SDL_Surface *surface); // a paletted surface gets palette8()

// 256 colours scattered over the whole cube, entry i (37i, 91i + 17, 53i + 101)
// mod 256: spread out, so that most colours lie between several entries.
SDL_Color scattered(int i);

// 256 colours at random over the whole cube, in no order (entry i a hash of
// i), as a palette of a photograph's colours may come.
SDL_Color random_colour(int i);

// 256 greys, entry i (i, i, i): all along one line, so that every colour lies
// between several entries.
SDL_Color grey(int i);

// The 256 colours of colour(0) to colour(255) on a paletted surface.
void set_colours(SDL_Surface *surface, SDL_Color (*colour)(int i));

// A surface for a test: w x h pixels of bits per pixel with the masks given
// (red, green, blue, alpha; none for 8 bits, which get palette8()). With a
// pitch, its rows lie pitch bytes apart in memory of its own, every byte set
// to fill first and the first pixel offset bytes past a 64-byte line, so that
// a test sees the bytes around the pixels; with pitch 0, SDL makes the rows.
struct Surface {
    std::vector<uint8_t> room;  // holds the rows, for a pitch of its own
    uint8_t *rows = nullptr;    // the first pixel's first byte
    SurfacePtr surface{nullptr, SDL_FreeSurface};
    SDL_Surface *get() const { return surface.get(); }
    SDL_Surface *operator->() const { return surface.get(); }
    std::vector<uint8_t> bytes() const; // the rows' pitch x h bytes
};
Surface make_surface(int w, int h, int bits, const std::array<Uint32, 4> &masks = {}, int pitch = 0, int offset = 0,
                     uint8_t fill = 0);

// Red, green, blue of the pixel a surface holds at (x, y), in its own format;
// for channels wider than 8 bits their top 8 bits.
Rgb surface_rgb(SDL_Surface *s, int x, int y);

// A channel wider than 8 bits (a 30-bit display), which classic SDL 1.2's
// SDL_GetRGB and SDL_MapRGB get wrong: its loss reads 8 minus its width.
bool wide_channels(const SDL_PixelFormat *f);

} // namespace support

#endif
