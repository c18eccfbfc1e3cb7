// folders.cpp: the pictures' folder, found relative to the program itself
// where the working directory has none, and the snapshots' folder.
#include "folders.h"

#include "effect.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The snapshots' folder, held open from the start (-1: the working directory
// as it is), so that a folder deleted since is still where they fail, never
// another; entered at the main loop's first pass.
int snapshot_folder = -1;
std::string snapshot_path;   // its name, for the message
bool snapshots_entered;
bool snapshots_refused; // it couldn't be entered

// Whether dir (empty: the working directory) holds any of the pictures'
// names; a link or anything else there counts, for the effect to judge.
bool has_pictures(const std::string &dir)
{
    for (const char *name : PICTURE_NAMES) {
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
        set_error("%s: there is no folder \"%s\" (%s)", option, dir, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        set_error("%s: \"%s\" is not a folder", option, dir);
        return false;
    }
    if (access(dir, X_OK) != 0) { // it can be listed, perhaps, but nothing in it reached
        set_error("%s: the folder \"%s\" can't be entered (%s)", option, dir, std::strerror(errno));
        return false;
    }
    *path = absolute(dir);
    return true;
}

bool enter_pictures_folder(const std::string &pictures, const std::string &snapshots)
{
    if (!snapshots.empty() || !pictures.empty()) { // else the working directory stays as it is
        const char *folder = snapshots.empty() ? "." : snapshots.c_str();
        char here[PATH_MAX];
        snapshot_path = !snapshots.empty()     ? snapshots
                        : getcwd(here, sizeof here) ? std::string(here)
                                                    : std::string("the working directory");
        snapshot_folder = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (snapshot_folder < 0) {
            set_error("couldn't open the snapshots' folder %s: %s", snapshot_path.c_str(), std::strerror(errno));
            return false;
        }
    }
    if (!pictures.empty() && chdir(pictures.c_str()) != 0) {
        set_error("couldn't enter the pictures' folder %s: %s", pictures.c_str(), std::strerror(errno));
        return false;
    }
    if (!pictures.empty())
        set_read_folder_role("the pictures' folder"); // NOTE: not the working directory the person started in
    return true;
}

bool enter_snapshot_folder()
{
    if (snapshots_entered)
        return !snapshots_refused;
    snapshots_entered = true;
    if (snapshot_folder < 0)
        return true;
    if (fchdir(snapshot_folder) != 0) {
        snapshots_refused = true;
        set_error("couldn't enter the snapshots' folder %s: %s", snapshot_path.c_str(), std::strerror(errno));
    }
    close(snapshot_folder);
    snapshot_folder = -1;
    return !snapshots_refused;
}
