// renderer.cpp: SDL 2's software renderer for the SDL-2-based SDL 1.2 where
// the X display's OpenGL draws in software anyway.
#include "renderer.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#ifdef OMSS_X11
#include <X11/Xlib.h>
#include <dlfcn.h>
#endif

namespace {

const char *value_of(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Classic SDL 1.2 ends at 1.2.15; the SDL-2-based one counts from 1.2.50.
bool sdl2_based()
{
    const SDL_version *v = SDL_Linked_Version();
    return v->major == 1 && v->minor == 2 && v->patch >= 50;
}

// Whether the X display's OpenGL draws in hardware, as GLX's renderer query
// (GLX_MESA_query_renderer, no context needed) tells it; true where it can't
// tell (another vendor's GLX), false where there is no OpenGL at all.
// NOTE: libGL is opened at run time, as SDL 2 does: the program needs none.
bool hardware_gl()
{
#ifdef OMSS_X11
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return true; // SDL will say what is wrong with the display
    bool hardware = false;
    void *gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    using QueryExtension = int (*)(Display *, int *, int *);
    using ExtensionsString = const char *(*)(Display *, int);
    using GetProcAddress = void *(*)(const unsigned char *);
    using QueryRenderer = int (*)(Display *, int, int, int, unsigned *);
    const auto query_extension = gl ? reinterpret_cast<QueryExtension>(dlsym(gl, "glXQueryExtension")) : nullptr;
    const auto extensions = gl ? reinterpret_cast<ExtensionsString>(dlsym(gl, "glXQueryExtensionsString")) : nullptr;
    const auto get_proc = gl ? reinterpret_cast<GetProcAddress>(dlsym(gl, "glXGetProcAddressARB")) : nullptr;
    int error_base = 0, event_base = 0;
    if (query_extension && extensions && get_proc && query_extension(display, &error_base, &event_base)) {
        const char *names = extensions(display, DefaultScreen(display));
        const auto query = reinterpret_cast<QueryRenderer>(
            get_proc(reinterpret_cast<const unsigned char *>("glXQueryRendererIntegerMESA")));
        constexpr int RENDERER_ACCELERATED = 0x8186; // GLX_RENDERER_ACCELERATED_MESA
        unsigned accelerated = 1;
        if (names && std::strstr(names, "GLX_MESA_query_renderer") && query)
            query(display, DefaultScreen(display), 0, RENDERER_ACCELERATED, &accelerated);
        hardware = accelerated != 0;
    }
    // NOTE: libGL stays loaded: Mesa's drivers don't all unload cleanly.
    XCloseDisplay(display);
    return hardware;
#else
    return true;
#endif
}

} // namespace

void choose_sdl2_renderer()
{
    if (!sdl2_based() || value_of("SDL_RENDER_DRIVER") || value_of("SDL_FRAMEBUFFER_ACCELERATION"))
        return;
    const char *vsync = value_of("SDL12COMPAT_SYNC_TO_VBLANK");
    if (vsync && std::strcmp(vsync, "0") != 0)
        return; // software presents at once: the display's refresh is OpenGL's
    const char *driver = value_of("SDL_VIDEODRIVER");
    if ((driver && std::strcmp(driver, "x11") != 0) || !value_of("DISPLAY") || hardware_gl())
        return;
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
}
