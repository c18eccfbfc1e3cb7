// frame.cpp: the working image, the drift selectors and the frame step, which
// call through the table of one form (portable, SSE2 or AVX2), chosen once for
// the processor at start, and follow the plan made once for the screen. The
// forms, the pictures, the screen mapping and the palette's table have files
// of their own; a build compiles only the forms its compiler targets.
#include "cells.h"
#include "copies.h"
#include "forms.h"
#include "mapping.h"

#include "pixelbuffer.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

alignas(64) uint8_t back_buffer[SCREEN_W][SCREEN_H][4];
int32_t fade_r = 1, fade_g = 0, fade_b = 0;

int drift_colour()
{
    return fade_r == 1 ? 0 : fade_g == 1 ? 1 : fade_b == 1 ? 2 : -1;
}

namespace frame {

Drift current_drift()
{
    constexpr uint32_t words[3] = {0x00FFFF01, 0x00FF01FF, 0x0001FFFF}; // red, green, blue
    const int colour = drift_colour();
    return colour < 0 ? Drift{false, 0} : Drift{true, words[colour]};
}

} // namespace frame

using namespace frame;

namespace {

// The forms this build holds, best first; the last runs on every processor.
const Form *const forms[] = {
#ifdef OMSS_FORM_AVX2
    &avx2_form,
#endif
#ifdef OMSS_FORM_SSE2
    &sse2_form,
#endif
    &portable_form,
};

const Form *best_form()
{
    for (const Form *f : forms)
        if (!f->usable || f->usable())
            return f;
    return &portable_form;
}

const Form *form = best_form(); // the frame step's, for the whole run

const Form *runnable_form(const char *name)
{
    for (const Form *f : forms)
        if (std::strcmp(f->name, name) == 0 && (!f->usable || f->usable()))
            return f;
    return nullptr;
}

// Morph over the whole image with the drift, adding the picture's prepared
// cells on the way when given; without a drift, only the picture.
void morph_and_add(const uint8_t *picture, Drift drift)
{
    if (drift.any)
        form->morph(picture, drift.word);
    if (picture && drift.any) // the columns Morph doesn't reach
        form->add(back_buffer[MORPH_COLUMNS][0], picture + MORPH_COLUMNS * COLUMN_BYTES,
                  (SCREEN_W - MORPH_COLUMNS) * SCREEN_H);
    else if (picture)
        form->blend(picture);
}

} // namespace

const Form &frame::frame_form_in_use()
{
    return *form;
}

const char *frame_form()
{
    return form->name;
}

bool has_frame_form(const char *name)
{
    return runnable_form(name) != nullptr;
}

bool use_frame_form(const char *name)
{
    const Form *f = runnable_form(name);
    if (f) {
        form = f;
        lay_out_copies(f->layout);
    }
    return f != nullptr;
}

void Morph()
{
    morph_and_add(nullptr, current_drift());
}

void Blend(SDL_Surface *picture)
{
    if (const uint8_t *copy = prepared_copy(picture)) { // the picture itself isn't read
        form->blend(copy);
        return;
    }
    lock(picture);
    if (depth_bytes(picture->format->BitsPerPixel) == 3) { // only 24-bit pixels give components
        assert(picture->w >= SCREEN_W && picture->h >= SCREEN_H);
        const SDL_PixelFormat *f = picture->format;
        const int r = f->Rshift / 8, g = f->Gshift / 8, b = f->Bshift / 8;
        // NOTE: the blend factor is 1.0, so old + component * 1.0f in single
        // precision is exact and an integer add gives the same wrapped byte.
        for (int y = 0; y < SCREEN_H; ++y) {
            const Uint8 *p = static_cast<const Uint8 *>(picture->pixels) + y * picture->pitch;
            for (int x = 0; x < SCREEN_W; ++x, p += 3) {
                uint8_t *cell = back_buffer[x][y];
                cell[0] = static_cast<uint8_t>(cell[0] + p[r]);
                cell[1] = static_cast<uint8_t>(cell[1] + p[g]);
                cell[2] = static_cast<uint8_t>(cell[2] + p[b]);
            }
        }
    }
    unlock(picture);
}

void CopyBuffer(SDL_Surface *surface)
{
    assert(front);
    const ScreenMapping &m = mapping_for(front->format); // NOTE: the screen's format, whatever the destination
    Uint8 *pixels = lock(surface);
    if (pixels)
        copy_image(surface, pixels, front->format, m, form);
    unlock(surface);
}

void VennickSaysOmbrelIt(SDL_Surface *)
{
    // NOTE: Morph draws no random number, so drawing the picture first keeps the sequence.
    SDL_Surface *picture = img[std::rand() % PICTURES];
    const Drift drift = current_drift();
    const uint8_t *copy = prepared_copy(picture);
    if (!copy) { // a picture Init didn't prepare: read through its surface
        Morph();
        Blend(picture);
        CopyBuffer(front);
        return;
    }
    Uint8 *pixels = lock(front);
    if (!pixels) { // the image goes on even when the screen can't be drawn
        morph_and_add(copy, drift);
        unlock(front);
        return;
    }
    const ScreenMapping &m = planned_for(front, pixels, form);
    const bool reversed = m.kind == Mapping::reversed_order;
    // NOTE: the buttons always leave a drift; without one (the tests') the
    // picture is added on its own, and then copied.
    if (m.plan == Plan::one_pass && drift.any) {
        form->frame_words(copy, drift.word, pixels, front->pitch, reversed, m.alpha);
    } else {
        morph_and_add(copy, drift);
        copy_image(front, pixels, front->format, m, form);
    }
    unlock(front);
}
