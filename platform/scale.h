// scale.h: the frame at another size, by nearest neighbour, and where it sits.
//
// place_frame() puts a w x h frame into a W x H target: at an integer scale N
// (each frame pixel an exact N x N square), centred, or, when the target is
// smaller than the frame, shrunk to the largest size of the frame's shape
// that fits. cover_frame() fills the whole target with a part of the frame
// instead, cutting what overhangs. A placement's scale is the one source of
// it: a Scaler is made once per placement, at that scale, and then copies
// frames of 1, 2, 3 or 4 bytes a pixel with no allocation and no per-pixel
// division.
#ifndef SCALE_H
#define SCALE_H

#include <cstdint>
#include <vector>

constexpr int MAX_SCALE = 16; // the largest integer scale: --scale's, and any target's

struct Placement {
    int x, y, w, h; // the rectangle of the target drawn
    int scale;      // the frame's integer scale; 0: another size
    // What that rectangle shows: the frame's top-left src_w x src_h brought
    // to scaled_w x scaled_h, of which the top-left w x h. place_frame()
    // shows the whole frame, uncut.
    int src_w, src_h;
    int scaled_w, scaled_h;
};

// scale: the integer scale wanted, 0 for the largest that fits (at least 1
// unless the target is smaller than the frame, at most MAX_SCALE). The frame
// may lie partly outside a target too small for the scale asked for; x and y
// are then negative.
Placement place_frame(int frame_w, int frame_h, int target_w, int target_h, int scale);

// The frame's top-left part_w x part_h at the smallest integer scale that
// covers the target, cut at the right and the bottom; a target inside the
// part gets it shrunk just enough to cover it. Past MAX_SCALE the part is
// shown at MAX_SCALE, centred where it falls short, and the rest is left.
// NOTE: the cut goes where the streaks are that the unsmoothed edges feed.
Placement cover_frame(int part_w, int part_h, int target_w, int target_h);

struct Scaler {
    int bytes = 0;              // per pixel, 1 to 4
    int dst_w = 0, dst_h = 0;   // the rectangle it fills
    int scale = 0;              // the placement's integer scale; 0: any other size
    int widened = 0, rest = 0;  // at that scale: a row's source pixels widened in full, then the target pixels of one more
    std::vector<int> column;    // per target column, its source column (any size)
    std::vector<int> row;       // per target row, its source row
    // At an integer scale, each target row widened once here, then written
    // to its N rows (past the caches where the processor has SSE2): the
    // target is written once, and read by the display, never by us.
    mutable std::vector<uint8_t> line;
    // Narrower than the frame, 2 or 4 bytes a pixel, where the processor has
    // SSSE3: 16 target bytes at a time, a group's from `loads` lots of 16
    // source bytes from byte starts[g] of the row on, each lot shuffled by
    // its 16 bytes of picks. Columns past the last full group go one by one.
    int loads = 0;              // 0: every column one by one
    bool pairs = false;         // two groups at a time, with AVX2
    std::vector<int> starts;    // per group
    std::vector<uint8_t> picks; // per group, loads x 16
};

// All of the src_w x src_h frame brought to dst_w x dst_h, at an integer
// scale where both ways are the same whole multiple (tests, the benchmark).
Placement stretch_frame(int src_w, int src_h, int dst_w, int dst_h);

// Prepares s for frames shown as p says, at p's scale, bytes a pixel; false
// for sizes or depths it can't take (nothing below 1 x 1, or over 4 bytes).
bool prepare_scaler(Scaler *s, int bytes, const Placement &p);

// Copies what s shows of the frame at src (rows src_pitch bytes apart) to dst
// (rows dst_pitch bytes apart), filling dst_w x dst_h pixels from dst on.
void scale_frame(const Scaler &s, const uint8_t *src, int src_pitch, uint8_t *dst, int dst_pitch);

#endif
