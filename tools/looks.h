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
};

// The looks, the default first.
constexpr int LOOKS = 3;
extern const Look list[LOOKS];

// The look called name, or null.
const Look *find_look(const char *name);

// Computes the four pictures of the look called name into pictures[0] to
// pictures[3], PICTURE_BYTES each. Returns false for a name that is no
// look, and then writes nothing. The same name gives the same bytes.
bool make_look(const char *name, uint8_t *const pictures[4]);

// Brings a full-range picture (any number of bytes, each a channel of a
// pixel) into the band in which the drift shows, keeping its shapes and
// colours: with m the mean of all its bytes (at least 1), a byte becomes 0
// below m / 2, 2 from 3m / 2 up, and 1 in between. Exactly, in integers,
// with S the sum of the n bytes and M = max(S, n): v becomes 0 when
// 2vn < M, 2 when 2vn >= 3M, else 1. tools/own-pictures does the same.
void calm_levels(uint8_t *bytes, std::size_t n);

} // namespace looks

#endif
