// frame.cpp: the working image, the drift selectors and the frame step, which
// call through the table of one form (portable, SSE2 or AVX2), chosen once for
// the processor at start. The forms, the pictures and the screen mapping have
// files of their own; a build compiles only the forms its compiler targets.
#include "forms.h"

#include "pixelbuffer.h"

#include <algorithm>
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

// Morph over the whole image, adding the picture's prepared cells on the way when given.
void morph_and_add(const uint8_t *picture)
{
    const Drift drift = current_drift();
    if (drift.any)
        form->morph(picture, drift.word);
    if (picture && drift.any) // the columns Morph doesn't reach
        form->add(back_buffer[MORPH_COLUMNS][0], picture + MORPH_COLUMNS * COLUMN_BYTES,
                  (SCREEN_W - MORPH_COLUMNS) * SCREEN_H);
    else if (picture)
        form->add(back_buffer[0][0], picture, CELLS);
}

} // namespace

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
    if (f)
        form = f;
    return f != nullptr;
}

void Morph()
{
    morph_and_add(nullptr);
}

void Blend(SDL_Surface *picture)
{
    lock(picture);
    if (const uint8_t *copy = prepared_copy(picture)) {
        form->add(back_buffer[0][0], copy, CELLS);
    } else if (depth_bytes(picture->format->BitsPerPixel) == 3) { // only 24-bit pixels give components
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

namespace {

// CopyBuffer with the mapping of the screen's format already in hand.
void copy_into(SDL_Surface *surface, const ScreenMapping &m)
{
    Uint8 *pixels = lock(surface);
    if (pixels) {
        // A larger destination gets the top-left 480 x 272: nothing outside the image is read.
        const int w = std::min(surface->w, SCREEN_W), h = std::min(surface->h, SCREEN_H);
        const int pitch = surface->pitch;
        if (form->copy_words && whole_words(surface, m) && w == SCREEN_W && h == SCREEN_H)
            form->copy_words(pixels, pitch, m.kind == Mapping::reversed_order, m.alpha);
        else
            copy_mapped(pixels, pitch, depth_bytes(surface->format->BitsPerPixel), w, h, front->format, m);
    }
    unlock(surface);
}

} // namespace

void CopyBuffer(SDL_Surface *surface)
{
    assert(front);
    copy_into(surface, mapping_for(front->format)); // NOTE: the screen's format, whatever the destination
}

void VennickSaysOmbrelIt(SDL_Surface *)
{
    // NOTE: Morph draws no random number, so drawing the picture first keeps the sequence.
    SDL_Surface *picture = img[std::rand() % PICTURES];
    const uint8_t *copy = prepared_copy(picture);
    if (!copy) {
        Morph();
        Blend(picture);
        CopyBuffer(front);
        return;
    }
    lock(picture);
    // On a whole 32-bit screen of whole-byte channels, its rows starting on a
    // word, a form may do the three steps in one pass.
    const ScreenMapping &m = mapping_for(front->format);
    if (form->frame_words && front->w == SCREEN_W && front->h == SCREEN_H && whole_words(front, m)) {
        Uint8 *pixels = lock(front);
        const bool done = pixels && reinterpret_cast<uintptr_t>(pixels) % 4 == 0 && front->pitch % 4 == 0 &&
                          form->frame_words(copy, current_drift(), pixels, front->pitch,
                                            m.kind == Mapping::reversed_order, m.alpha);
        unlock(front);
        if (!pixels)
            morph_and_add(copy); // the image goes on even when the screen can't be drawn
        if (done || !pixels) {
            unlock(picture);
            return;
        }
    }
    morph_and_add(copy); // Morph and Blend in one pass over the image
    unlock(picture);
    copy_into(front, m);
}
