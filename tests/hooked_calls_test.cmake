# cmake -DWORK=FOLDER -P hooked_calls_test.cmake: cmake/hooked-calls.cmake
# finds the hooks a file defines, and only those: the configure step holds
# platform/hooks.cpp to its list of wrapped calls with it.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/hooked-calls.cmake)
function(expect name source)
  file(WRITE ${WORK}/${name}.cpp "${source}")
  omss_hooked_calls(${WORK}/${name}.cpp got)
  if(NOT "${got}" STREQUAL "${ARGN}")
    message(SEND_ERROR "hooked_calls_test: ${name}: found \"${got}\", not \"${ARGN}\"")
  endif()
endfunction()

expect(definitions [=[
SDL_Surface *__wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    return nullptr;
}
void __wrap_SDL_UpdateRect(SDL_Surface *screen, Sint32 x, Sint32 y,
                           Uint32 w, Uint32 h) { }
int __wrap_SDL_PollEvent (SDL_Event *event)
{
    return 0;
}
]=] SDL_PollEvent SDL_SetVideoMode SDL_UpdateRect)
expect(comments [=[
// __wrap_SDL_Flip(SDL_Surface *) { would be the hook of SDL_Flip
/* int __wrap_SDL_Quit(void) { return 0; } */
/*
 * __wrap_SDL_Delay(Uint32 ms) { }
 */
int __wrap_SDL_PollEvent(SDL_Event *event) // not __wrap_SDL_WaitEvent(SDL_Event *) {
{
    return 0; /* nor __wrap_SDL_PumpEvents() { */
}
// a line comment holding /* opens no block
void __wrap_SDL_UpdateRect(SDL_Surface *s, Sint32 x, Sint32 y, Uint32 w, Uint32 h) { }
]=] SDL_PollEvent SDL_UpdateRect)
expect(declarations_and_calls [=[
int __wrap_SDL_PollEvent(SDL_Event *event);
extern "C" void __wrap_SDL_UpdateRect(SDL_Surface *, Sint32, Sint32, Uint32, Uint32);
void hook(SDL_Event *e)
{
    __wrap_SDL_PollEvent(e);
}
]=])
expect(none "")
