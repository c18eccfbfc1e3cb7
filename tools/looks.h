// looks.h: the looks of the effect, four computed pictures each, and the
// levels that bring a person's own picture into the look of the default.
//
// Each frame the effect adds a whole picture to the working image with byte
// wrap-around, while the smoothing pulls every cell one level a frame towards
// the drift colour. The drift shows only where the pictures add about as
// little: a channel that adds a level a frame on average stays put when it
// is not the drift colour and climbs when it is. So the calm looks keep every
// channel byte at 0, 1 or 2, dithered so that their mean follows the shapes,
// and the storm keeps the full range, where the drift drowns in the sums.
//
// Plain C++17 on plain buffers, no SDL: mkpictures writes them as BMPs and
// the page can compile the same file. A picture is 480 x 272 pixels, rows
// top first, each pixel 3 bytes: red, green, blue.
//
// Pictures that add much each frame make the whole screen jump, and flash
// (lookcheck --flashes measures it): pictures_flash() tells them, cheaply,
// and FLASH_WARNING is what everything that shows them says first.
#ifndef TOOLS_LOOKS_H
#define TOOLS_LOOKS_H

#include <cstddef>
#include <cstdint>

namespace looks {

constexpr int W = 480, H = 272;
constexpr std::size_t PICTURE_BYTES = static_cast<std::size_t>(W) * H * 3;

struct Look {
    const char *name;
    const char *about; // one line, for a usage text
    bool flashes;      // its pictures flash: what lists it says so (tools_test holds it true)
};

// The one line said before pictures that flash are shown: by the program,
// mkpictures, own-pictures (which reads it from here) and the page.
constexpr const char *FLASH_WARNING = "warning: these pictures flash more than three times a second, which can "
                                      "trigger seizures in people with photosensitive epilepsy";

// What a list of the looks says under a look that flashes.
constexpr const char *FLASHES = "it flashes: a risk for people with photosensitive epilepsy";

// The looks, the default first.
constexpr int LOOKS = 3;
extern const Look list[LOOKS];

// The look called name, or null.
const Look *find_look(const char *name);

// Computes the four pictures of the look called name into pictures[0] to
// pictures[3], PICTURE_BYTES each. Returns false for a name that is no
// look, and then writes nothing. The same name gives the same bytes.
bool make_look(const char *name, uint8_t *const pictures[4]);

// Brings a full-range picture (PICTURE_BYTES) into the band in which the
// drift shows, keeping its shapes and colours: the calm look's levels, with
// the picture's mean byte m (at least 1) as their middle and twice m as their
// top, ordered-dithered over 4 x 4 pixels as the calm look is. Exactly, in
// integers, with S the sum of the n bytes, M = max(S, n) and b the dither's
// value at the pixel (0 to 15, BAYER): v becomes 1 when 256vn >= 10M(31 - 2b),
// 2 when also b >= 6 and 256vn >= 10M(63 - 2b), else 0. A patch at the mean
// then adds 0.8 of a level a frame, as the calm look's do, so the channels
// that are not the drift's fall slowly away from the wrap; undithered levels
// of a broad flat part stay on it together, and flicker as they start.
// tools/own-pictures does the same.
void calm_levels(uint8_t *picture);

// Four pictures as pictures_flash() reads them: each its top-left 480 x 272
// pixels, rows pitch bytes apart, each pixel 3 bytes with red, green and
// blue at the offsets given.
struct PictureBytes {
    const uint8_t *pixels;
    std::size_t pitch;
    int red, green, blue;
};

// A picture as looks.h lays it out.
inline PictureBytes plain_picture(const uint8_t *picture)
{
    return {picture, static_cast<std::size_t>(W) * 3, 0, 1, 2};
}

// What the pictures can do to the frame, pixel by pixel. Each frame adds one
// of the four, chosen at random, to every cell, while the smoothing averages
// the cell with its 2 x 2 block and the drift moves it a level up or down.
// For each channel, with s the four pictures' bytes as steps the least way
// round the wrap (-128 to 127: 250 is -6):
//   motion  m = |s1 + s2 + s3 + s4| / 4, the levels a frame the cell moves on
//           by: it wraps from bright to black every 256 / m frames;
//   back    b = the most it can go up and then down again (or down and up)
//           in two frames, the drift's level taken the worse way:
//           max(0, min(max s + d, -(min s + d))) for d = +1 or -1; and b0
//           the same from the pictures alone (d = 0).
// A figure is sqrt(sum (m / FLASH_MOTION)^2) + sqrt(sum (b / B)^2) over red,
// green and blue; the pixel can flash when it is at least 1. A pixel counts
// (see pictures_flash) by
//   - its own b, B = FLASH_BACK, where at least 5 of the 3 x 3 around it can
//     flash so too (the smoothing holds a thin line to the parts beside it);
//   - as part of a broad part, where no pixel within FLASH_BROAD_RADIUS
//     differs from its neighbours by more than FLASH_SMOOTH_STEP in any
//     picture (round the wrap): the part moves as one, and small steps back
//     and forth carry all of it through the wrap together; b there is the
//     worse of b0 / FLASH_BROAD_BACK and b / FLASH_BROAD_DRIFT;
//   - what the smoothing makes of it: m from the mean of the 8 x 8 around
//     it, b from the means of its 2 x 2 block's steps in each picture where
//     they differ (lines, checks), B = FLASH_BLOCK_BACK, steps of 64 or
//     more either way taken as 0 (they jump about and move a mean on by
//     nothing).
// Each figure was set against lookcheck --flashes over seeds 1 to 20 on
// tools_test's table of sets (docs/looks.md): not a proof, an envelope.
constexpr float FLASH_MOTION[3] = {8.0f, 8.5f, 16.0f};
constexpr float FLASH_BACK[3] = {11.0f, 11.0f, 24.0f};
constexpr float FLASH_BLOCK_BACK[3] = {3.5f, 3.5f, 9.0f};
constexpr float FLASH_BROAD_BACK[3] = {2.0f, 2.0f, 4.0f};
constexpr float FLASH_BROAD_DRIFT[3] = {2.5f, 2.5f, 7.5f};
constexpr int FLASH_SMOOTH_STEP = 2, FLASH_BROAD_RADIUS = 8;

// Whether the effect flashes on these four pictures: whether more than a
// quarter of some region a third of the screen wide and high (160 x 91, the
// measure's) counts, a region changing only when more than a quarter of its
// pixels change in the same frame. Where the least and most steps of all
// four can't make any pixel count (the calm band, 0 to 2), it says so from
// them alone. 0.1 ms to 6 ms on the desktop (bench/flash_bench).
bool pictures_flash(const PictureBytes pictures[4]);

} // namespace looks

#endif
