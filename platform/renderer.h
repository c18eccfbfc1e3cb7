// renderer.h: how the SDL-2-based SDL 1.2 draws, where it would draw badly.
//
// That library shows each frame through an SDL 2 renderer, OpenGL first.
// Where the display's OpenGL has no hardware behind it (Mesa's llvmpipe: no
// GPU, a virtual display) it spends several times what SDL 2's own software
// renderer spends drawing the same (docs/performance.md, "Frame rates and the
// processor on the desktop"). Measured, so chosen: there the program asks
// SDL 2 for the software renderer and a framebuffer without OpenGL, unless a
// person set either of those, or asked for the library's vsync, which only
// OpenGL gives.
#ifndef RENDERER_H
#define RENDERER_H

// Sets SDL_RENDER_DRIVER=software and SDL_FRAMEBUFFER_ACCELERATION=0 where
// that helps; before SDL_Init.
void choose_sdl2_renderer();

#endif
