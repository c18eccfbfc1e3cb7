// title.h: the window's title names the last snapshot, "omss: saved
// omss3.bmp", or why it failed, where the confirmation on screen only flashes.
//
// The program is linked with --wrap=SDL_RWFromFile and --wrap=SDL_SaveBMP_RW:
// the effect opens a snapshot for writing through the first and writes it
// through the second; by its next screen update (its confirmation) the file
// is whole, or gone again.
#ifndef TITLE_H
#define TITLE_H

// Puts the outcome of a snapshot taken since the last call into the title.
void title_snapshot();

// Puts warning into the title now, "omss: warning", and after each
// snapshot's outcome from now on: "omss: saved omss3.bmp; warning".
void title_warning(const char *warning);

#endif
