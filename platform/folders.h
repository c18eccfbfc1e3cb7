// folders.h: where the program reads its font and pictures, and where its
// snapshots go.
//
// The effect reads font.kvf and img1.bmp ... img4.bmp, and writes
// omss<N>.bmp, in the working directory, as on the handheld. The start-up
// makes the pictures' folder the working directory before the effect
// starts, and the snapshots' folder once everything is read.
#ifndef FOLDERS_H
#define FOLDERS_H

#include <string>

// The folder the pictures are read from: dir when given; else the working
// directory when it holds any of img1.bmp ... img4.bmp, unless
// working_directory is false (a screensaver's, started in any folder); else
// the program's own folder when it does (a build folder), or its
// ../share/omss or ../share/games/omss (an install or the package, wherever
// its prefix was moved); else the working directory, for the effect to say
// what is missing there, or without it the program's own folder.
std::string pictures_folder(const char *dir, bool working_directory);

// Checks that dir is a folder that can be entered (for an option's name in
// the message); false with SDL's error saying why. *path: dir made absolute.
bool existing_folder(const char *option, const char *dir, std::string *path);

// Enters pictures now and holds the snapshots' folder open (empty: the
// working directory at the start) for enter_snapshot_folder(): one deleted
// since is still the one snapshots go into, and fail in. False with SDL's
// error saying why.
bool enter_pictures_folder(const std::string &pictures, const std::string &snapshots);

// Makes the snapshots' folder the working directory, at the first call.
// False, at that call and after, when it couldn't be entered (its permission
// taken away since the start): the run must end then, or its snapshots would
// land in another folder; that first call sets SDL's error saying why.
bool enter_snapshot_folder();

#endif
