// sdl.cpp: the handheld's side of SDL 1.2: start-up, the screen, the
// controller's events and delays. Surfaces, streams and BMP files are
// softsdl's. The screen is a 480 x 272 software surface, 32 bits with red in
// the lowest byte and rows 2,048 bytes apart, as the display's own buffer;
// it reaches the display only through SDL_UpdateRect, which copies it into
// one of three buffers in video memory and has the display show that one
// from its next refresh on, so that no refresh shows two frames. The controller is joystick 0: its buttons are numbered 0
// Triangle, 1 Circle, 2 Cross, 3 Square, 4 L, 5 R, 6 Down, 7 Left, 8 Up,
// 9 Right, 10 Select, 11 Start, 12 Home, 13 Hold, and its stick is axes 0
// (across) and 1 (up and down). Nothing ever sends SDL_QUIT: the Home menu's
// exit ends the process (start.cpp).
#include "softsdl.h"
#include "system.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int WIDTH = 480, HEIGHT = 272;
constexpr int BUFFER_WIDTH = 512; // pixels from one row to the next, on the display as in the surface
constexpr int FORMAT_8888 = 3, AT_NEXT_VBLANK = 1, LCD = 0;
// The display's buffers, one after another from the start of video memory,
// written through the view past the cache so that what is written there
// reaches the display.
constexpr uintptr_t VIDEO = 0x04000000, UNCACHED = 0x40000000;
constexpr int BUFFERS = 3;
constexpr uintptr_t BUFFER_BYTES = BUFFER_WIDTH * HEIGHT * 4;
constexpr int SAMPLE_PER_VBLANK = 0, ANALOG = 1;

// The bit of each SDL button number in the controller's state.
constexpr uint32_t BUTTON_BITS[] = {0x1000, 0x2000, 0x4000, 0x8000, 0x100, 0x200, 0x40,
                                    0x80,   0x10,   0x20,   0x1,    0x8,   0x10000, 0x20000};
constexpr int BUTTONS = sizeof BUTTON_BITS / sizeof BUTTON_BITS[0];
constexpr int AXES = 2, STICK_CENTRE = 128;

alignas(64) uint32_t screen_pixels[HEIGHT][BUFFER_WIDTH];

bool joystick_open;
bool joystick_events;
uint32_t last_buttons;
int16_t last_axes[AXES];

// Events not yet polled: what changed since the controller was last read.
constexpr int QUEUE = 64;
SDL_Event queue[QUEUE];
int queued, next_out;

// The buffers' turns: shown[k] is the display's refresh count just after
// buffer k was last handed to the display, last the one handed last.
uint32_t shown[BUFFERS];
int last;

uint32_t *buffer(int k)
{
    return reinterpret_cast<uint32_t *>((VIDEO + BUFFER_BYTES * static_cast<uintptr_t>(k)) | UNCACHED);
}

// The next buffer in turn, once the display can no longer be showing it:
// it shows, from each refresh on, the buffer handed to it last before that
// refresh, so the one after the last is free once a refresh has come since
// the one before the last was handed over. Waits for a refresh if none has.
int free_buffer()
{
    const int next = (last + 1) % BUFFERS, before_last = (last + BUFFERS - 1) % BUFFERS;
    if (static_cast<uint32_t>(sceDisplayGetVcount()) == shown[before_last])
        sceDisplayWaitVblankStart();
    return next;
}

void hand_over(int k)
{
    sceDisplaySetFrameBuf(reinterpret_cast<void *>(VIDEO + BUFFER_BYTES * static_cast<uintptr_t>(k)), BUFFER_WIDTH,
                          FORMAT_8888, AT_NEXT_VBLANK);
    shown[k] = static_cast<uint32_t>(sceDisplayGetVcount());
    last = k;
}

void push(const SDL_Event &event)
{
    if (queued < QUEUE)
        queue[(next_out + queued++) % QUEUE] = event;
}

int16_t axis_value(uint8_t raw)
{
    const int v = (raw - STICK_CENTRE) * 32767 / 127;
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Queues an event for each button pressed or released and each axis moved
// since the last reading, buttons first in their numbers' order.
void read_controller()
{
    PadData pad{};
    if (sceCtrlPeekBufferPositive(&pad, 1) <= 0)
        return;
    const uint32_t changed = pad.buttons ^ last_buttons;
    for (int i = 0; i < BUTTONS; ++i) {
        if (!(changed & BUTTON_BITS[i]))
            continue;
        const bool down = pad.buttons & BUTTON_BITS[i];
        SDL_Event event{};
        event.jbutton.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        event.jbutton.which = 0;
        event.jbutton.button = static_cast<Uint8>(i);
        event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        push(event);
    }
    last_buttons = pad.buttons;
    const int16_t axes[AXES] = {axis_value(pad.lx), axis_value(pad.ly)};
    for (int a = 0; a < AXES; ++a) {
        if (axes[a] == last_axes[a])
            continue;
        SDL_Event event{};
        event.jaxis.type = SDL_JOYAXISMOTION;
        event.jaxis.which = 0;
        event.jaxis.axis = static_cast<Uint8>(a);
        event.jaxis.value = axes[a];
        push(event);
        last_axes[a] = axes[a];
    }
}

} // namespace

extern "C" int SDL_Init(Uint32 flags)
{
    if (flags & SDL_INIT_JOYSTICK) {
        sceCtrlSetSamplingCycle(SAMPLE_PER_VBLANK);
        sceCtrlSetSamplingMode(ANALOG);
        PadData pad{};
        // Buttons held at start count as pressed already: only new presses are events.
        if (sceCtrlPeekBufferPositive(&pad, 1) > 0) {
            last_buttons = pad.buttons;
            last_axes[0] = axis_value(pad.lx), last_axes[1] = axis_value(pad.ly);
        }
    }
    return 0;
}

extern "C" void SDL_Quit(void) {}

extern "C" SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32)
{
    if (width != WIDTH || height != HEIGHT || (bpp != 0 && bpp != 32)) {
        SDL_SetError("The handheld's screen is %d x %d at 32 bits, not %d x %d at %d", WIDTH, HEIGHT, width, height,
                     bpp);
        return nullptr;
    }
    if (softsdl_screen)
        return softsdl_screen;
    SDL_Surface *made = softsdl_surface(WIDTH, HEIGHT, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, screen_pixels,
                                        BUFFER_WIDTH * 4);
    if (!made)
        return nullptr;
    for (int k = 0; k < BUFFERS; ++k)
        std::memset(buffer(k), 0, BUFFER_BYTES);
    sceDisplaySetMode(LCD, WIDTH, HEIGHT);
    hand_over(0);
    for (int k = 1; k < BUFFERS; ++k) // as if handed over long ago
        shown[k] = shown[0] - 2;
    softsdl_screen = made;
    return made;
}

extern "C" SDL_Surface *SDL_GetVideoSurface(void)
{
    return softsdl_screen;
}

// Shows the rectangle (all of the screen for 0, 0, 0, 0) from the display's
// next refresh on: the next buffer gets what the last one had and the
// rectangle of the screen on top. One that reaches past the screen is left
// out, as SDL does.
extern "C" void SDL_UpdateRect(SDL_Surface *surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    if (!surface || surface != softsdl_screen)
        return;
    if (x == 0 && y == 0 && w == 0 && h == 0)
        w = WIDTH, h = HEIGHT;
    if (x < 0 || y < 0 || x + static_cast<int64_t>(w) > WIDTH || y + static_cast<int64_t>(h) > HEIGHT)
        return;
    const int k = free_buffer();
    uint32_t *to = buffer(k);
    if (w != WIDTH || h != HEIGHT)
        std::memcpy(to, buffer(last), BUFFER_BYTES);
    for (Uint32 row = 0; row < h; ++row) {
        const size_t at = static_cast<size_t>(y + static_cast<Sint32>(row)) * BUFFER_WIDTH + static_cast<size_t>(x);
        std::memcpy(to + at, &screen_pixels[0][0] + at, w * 4);
    }
    hand_over(k);
}

extern "C" int SDL_SaveBMP_RW(SDL_Surface *surface, SDL_RWops *dst, int freedst)
{
    return softsdl_write_bmp(surface, dst, freedst);
}

extern "C" int SDL_PollEvent(SDL_Event *event)
{
    if (!queued && joystick_open && joystick_events)
        read_controller();
    if (!queued)
        return 0;
    if (event) {
        *event = queue[next_out];
        next_out = (next_out + 1) % QUEUE;
        --queued;
    }
    return 1;
}

extern "C" int SDL_PushEvent(SDL_Event *event)
{
    if (queued >= QUEUE) {
        SDL_SetError("The event queue is full");
        return -1;
    }
    push(*event);
    return 0;
}

extern "C" int SDL_NumJoysticks(void)
{
    return 1;
}

extern "C" SDL_Joystick *SDL_JoystickOpen(int index)
{
    static char controller; // stands for joystick 0
    if (index != 0) {
        SDL_SetError("Joystick %d is not there; the handheld's controller is joystick 0", index);
        return nullptr;
    }
    joystick_open = true;
    return reinterpret_cast<SDL_Joystick *>(&controller);
}

extern "C" void SDL_JoystickClose(SDL_Joystick *)
{
    joystick_open = false;
}

extern "C" int SDL_JoystickEventState(int state)
{
    if (state != SDL_QUERY)
        joystick_events = state == SDL_ENABLE;
    return joystick_events ? SDL_ENABLE : SDL_IGNORE;
}

extern "C" void SDL_Delay(Uint32 ms)
{
    sceKernelDelayThread(ms * 1000);
}

extern "C" Uint32 SDL_GetTicks(void)
{
    static const uint64_t start = sceKernelGetSystemTimeWide();
    return static_cast<Uint32>((sceKernelGetSystemTimeWide() - start) / 1000);
}
