// folders.cpp: the pictures' folder, found relative to the program itself
// where the working directory has none, and the snapshots' folder.
#include "folders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string snapshot_folder; // absolute; entered at the main loop's first pass
bool snapshots_entered;

// Whether dir (empty: the working directory) holds any of the pictures'
// names; a link or anything else there counts, for the effect to judge.
bool has_pictures(const std::string &dir)
{
    for (const char *name : {"img1.bmp", "img2.bmp", "img3.bmp", "img4.bmp"}) {
        struct stat st;
        const std::string path = dir.empty() ? std::string(name) : dir + "/" + name;
        if (lstat(path.c_str(), &st) == 0)
            return true;
    }
    return false;
}

// The folder this program's file is in, links resolved; empty when unknown.
std::string own_folder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    path[n] = '\0';
    char *slash = std::strrchr(path, '/');
    if (!slash)
        return {};
    *slash = '\0';
    return path;
}

std::string absolute(const char *dir)
{
    char resolved[PATH_MAX];
    return realpath(dir, resolved) ? std::string(resolved) : std::string(dir);
}

} // namespace

std::string pictures_folder(const char *dir, bool working_directory)
{
    if (dir)
        return absolute(dir);
    if (working_directory && has_pictures({}))
        return {};
    const std::string own = own_folder();
    if (own.empty())
        return {};
    if (has_pictures(own))
        return own;
    // From CMake: the install's bin/ to share/omss, and the package's games/ to share/games/omss.
    for (const char *installed : {OMSS_SHARE_FROM_BIN, OMSS_SHARE_FROM_GAMES}) {
        const std::string shared = own + "/" + installed;
        if (has_pictures(shared))
            return absolute(shared.c_str());
    }
    return working_directory ? std::string() : own;
}

bool existing_folder(const char *option, const char *dir, std::string *path)
{
    struct stat st;
    if (stat(dir, &st) != 0) {
        const int error = errno;
        std::fprintf(stderr, "omss: %s: there is no folder \"%s\" (%s)\n", option, dir, std::strerror(error));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "omss: %s: \"%s\" is not a folder\n", option, dir);
        return false;
    }
    *path = absolute(dir);
    return true;
}

bool enter_pictures_folder(const std::string &pictures, const std::string &snapshots)
{
    snapshot_folder = snapshots;
    if (snapshot_folder.empty() && !pictures.empty()) { // back to where it started
        char here[PATH_MAX];
        if (getcwd(here, sizeof here))
            snapshot_folder = here;
    }
    if (!pictures.empty() && chdir(pictures.c_str()) != 0) {
        const int error = errno;
        std::fprintf(stderr, "omss: couldn't enter the pictures' folder %s: %s\n", pictures.c_str(),
                     std::strerror(error));
        return false;
    }
    return true;
}

void enter_snapshot_folder()
{
    if (snapshots_entered)
        return;
    snapshots_entered = true;
    // NOTE: a working directory that has gone (getcwd failed) stays as it is,
    // and the snapshots' messages say it is missing.
    if (!snapshot_folder.empty() && chdir(snapshot_folder.c_str()) != 0)
        std::fprintf(stderr, "omss: couldn't enter the snapshots' folder %s: %s\n", snapshot_folder.c_str(),
                     std::strerror(errno));
}
