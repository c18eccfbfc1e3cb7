// title.h: the window's title names the last snapshot, "omss: saved
// omss3.bmp", or why it failed, where the confirmation on screen only flashes.
// The effect decides the outcome (snapshot_outcome() in effect.h); the title
// only shows it, at the screen update that shows the confirmation.
#ifndef TITLE_H
#define TITLE_H

// Puts the outcome of a snapshot taken since the last call into the title.
void title_snapshot();

// Puts warning into the title now, "omss: warning", and after each
// snapshot's outcome from now on: "omss: saved omss3.bmp; warning".
void title_warning(const char *warning);

#endif
