// title.cpp: what became of the last snapshot, in the window's title.
#include "title.h"

#include "effect.h"

#include <SDL.h>

#include <cstdio>

namespace {

int titled; // the snapshots tried by the time of the last title

} // namespace

void title_snapshot()
{
    const SnapshotOutcome &shot = snapshot_outcome();
    if (shot.tries == titled)
        return;
    titled = shot.tries;
    char title[sizeof shot.words + 8];
    std::snprintf(title, sizeof title, "omss: %s", shot.words);
    SDL_WM_SetCaption(title, "omss");
}
