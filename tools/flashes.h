// flashes.h: counts the flashes in a run of frames, as the common
// photosensitivity guidelines define them, for lookcheck --flashes.
//
// Each frame is 480 x 272 pixels shown as sRGB, rows top first, 3 bytes a
// pixel: red, green, blue. Per pixel, with each channel linearised:
//   general  relative luminance L = 0.2126 R + 0.7152 G + 0.0722 B; a change
//            is a rise or fall of L by at least 0.1 where the darker of its
//            two ends is below 0.8;
//   red      Q = (R - G - B) x 320, 0 where negative; a change is a rise or
//            fall of Q by at least 20 where one of its ends is saturated red
//            (R / (R + G + B) >= 0.8).
// A change is measured from the last turn: a pixel that has risen counts a
// fall once it is that far below the highest it reached since, so a slow fade
// counts as surely as a jump. A region a third of the screen wide and a third
// high (160 x 91 pixels, about 10 degrees of view when the effect fills a
// screen), at any place on the screen, changes when more than a quarter of
// its pixels change in the same direction in the same frame; a change the
// other way from its last one is an opposing change. A flash is a pair of
// opposing changes: more than three flashes (six changes) in any one second
// (60 frames) of any region is over the limit.
//
// Plain C++17, no SDL. Usage: start(m), then add_frame(m, rgb) for each frame
// in turn; m.general and m.red hold the worst second so far.
#ifndef TOOLS_FLASHES_H
#define TOOLS_FLASHES_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace flashes {

constexpr int W = 480, H = 272;
constexpr int REGION_W = (W + 2) / 3, REGION_H = (H + 2) / 3; // 160 x 91
constexpr int SECOND = 60;                                   // frames, at 60 a second
constexpr int MOST_CHANGES = 6;                              // three flashes in a second

// The worst second of one kind: its opposing changes, the frame it ends with
// (counted from 0, the first frame given) and the region's top-left pixel.
struct Worst {
    int changes = 0;
    long frame = -1;
    int x = 0, y = 0;
};

// One pixel's changes of one kind: the lowest and highest values since its
// last change (linear light in units of 2^-20, integers so that the count is
// as quick on a processor without floating point), the direction of that
// change (+1, -1; 0 before the first) and whether the lowest and highest were
// saturated red (for the red kind).
struct Pixel {
    int32_t low, high;
    int8_t dir;
    uint8_t low_red, high_red;
};

// The regions' last change of each kind and which of the last 60 frames had
// an opposing change, one bit a frame (bit 0 the newest).
struct Regions {
    std::vector<int8_t> dir;
    std::vector<uint64_t> changes;
};

struct Measure {
    std::vector<Pixel> general_pixels, red_pixels;
    Regions general_regions, red_regions;
    // This frame's change of each pixel (+1, -1, 0): [0] general, [1] red;
    // and where there are enough to make a region change, how many pixels
    // rose and fell, summed over the rectangle from the top-left to each
    // pixel: (W + 1) x (H + 1), row 0 and column 0 zero.
    std::vector<int8_t> changed[2];
    std::vector<int32_t> rose, fell;
    long frames = 0;
    Worst general, red;
};

void start(Measure &m);
void add_frame(Measure &m, const uint8_t *rgb);

// Opposing changes in a second over the limit.
inline bool over(const Worst &w)
{
    return w.changes > MOST_CHANGES;
}

} // namespace flashes

#endif
