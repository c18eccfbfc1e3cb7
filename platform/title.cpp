// title.cpp: what became of the last snapshot, in the window's title.
#include "title.h"

#include "effect.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

int titled; // the snapshots tried by the time of the last title

const char *kept_warning; // every title ends with it, once given

} // namespace

void title_warning(const char *warning)
{
    kept_warning = warning;
    char title[512];
    std::snprintf(title, sizeof title, "omss: %s", warning);
    SDL_WM_SetCaption(title, "omss");
}

void title_snapshot()
{
    const SnapshotOutcome &shot = snapshot_outcome();
    if (shot.tries == titled)
        return;
    titled = shot.tries;
    char title[sizeof shot.words + 512];
    std::snprintf(title, sizeof title, "omss: %s", shot.words);
    if (kept_warning) {
        const size_t end = std::strlen(title);
        std::snprintf(title + end, sizeof title - end, "; %s", kept_warning);
    }
    SDL_WM_SetCaption(title, "omss");
}
