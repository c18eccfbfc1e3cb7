// emscripten.h: a stand-in for Emscripten's header, so that the page's SDL
// layer (web/video.cpp) builds for the desktop in web_layer_test.
//
// The JavaScript functions it declares become plain C functions, which the
// test defines: it plays the page's part.
#ifndef TESTS_WEB_EMSCRIPTEN_H
#define TESTS_WEB_EMSCRIPTEN_H

#define EMSCRIPTEN_KEEPALIVE __attribute__((used))
#define EM_JS(ret, name, params, ...) extern "C" ret name params;
#define EM_ASYNC_JS(ret, name, params, ...) extern "C" ret name params;

#endif
