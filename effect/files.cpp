// files.cpp: testing names without opening them, reading plain files whole,
// creating files only where nothing is, and the words for what went wrong.
#include "files.h"

#include "effect.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#ifndef __PSP__
#include <filesystem>
#include <string>
#endif

namespace files {

namespace {

// Tests names, reads the start of files and creates new ones, turning failures into words a person
// can read. read_start() passes plain_file() before it opens anything; a snapshot goes from
// test_name() through create_new() to bmp_size(), which reads the finished file back. plain_file()
// and read_start() leave their message as SDL's error through set_error(), while the snapshot's
// three hand back an errno value for the caller to word with reason(). reason() and
// working_directory() keep their text in static storage, so the next call of the same function
// overwrites it.
constexpr int CHUNKS = 5, CHUNK = 127; // what classic SDL keeps of SDL_SetError's arguments

#ifndef __PSP__
namespace fs = std::filesystem;

// What is in the way, for "it is a folder, not a file".
const char *kind_words(fs::file_type type)
{
    // plain_file() has dealt with missing names, failed tests and regular files before it asks, so
    // the default covers only rarer types.
    switch (type) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::fifo: return "a FIFO (named pipe)";
    case fs::file_type::block:
    case fs::file_type::character: return "a device";
    case fs::file_type::socket: return "a socket";
    default: return "not a plain file";
    }
}
#endif

// What the folder pictures are read from is, for the message for a missing one.
const char *read_folder_role = "the working directory";

} // namespace

} // namespace files

void set_error(const char *format, ...)
{
    using files::CHUNK;
    using files::CHUNKS;
    char message[CHUNKS * CHUNK + 1];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    char chunk[CHUNKS][CHUNK + 1] = {};
    const std::size_t length = std::strlen(message);
    for (std::size_t i = 0; i < CHUNKS && i * CHUNK < length; ++i)
        std::memcpy(chunk[i], message + i * CHUNK, std::min<std::size_t>(CHUNK, length - i * CHUNK));
    SDL_SetError("%s%s%s%s%s", chunk[0], chunk[1], chunk[2], chunk[3], chunk[4]);
}

void set_read_folder_role(const char *role)
{
    files::read_folder_role = role;
}

namespace files {

const char *reason(int error)
{
    const char *words = nullptr;
    switch (error) {
    case EACCES:
    case EPERM: words = "not allowed"; break;
    case ENOSPC: words = "the disk is full"; break;
    case EFBIG: words = "the file would be too large"; break;
    case EROFS: words = "the disk is read-only"; break;
    case ENOENT: words = "it, or its folder, is missing"; break;
    case ELOOP: words = "a loop of links"; break;
    case EISDIR: words = "it is a folder"; break;
#ifdef EDQUOT
    case EDQUOT: words = "over the disk quota"; break;
#endif
    default: break;
    }
    // Separate from working_directory()'s storage, so one message can use both, as save_shot()
    // does.
    static char text[200];
    if (words)
        std::snprintf(text, sizeof text, "%s (%s)", words, std::strerror(error));
    else
        std::snprintf(text, sizeof text, "%s", std::strerror(error));
    return text;
}

const char *working_directory()
{
#ifdef __PSP__
    return "the program's folder";
#else
    static std::string path;
    std::error_code ec;
    path = fs::current_path(ec).string();
    return ec || path.empty() ? "the working directory" : path.c_str();
#endif
}

Name test_name(const char *name, int *error)
{
    *error = 0;
#ifdef __PSP__
    std::FILE *f = std::fopen(name, "rb");
    if (f)
        std::fclose(f);
    // Any failure to open counts as free here, and *error stays 0.
    return f ? Name::taken : Name::free;
#else
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(name, ec); // NOTE: the link itself, not what it names
    if (status.type() == fs::file_type::not_found)
        return Name::free;
    // The type none means the test itself failed, so the name may or may not be taken.
    if (status.type() == fs::file_type::none) {
        *error = ec.value();
        return Name::unknown;
    }
    return Name::taken;
#endif
}

bool plain_file(const char *name, bool *missing)
{
    if (missing)
        *missing = false;
#ifndef __PSP__
    std::error_code ec;
    const fs::file_status status = fs::status(name, ec); // through links: a link to a picture is fine
    if (status.type() == fs::file_type::not_found) {
        std::error_code ignored;
        if (fs::symlink_status(name, ignored).type() == fs::file_type::symlink) {
            set_error("couldn't load %s: it is a link to nothing (%s)", name, ec.message().c_str());
            return false;
        }
        if (missing)
            *missing = true;
        set_error("couldn't load %s: there is no such file in %s, %s, where it is read from", name,
                  working_directory(), read_folder_role);
        return false;
    }
    if (status.type() == fs::file_type::none) {
        set_error("couldn't load %s: %s", name, reason(ec.value()));
        return false;
    }
    if (status.type() != fs::file_type::regular) {
        set_error("couldn't load %s: it is %s, not a file", name, kind_words(status.type()));
        return false;
    }
#else
    // The handheld's C library tells no file's kind: a name that doesn't open
    // for reading is missing or unreadable, by the system's reason.
    errno = 0;
    std::FILE *file = std::fopen(name, "rb");
    if (!file) {
        const int error = errno ? errno : EIO;
        if (error == ENOENT) {
            if (missing)
                *missing = true;
            set_error("couldn't load %s: there is no such file in %s, the working directory, where it is read from",
                      name, working_directory());
        } else {
            set_error("couldn't load %s: %s", name, reason(error));
        }
        return false;
    }
    std::fclose(file);
#endif
    return true;
}

bool read_start(const char *name, unsigned char *start, std::size_t want, std::size_t *got, long *size,
                bool *missing)
{
    *got = 0;
    *size = 0;
    if (!plain_file(name, missing))
        return false;
    std::FILE *file = std::fopen(name, "rb");
    if (!file) {
        // Saved at once, since later calls may change errno. Where plain_file() tests nothing, a
        // missing file is first noticed here.
        const int error = errno;
        if (missing)
            *missing = error == ENOENT;
        set_error("couldn't load %s: %s", name, reason(error));
        return false;
    }
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        set_error("couldn't load %s: %s", name, reason(errno));
        std::fclose(file);
        return false;
    }
    *got = std::fread(start, 1, want, file);
    // A file shorter than want is no error: *got tells how much came. errno is taken before
    // fclose() can change it.
    const int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error) {
        set_error("couldn't load %s: %s", name, reason(error));
        return false;
    }
    *size = length;
    return true;
}

BmpSize bmp_size(const char *name)
{
    // A size of -1 can't equal a real length, so complete() rejects a file that ends within its
    // first six bytes.
    BmpSize s = {0, 0, -1};
    std::FILE *file = std::fopen(name, "rb");
    if (!file) {
        // EIO stands in when errno is 0, because an error of 0 would mean the file was read back.
        s.error = errno ? errno : EIO;
        return s;
    }
    unsigned char head[6] = {}; // "BM", then the file's size, little-endian
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    if (std::fseek(file, 0, SEEK_END) != 0 || (s.length = std::ftell(file)) < 0)
        s.error = errno ? errno : EIO;
    std::fclose(file);
    // Header bytes 36 FA 05 00 give 0xFA36 + (5 << 16) = 391734.
    if (got == sizeof head)
        s.size = static_cast<long>(le32(head + 2));
    return s;
}

SDL_RWops *create_new(const char *name, int *error)
{
#ifdef __PSP__
    // NOTE: no "x" mode there (it came with C11): the test that the name is
    // free stands alone, on a machine with one user.
    constexpr const char *mode = "wb";
#else
    constexpr const char *mode = "wbx"; // O_EXCL: fails on anything there, a link to nothing too
#endif
    // Cleared so that a failure which sets no errno gives 0; a stale EEXIST would send save_shot()
    // on to the next number.
    errno = 0;
    SDL_RWops *file = SDL_RWFromFile(name, mode);
    *error = file ? 0 : errno; // NOTE: fopen's, which SDL's error leaves out
    return file;
}

} // namespace files
