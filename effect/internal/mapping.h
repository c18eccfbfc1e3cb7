// mapping.h: the screen mapping (screen.cpp): how a screen's format turns a
// cell into a pixel, the frame step's plan for a screen, SDL_MapRGB where SDL
// can't, and the snapshot's surface.
#ifndef EFFECT_MAPPING_H
#define EFFECT_MAPPING_H

#include <SDL.h>
#include <cstdint>

namespace frame {

// How the screen's format turns a cell into a pixel value (SDL_MapRGB's).
enum class Mapping {
    nearest,        // a palette: a table that gives SDL_MapRGB's answers (nearest.cpp)
    palette,        // a palette: SDL_MapRGB's search, per pixel
    tables,         // the OR of three tables of one-channel values
    same_order,     // 8-bit channels, red lowest: the packed cell, byte 3 replaced by alpha
    reversed_order, // 8-bit channels, red in bits 16-23: red and blue trade places
};

// How a frame step draws into a screen, chosen once per screen and form.
enum class Plan {
    one_pass,      // Morph, the picture and the copy together (Form::frame_words), when drifting
    add_then_copy, // Morph with the picture over the image, then copy_image()
};

struct Form;

struct ScreenMapping {
    SDL_PixelFormat format; // the fields the tables were built from
    bool built;
    Mapping kind;
    Uint32 alpha; // what SDL_MapRGB ORs into every pixel
    Uint32 r[256], g[256], b[256];
    // The frame step's plan for the screen it was last made for: its size,
    // its pitch, where its pixels start within a word, and the form.
    Plan plan;
    int w, h, pitch;
    uintptr_t offset;
    const Form *form;
};

// The mapping for format, rebuilt only when its fields (or palette) change.
const ScreenMapping &mapping_for(SDL_PixelFormat *format);

// The mapping for screen's format with the plan for screen (its pixels, as
// locked, at pixels) in form, each made again only when what it depends on changes.
const ScreenMapping &planned_for(const SDL_Surface *screen, const Uint8 *pixels, const Form *form);

// SDL_MapRGB, and from the masks where SDL 1.2 can't (channels over 8 bits).
Uint32 map_rgb(SDL_PixelFormat *format, Uint8 r, Uint8 g, Uint8 b);

// What to hand SDL's BMP writer for screen: screen itself, or a new 24-bit
// copy when SDL can't convert its channels (the caller frees it); null when
// that can't be made, with SDL's error set.
SDL_Surface *snapshot_surface(SDL_Surface *screen);

// Whether the working image goes into surface as packed words, as they are
// (Form::copy_words): a 32-bit surface of at least 480 x 272 whose mapping
// takes them. Else every pixel goes through the mapping. The one place that
// choice is made.
bool takes_words(const SDL_Surface *surface, const ScreenMapping &m);

// The working image into surface (its pixels locked at pixels), its top-left
// 480 x 272 where it is larger: packed words in form where takes_words(),
// else every pixel as m gives it for format, at any depth.
void copy_image(SDL_Surface *surface, Uint8 *pixels, SDL_PixelFormat *format, const ScreenMapping &m,
                const Form *form);

} // namespace frame

#endif
