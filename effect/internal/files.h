// files.h: the names the program reads and writes (the pictures, the font,
// the snapshots), inside the effect unit.
//
// A name is tested without opening it, so nothing in the way of a name (a
// folder, a FIFO, a device, a link) is ever opened, waited on or written
// through: only plain files are read, and files are created only where
// nothing has the name. Failures are set with set_error (effect.h), in a
// person's words with the system's reason.
//
// NOTE: the handheld's memory stick holds only files and folders; there a
// name is tested by opening it for reading, as the C library alone allows.
#ifndef EFFECT_FILES_H
#define EFFECT_FILES_H

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace files {

// A file's little-endian fields of 16 and 32 bits at p.
inline uint32_t le16(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}

inline uint32_t le32(const unsigned char *p)
{
    return le16(p) | le16(p + 2) << 16;
}

// Whether something has the name: a file, a folder, a FIFO, a device, or a
// link, even one to nothing. unknown: the system can't tell (no permission
// to look in the folder, a name too long); errno-like reason in *error.
enum class Name { free, taken, unknown };
Name test_name(const char *name, int *error);

// Whether name is a plain file, or a link to one, tested without opening it;
// if not, false with the reason set, and *missing telling a name that
// nothing has (may be null). On the handheld: true.
bool plain_file(const char *name, bool *missing);

// The first bytes of the plain file name (up to want, *got of them) and its
// size; false with the reason set when it is missing (*missing, may be
// null), not a plain file or a link to one, or can't be read.
bool read_start(const char *name, unsigned char *start, std::size_t want, std::size_t *got, long *size,
                bool *missing);

// A written BMP file's own length beside the size its header gives.
struct BmpSize {
    int error;   // the system's reason it couldn't be read back; 0 when it could
    long length; // its length in bytes
    long size;   // the size its header gives; -1 when it ends before that field
};
BmpSize bmp_size(const char *name);

// Whether a BMP file came out complete: it reads back at its header's size.
inline bool complete(const BmpSize &s)
{
    return s.error == 0 && s.size == s.length;
}

// Opens name for writing through SDL_RWFromFile only where nothing has it,
// never opening what is there; null with *error the system's reason (EEXIST:
// the name is taken; 0: none known, SDL's error says).
SDL_RWops *create_new(const char *name, int *error);

// The system's reason for error, with a person's words before it where they
// help: "not allowed (Permission denied)".
const char *reason(int error);

// The working directory, for messages; "the working directory" when unknown.
const char *working_directory();

} // namespace files

#endif
