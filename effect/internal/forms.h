// forms.h: the table of functions that each form of the frame step
// (portable, SSE2, AVX2) fills in, and the form in use.
#ifndef EFFECT_FORMS_H
#define EFFECT_FORMS_H

#include "copies.h"

#include <SDL.h>
#include <cstdint>

namespace frame {

// One form of the frame step's inner work. Every form gives the bytes the
// plain per-pixel algorithms give; the tests hold each against them. drift is
// the current_drift() word of a set selector.
struct Form {
    const char *name;
    bool (*usable)(); // the processor runs it; null: every one does
    // Morph of columns 0 to 438 with drift, adding picture's prepared cells
    // in those columns on the way when given.
    void (*morph)(const uint8_t *picture, uint32_t drift);
    // Adds count cells of a prepared copy outside Morph's region to as many
    // cells, byte by byte, wrapping.
    void (*add)(uint8_t *cells, const uint8_t *picture, int count);
    // Adds all of a prepared copy, laid out as layout says, to the image.
    void (*blend)(const uint8_t *picture);
    // All of the image into a 480 x 272 32-bit screen that takes packed words
    // (red in bits 16-23 when reversed), each ORed with alpha, its rows pitch
    // bytes apart.
    void (*copy_words)(Uint8 *pixels, int pitch, bool reversed, Uint32 alpha);
    // Morph with drift, the picture and the copy into such a screen in one
    // pass. Byte 3 of the cells it writes may come out 0 whatever it was: it
    // stays 0 in the program.
    void (*frame_words)(const uint8_t *picture, uint32_t drift, Uint8 *pixels, int pitch, bool reversed, Uint32 alpha);
    // frame_words takes only rows that start on a word (pixels and pitch
    // multiples of 4); else rows that start anywhere.
    bool word_rows;
    CellLayout layout; // how morph, blend and frame_words take a copy's cells in Morph's region
};

// The form in use (frame.cpp).
const Form &frame_form_in_use();

// Each in its own file; a build that compiles the SSE2 or the AVX2 file says
// so with OMSS_FORM_SSE2 or OMSS_FORM_AVX2 (see sources.cmake).
extern const Form portable_form, sse2_form, avx2_form;

} // namespace frame

#endif
