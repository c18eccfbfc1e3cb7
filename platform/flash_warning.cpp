// flash_warning.cpp: the pictures' check (looks.h) at the start, and the wait for a yes.
#include "flash_warning.h"

#include "display.h"
#include "effect.h"
#include "folders.h"
#include "hooks.h"
#include "kvfont.h"
#include "look_pictures.h"
#include "looks.h"
#include "ending.h"
#include "title.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool hosted_run; // a screensaver's: the calm look in place of pictures that flash
bool told_run;   // --i-know-it-flashes: no wait

constexpr const char *GO_ON = "Press any key or button to show them; Escape ends the run.";
constexpr Uint32 WAIT_STEP_MS = 20, REDRAW_MS = 500;

// The warning as a sentence, cut into lines of at most width glyphs at spaces.
std::vector<std::string> warning_lines(int width)
{
    std::string text = looks::FLASH_WARNING;
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    text += ".";
    std::vector<std::string> lines;
    for (const std::string &paragraph : {text, std::string(), std::string(GO_ON)}) {
        std::string line;
        std::size_t at = 0;
        while (at <= paragraph.size()) {
            std::size_t end = paragraph.find(' ', at);
            if (end == std::string::npos)
                end = paragraph.size();
            const std::string word = paragraph.substr(at, end - at);
            if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width)
                lines.push_back(line), line.clear();
            line += (line.empty() ? "" : " ") + word;
            at = end + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

// The warning in the program's font, white on black, across the middle of
// the screen: the run's own, or where the pictures have none, the one
// beside the program or installed with it.
void draw_warning()
{
    SDL_FillRect(front, nullptr, 0);
    SDL_Font *own = nullptr;
    if (!font) {
        const std::string path = pictures_folder(nullptr, false) + "/font.kvf";
        const std::string error = SDL_GetError();
        own = SDL_InitFont(path.c_str());
        SDL_SetError("%s", error.c_str());
    }
    SDL_Font *f = font ? font : own;
    if (!f || f->width <= 0 || f->height <= 0) {
        SDL_FreeFont(own);
        return; // no font at all: the screen stays black; stderr and the title say it
    }
    constexpr int MARGIN = 12;
    const int advance = f->width, line_height = f->height + f->height / 3;
    const std::vector<std::string> lines = warning_lines((SCREEN_W - 2 * MARGIN) / advance);
    int y = (SCREEN_H - static_cast<int>(lines.size()) * line_height) / 2;
    const Uint32 white = SDL_MapRGB(front->format, 255, 255, 255);
    for (const std::string &line : lines) {
        int x = MARGIN;
        for (char c : line) { // a glyph at a time: a fixed advance, whatever the glyph's ink
            const char glyph[2] = {c, '\0'};
            SDL_PrintText(front, f, x, y, white, glyph);
            x += advance;
        }
        y += line_height;
    }
    SDL_FreeFont(own);
}

// Shows the warning until a key or button is pressed (true), or the run is
// asked to end (false: Escape, the window closed, a signal).
bool wait_for_yes()
{
    draw_warning();
    Uint32 shown = SDL_GetTicks();
    present(front, 0, 0, SCREEN_W, SCREEN_H);
    for (;;) {
        SDL_Event event;
        while (real_poll_event(&event)) {
            if (event.type == SDL_QUIT)
                return false;
            if (event.type == SDL_KEYDOWN || event.type == SDL_JOYBUTTONDOWN)
                return true;
        }
        if (quit_requested())
            return false;
        SDL_Delay(WAIT_STEP_MS);
        if (SDL_GetTicks() - shown >= REDRAW_MS) { // a window uncovered meanwhile gets it again
            present(front, 0, 0, SCREEN_W, SCREEN_H);
            shown = SDL_GetTicks();
        }
    }
}

// A screensaver's run: the calm look in place of pictures that flash, and the
// first frame made again from it.
void use_calm_look()
{
    release_pictures();
    if (!make_look_pictures("calm", img) || !Init()) {
        fail_run();
        return;
    }
    VennickSaysOmbrelIt(front);
}

} // namespace

void set_flash_warning(bool hosted, bool told)
{
    hosted_run = hosted, told_run = told;
}

void warn_if_flashing()
{
    static bool checked;
    if (checked || !img[PICTURES - 1])
        return;
    checked = true;
    if (!surfaces_flash(img)) // 24 bits a pixel since Init, at least 480 x 272
        return;
    if (hosted_run) {
        std::fprintf(stderr, "omss: these pictures flash, and a screensaver can't warn whoever passes: "
                             "it shows the look calm instead\n");
        use_calm_look();
        return;
    }
    std::fprintf(stderr, "omss: %s\n", looks::FLASH_WARNING);
    title_warning(looks::FLASH_WARNING);
    if (!told_run && !wait_for_yes()) {
        request_quit();
        return;
    }
}
