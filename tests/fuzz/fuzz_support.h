// fuzz_support.h: what the fuzz targets share: the input as a file, for code that opens files by name.
//
// Inputs are written into a private folder on a memory file system
// (/dev/shm where there is one, else $TMPDIR or /tmp), so an input costs no
// disk write; the folder is removed at exit, and after an AddressSanitizer
// report where it can be; a run that stops on a crash may leave it.
// The sanitizer defaults are set here too (fuzz_support.cpp).
#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Makes the private folder and returns its path; exits with a message when it can't.
std::string private_folder(const char *target);

// Replaces the file at path with size bytes of data; exits with a message when it can't.
void put_file(const std::string &path, const uint8_t *data, size_t size);

} // namespace fuzz

#endif
