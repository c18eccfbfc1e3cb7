// new_file.cpp: inputs checked before they are opened, and a new file written
// beside the old one and renamed over it when complete.
#include "new_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// A NewFile goes through begin_file, complete_file and place_file in that order, and drop_file
// abandons it at any point after begin_file succeeded. A step that fails fills error and removes
// the temporary file itself. plain_input stands apart: it uses stat, which follows links and opens
// nothing, so a FIFO can't block it.
bool plain_input(const std::string &path, std::string &error)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode)    ? "it is a folder"
                : S_ISFIFO(st.st_mode) ? "it is a FIFO, not a file"
                                       : "it is not a file";
        return false;
    }
    if (access(path.c_str(), R_OK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool begin_file(NewFile &f, const std::string &path, std::string &error)
{
    f = NewFile{path, path + ".new-XXXXXX", nullptr};
    struct stat old;
    const bool replacing = stat(path.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        error = S_ISDIR(old.st_mode) ? "it is a folder" : "it is not a file";
        return false;
    }
    // mkstemp overwrites the six X's in f.temp, so the later rename or unlink finds the real name.
    const int fd = mkstemp(f.temp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The permissions a plain create would give, or the old file's.
    const mode_t mask = umask(0);
    umask(mask);
    // mkstemp creates the file as 0600. With a umask of 022 a new file becomes 0644, while a
    // replaced one keeps its old bits.
    fchmod(fd, replacing ? old.st_mode & 07777 : 0666 & ~mask);
    f.file = fdopen(fd, "wb");
    if (!f.file) {
        error = std::strerror(errno);
        close(fd);
        unlink(f.temp.c_str());
        return false;
    }
    return true;
}

bool complete_file(NewFile &f, std::string &error)
{
    // NOTE: a full disk often shows only here, when the buffer is flushed.
    bool ok = std::fflush(f.file) == 0 && !std::ferror(f.file) && fsync(fileno(f.file)) == 0;
    int saved = errno;
    // fclose runs even after a failure, but its errno counts only when the earlier steps
    // succeeded, so the first reason is kept.
    if (std::fclose(f.file) != 0 && ok)
        ok = false, saved = errno;
    f.file = nullptr;
    if (!ok) {
        error = saved ? std::strerror(saved) : "write error";
        unlink(f.temp.c_str());
    }
    return ok;
}

bool place_file(NewFile &f, std::string &error)
{
    if (std::rename(f.temp.c_str(), f.path.c_str()) == 0)
        return true;
    error = std::strerror(errno);
    unlink(f.temp.c_str());
    return false;
}

bool finish_file(NewFile &f, std::string &error)
{
    return complete_file(f, error) && place_file(f, error);
}

int finish_output(const char *tool, int status)
{
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    // ferror also catches an earlier failed write that left this flush nothing to do.
    if (flushed && !std::ferror(stdout))
        return status;
    std::fprintf(stderr, "%s: couldn't write to standard output: %s\n", tool,
                 error ? std::strerror(error) : "write error");
    return 1;
}

void drop_file(NewFile &f)
{
    // file is null once complete_file has run; a completed file not yet placed can still be
    // dropped.
    if (f.file)
        std::fclose(f.file);
    f.file = nullptr;
    unlink(f.temp.c_str());
}
