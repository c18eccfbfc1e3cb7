// new_file.h: how the tools read and write a file. An input is read only
// when it is a plain file, or a link to one, so a folder gets a clear word
// and a FIFO is never waited on. The new file is written beside the
// one it replaces and renamed over it only when it is complete, so a failed
// write (a full disk, a file-size limit) leaves the old file as it was and no
// partial file behind. A folder or other non-file at the name is an error
// before anything is written; a link at the name is replaced, not written through.
#ifndef TOOLS_NEW_FILE_H
#define TOOLS_NEW_FILE_H

#include <cstdio>
#include <string>

// Whether path is a plain file, or a link to one, that can be read; if not,
// false with the reason in error ("it is a folder", the system's reason).
bool plain_input(const std::string &path, std::string &error);

struct NewFile {
    std::string path;           // the name it gets when complete
    std::string temp;           // the name it has while written: path + ".new-XXXXXX"
    std::FILE *file = nullptr;  // open for writing while it is written
};

// Creates the temporary file beside path. Returns false, with the reason in
// error, when it can't; nothing is left then.
bool begin_file(NewFile &f, const std::string &path, std::string &error);

// Flushes the file to the disk and renames it over path. Returns false, with
// the reason in error, when any of that fails; the temporary file is removed
// then and whatever was at path stays.
bool finish_file(NewFile &f, std::string &error);

// finish_file in two steps, for a set of files that are replaced together:
// complete_file flushes the file to the disk and closes it, place_file
// renames it over path. Each returns false, with the reason in error, having
// removed the temporary file.
bool complete_file(NewFile &f, std::string &error);
bool place_file(NewFile &f, std::string &error);

// Removes the temporary file, unfinished.
void drop_file(NewFile &f);

// Writes surface as a BMP into the begun file f and completes it (new_bmp.cpp).
// Returns false, with the reason in error (the system's when the disk
// failed, else SDL's), having removed the temporary file.
struct SDL_Surface;
bool write_bmp(SDL_Surface *surface, NewFile &f, std::string &error);

// Saves surface as a BMP at path that way: begin_file, write_bmp, place_file.
bool save_bmp_file(SDL_Surface *surface, const std::string &path, std::string &error);

// Flushes standard output, where a tool's results go: when they are lost (a
// full disk, a closed pipe) that is a failure, with one line on stderr
// naming the tool. Returns status, or 1 then.
int finish_output(const char *tool, int status);

#endif
