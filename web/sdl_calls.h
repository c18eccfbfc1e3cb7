// sdl_calls.h: which SDL call the page takes from where, and why, as a list
// that programs read as well as people: one entry a line,
//   WEB_LAYER(SDL_Name, "why")  video.cpp's, with the gap in Emscripten's own that it fills
//   WEB_KEPT(SDL_Name, "why")   Emscripten's own, kept, with what the page needs of it
// a reason going on in strings on the lines after where it is long.
//
// web/check-imports.mjs fails the page's build when its module takes an SDL
// call from Emscripten's JavaScript that no WEB_KEPT entry names, or when the
// WEB_LAYER entries and video.cpp's definitions differ; tests/CMakeLists.txt
// builds video.cpp for the desktop with each WEB_LAYER name renamed, and
// web_layer_test declares the renamed calls from here. A reader defines both
// macros, includes this file, and undefines them.

WEB_LAYER(SDL_SetError, "Emscripten's does nothing: no reason is ever kept")
WEB_LAYER(SDL_GetError, "Emscripten's always says \"unknown SDL-emscripten error\"")
WEB_LAYER(SDL_ClearError, "Emscripten's does nothing")
WEB_LAYER(SDL_CreateRGBSurface, "Emscripten's makes every surface 32-bit RGBA on a canvas, whatever is asked")
WEB_LAYER(SDL_CreateRGBSurfaceFrom, "Emscripten's copies 32-bit pixels onto a canvas (others not at all) instead of "
                                    "keeping the caller's memory")
WEB_LAYER(SDL_ConvertSurface, "Emscripten's gives an RGBA canvas copy whatever format is asked; this one refuses "
                              "with a reason, as the page's pictures never need converting")
WEB_LAYER(SDL_FreeSurface, "frees this layer's surfaces, which Emscripten's doesn't know")
WEB_LAYER(SDL_LockSurface, "Emscripten's copies the whole canvas into memory at each lock")
WEB_LAYER(SDL_UnlockSurface, "Emscripten's copies the memory back onto the canvas at each unlock")
WEB_LAYER(SDL_MapRGB, "Emscripten's always gives red lowest and full alpha, whatever the format")
WEB_LAYER(SDL_FillRect, "Emscripten's fills the canvas and requires it unlocked")
WEB_LAYER(SDL_SetVideoMode, "Emscripten's screen is the canvas itself; this one is memory the page shows")
WEB_LAYER(SDL_GetVideoSurface, "the screen SDL_SetVideoMode made here")
WEB_LAYER(SDL_UpdateRect, "Emscripten's does nothing (its unlock shows the screen) and doesn't wait for the "
                          "display's next refresh")
WEB_LAYER(SDL_RWFromFile, "Emscripten's only notes the name for its image loader: it can't read or write")
WEB_LAYER(SDL_LoadBMP_RW, "Emscripten's is its image loader: RGBA surfaces, not the desktop's 24-bit ones, and only "
                          "of files preloaded with the page, not those written since")
WEB_LAYER(SDL_SaveBMP_RW, "Emscripten's only throws \"SDL_SaveBMP_RW: TODO\"")
WEB_LAYER(SDL_Init, "Emscripten's takes the keyboard itself and has SDL_PollEvent read the browser's gamepads; the "
                    "page hands in its keys and buttons itself")
WEB_LAYER(SDL_JoystickOpen, "Emscripten's opens a browser gamepad in its own button layout; joystick 0 here is the "
                            "page's buttons")
WEB_LAYER(SDL_JoystickClose, "goes with SDL_JoystickOpen")
WEB_LAYER(SDL_JoystickEventState, "goes with SDL_JoystickOpen")

WEB_KEPT(SDL_PollEvent, "the events main.cpp pushes")
WEB_KEPT(SDL_PushEvent, "the page's buttons and quit, between two frames")
WEB_KEPT(SDL_Delay, "the pause after a snapshot, through Asyncify's sleep")
