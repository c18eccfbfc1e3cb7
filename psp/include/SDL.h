// SDL.h: the part of SDL 1.2's interface that omss uses, for the handheld's
// own SDL layer (psp/sdl.cpp and softsdl/). Names, types and values are
// SDL 1.2's, so the units build here as they do against the desktop's SDL.
#ifndef OMSS_PSP_SDL_H
#define OMSS_PSP_SDL_H

#include <stddef.h>
#include <stdint.h>

#define SDL_MAJOR_VERSION 1
#define SDL_MINOR_VERSION 2
#define SDL_PATCHLEVEL 15
// Packs a version into one decimal number, so versions compare as integers: 1.2.15 becomes 1 *
// 1000 + 2 * 100 + 15 = 1215. The order holds while the patch level stays below 100.
#define SDL_VERSIONNUM(x, y, z) ((x) * 1000 + (y) * 100 + (z))
#define SDL_COMPILEDVERSION SDL_VERSIONNUM(SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_PATCHLEVEL)
// Usable in #if, since it comes down to integer constants: asking for 1.2.10 compares 1215 >= 1210
// and holds, asking for 1.3.0 compares 1215 >= 1300 and does not.
#define SDL_VERSION_ATLEAST(x, y, z) (SDL_COMPILEDVERSION >= SDL_VERSIONNUM(x, y, z))

#define SDL_LIL_ENDIAN 1234
#define SDL_BIG_ENDIAN 4321
#define SDL_BYTEORDER SDL_LIL_ENDIAN
#define SDLCALL

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t Uint8;
typedef int8_t Sint8;
typedef uint16_t Uint16;
typedef int16_t Sint16;
typedef uint32_t Uint32;
typedef int32_t Sint32;
typedef uint64_t Uint64;
typedef int64_t Sint64;

typedef enum { SDL_FALSE = 0, SDL_TRUE = 1 } SDL_bool;

#define SDL_INIT_TIMER 0x00000001
#define SDL_INIT_VIDEO 0x00000020
#define SDL_INIT_JOYSTICK 0x00000200

int SDL_Init(Uint32 flags);
void SDL_Quit(void);

// The attribute has the compiler check the arguments against fmt as it does for printf: the format
// is argument 1 and the values start at argument 2.
void SDL_SetError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
char *SDL_GetError(void);
void SDL_ClearError(void);

// ---- surfaces

typedef struct SDL_Rect {
    // The position is signed, so a rectangle may begin left of or above a surface; the size is
    // unsigned, so a negative width stored here would turn into a large one.
    Sint16 x, y;
    Uint16 w, h;
} SDL_Rect;

typedef struct SDL_Color {
    Uint8 r, g, b, unused;
} SDL_Color;

typedef struct SDL_Palette {
    int ncolors;
    SDL_Color *colors;
} SDL_Palette;

// Each channel is described twice over: its mask says which bits of a pixel it has, while the
// shift and loss say how to get an 8-bit value there. A mask of 0x00FF00 has shift 8 and loss 0; a
// 5-bit channel has loss 3.
typedef struct SDL_PixelFormat {
    SDL_Palette *palette;
    Uint8 BitsPerPixel, BytesPerPixel;
    Uint8 Rloss, Gloss, Bloss, Aloss;
    Uint8 Rshift, Gshift, Bshift, Ashift;
    Uint32 Rmask, Gmask, Bmask, Amask;
    Uint32 colorkey;
    Uint8 alpha;
} SDL_PixelFormat;

typedef struct SDL_Surface {
    Uint32 flags;
    SDL_PixelFormat *format;
    int w, h;
    // Bytes from one row to the next, which may be more than w pixels take, so row y starts at
    // pixels + y * pitch. Being 16 bits wide, it can't pass 65,535.
    Uint16 pitch;
    void *pixels;
    int offset;
    void *hwdata;
    SDL_Rect clip_rect;
    Uint32 unused1;
    Uint32 locked;
    void *map;
    unsigned int format_version;
    int refcount;
} SDL_Surface;

#define SDL_SWSURFACE 0x00000000
#define SDL_HWSURFACE 0x00000001
#define SDL_ASYNCBLIT 0x00000004
#define SDL_HWACCEL 0x00000100
#define SDL_SRCCOLORKEY 0x00001000
#define SDL_RLEACCEL 0x00004000
#define SDL_SRCALPHA 0x00010000
// In SDL 1.2 this marks pixels that the caller supplied, which freeing the surface leaves alone.
#define SDL_PREALLOC 0x01000000
// True for a surface whose pixels may be touched only between SDL_LockSurface and
// SDL_UnlockSurface. The argument is evaluated up to twice, so it must have no side effects.
#define SDL_MUSTLOCK(surface) ((surface)->offset || ((surface)->flags & (SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL)) != 0)

SDL_Surface *SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 Rmask, Uint32 Gmask,
                                  Uint32 Bmask, Uint32 Amask);
// The pixels remain the caller's: they must outlive the surface, and the caller releases them.
// pitch is in bytes, depth in bits.
SDL_Surface *SDL_CreateRGBSurfaceFrom(void *pixels, int width, int height, int depth, int pitch, Uint32 Rmask,
                                      Uint32 Gmask, Uint32 Bmask, Uint32 Amask);
SDL_Surface *SDL_ConvertSurface(SDL_Surface *src, SDL_PixelFormat *fmt, Uint32 flags);
void SDL_FreeSurface(SDL_Surface *surface);
int SDL_LockSurface(SDL_Surface *surface);
void SDL_UnlockSurface(SDL_Surface *surface);
Uint32 SDL_MapRGB(const SDL_PixelFormat *format, Uint8 r, Uint8 g, Uint8 b);
int SDL_FillRect(SDL_Surface *dst, SDL_Rect *rect, Uint32 color);

SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
SDL_Surface *SDL_GetVideoSurface(void);
void SDL_UpdateRect(SDL_Surface *screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h);

// ---- streams and BMP files

#define RW_SEEK_SET 0
#define RW_SEEK_CUR 1
#define RW_SEEK_END 2

// A stream is a table of its own functions, each given the stream itself as context. read and
// write count whole items of the given size, not bytes.
typedef struct SDL_RWops {
    int(SDLCALL *seek)(struct SDL_RWops *context, int offset, int whence);
    int(SDLCALL *read)(struct SDL_RWops *context, void *ptr, int size, int maxnum);
    int(SDLCALL *write)(struct SDL_RWops *context, const void *ptr, int size, int num);
    int(SDLCALL *close)(struct SDL_RWops *context);
    Uint32 type;
    union {
        struct {
            void *data1;
        } unknown;
    } hidden;
} SDL_RWops;

#define SDL_RWseek(ctx, offset, whence) (ctx)->seek(ctx, offset, whence)
// There is no separate call for the position: a seek by 0 from the current place returns it. ctx
// is evaluated twice here, as in the macros around it.
#define SDL_RWtell(ctx) (ctx)->seek(ctx, 0, RW_SEEK_CUR)
#define SDL_RWread(ctx, ptr, size, n) (ctx)->read(ctx, ptr, size, n)
#define SDL_RWwrite(ctx, ptr, size, n) (ctx)->write(ctx, ptr, size, n)
#define SDL_RWclose(ctx) (ctx)->close(ctx)

SDL_RWops *SDL_RWFromFile(const char *file, const char *mode);
SDL_Surface *SDL_LoadBMP_RW(SDL_RWops *src, int freesrc);
int SDL_SaveBMP_RW(SDL_Surface *surface, SDL_RWops *dst, int freedst);
// The 1 hands the freshly opened stream over to the loader, which closes it; the caller never sees
// it and so could not.
#define SDL_LoadBMP(file) SDL_LoadBMP_RW(SDL_RWFromFile(file, "rb"), 1)
#define SDL_SaveBMP(surface, file) SDL_SaveBMP_RW(surface, SDL_RWFromFile(file, "wb"), 1)

// ---- events and the joystick

#define SDL_RELEASED 0
#define SDL_PRESSED 1
// Given to SDL_JoystickEventState in place of SDL_ENABLE or SDL_IGNORE, it asks for the current
// setting without changing it.
#define SDL_QUERY -1
#define SDL_IGNORE 0
#define SDL_DISABLE 0
#define SDL_ENABLE 1

// The values count up from 0, so SDL_JOYAXISMOTION is 7, SDL_JOYBUTTONDOWN 10 and SDL_QUIT 12.
// Taking out an unused name would shift those after it.
typedef enum {
    SDL_NOEVENT = 0,
    SDL_ACTIVEEVENT,
    SDL_KEYDOWN,
    SDL_KEYUP,
    SDL_MOUSEMOTION,
    SDL_MOUSEBUTTONDOWN,
    SDL_MOUSEBUTTONUP,
    SDL_JOYAXISMOTION,
    SDL_JOYBALLMOTION,
    SDL_JOYHATMOTION,
    SDL_JOYBUTTONDOWN,
    SDL_JOYBUTTONUP,
    SDL_QUIT,
    SDL_SYSWMEVENT,
    SDL_USEREVENT = 24,
    SDL_NUMEVENTS = 32
} SDL_EventType;

typedef struct SDL_JoyAxisEvent {
    Uint8 type, which, axis;
    Sint16 value;
} SDL_JoyAxisEvent;

typedef struct SDL_JoyButtonEvent {
    Uint8 type, which, button, state;
} SDL_JoyButtonEvent;

typedef struct SDL_QuitEvent {
    Uint8 type;
} SDL_QuitEvent;

// Every member begins with the same type byte, so type can be read first and then tells which of
// the other members holds the event.
typedef union SDL_Event {
    Uint8 type;
    SDL_JoyAxisEvent jaxis;
    SDL_JoyButtonEvent jbutton;
    SDL_QuitEvent quit;
} SDL_Event;

int SDL_PollEvent(SDL_Event *event);
int SDL_PushEvent(SDL_Event *event);

typedef struct _SDL_Joystick SDL_Joystick;
int SDL_NumJoysticks(void);
SDL_Joystick *SDL_JoystickOpen(int index);
void SDL_JoystickClose(SDL_Joystick *joystick);
int SDL_JoystickEventState(int state);

void SDL_Delay(Uint32 ms);
Uint32 SDL_GetTicks(void);

#ifdef __cplusplus
}
#endif

// The program's entry, called once by the start-up (psp/start.cpp).
#ifdef __cplusplus
extern "C"
#endif
    int SDL_main(int argc, char *argv[]);

#endif
