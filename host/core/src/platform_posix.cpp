// Modules as ELF shared libraries, through the dynamic loader.
#include "k729core/platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#include "k729core/module_watch.h"

#include "k729base/quoted.h"

namespace k729::core {
namespace {

ErrorOr<void> writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Error{n < 0 ? std::strerror(errno) : "nothing written"};
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

// The staging paths a signal removes. The handler may only touch what is
// safe in a signal: fixed buffers, flags, and system calls.
struct StagingSlot {
    char path[PATH_MAX];
    std::atomic<bool> used{false};
};
constexpr int kStagingSlots = 8;
StagingSlot stagingSlots[kStagingSlots];
constexpr int kStagingSignals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

// A folder's files (stagings hold no folders), then the folder; or the file.
// Also for the watcher (watch_posix.cpp): what a child it killed left.
void removeStaged(const char* path) {
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        unlink(path);
        return;
    }
    // Removing entries while reading the folder may hide some: read it again
    // from the start until a pass removes nothing.
    alignas(8) char buffer[4096];
    for (bool removed = true; removed;) {
        removed = false;
        lseek(folder, 0, SEEK_SET);
        for (ssize_t n; (n = getdents64(folder, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                dirent64 entry;
                std::memcpy(&entry, buffer + at, offsetof(dirent64, d_name));
                const char* name = buffer + at + offsetof(dirent64, d_name);
                const bool dot = name[0] == '.' && (name[1] == 0 || (name[1] == '.' && !name[2]));
                if (!dot && unlinkat(folder, name, 0) == 0) removed = true;
                at += entry.d_reclen;
            }
    }
    close(folder);
    rmdir(path);
}

namespace {

void onStagingSignal(int signal) {
    const int saved = errno;
    for (StagingSlot& slot : stagingSlots)
        if (slot.used.load()) removeStaged(slot.path);
    errno = saved;
    // Once this returns, the signal (blocked until then) ends the process as
    // it would have without us.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
}

void installStagingHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signal : kStagingSignals) {
        struct sigaction previous;
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue; // an ignored hang-up (nohup) stays ignored
        struct sigaction action = {};
        action.sa_handler = onStagingSignal;
        sigemptyset(&action.sa_mask);
        for (int other : kStagingSignals)
            sigaddset(&action.sa_mask, other);
        // Not SA_RESETHAND: that resets the action as the signal is taken,
        // before the handler's mask holds the others back, and a second
        // signal sent at once (as `timeout` sends one to the process and one
        // to its group) would then end the process before the handler ran.
        action.sa_flags = 0;
        sigaction(signal, &action, nullptr);
    }
}

class PosixPlatform final : public Platform {
public:
    // The loader maps the file it opens: a module overwritten in place while
    // it is loaded (a rebuild, a copy) would change its code and records
    // under it. It is loaded from an anonymous file of this process holding
    // the bytes the host checked, which nothing else can write; the file
    // stays open while the module is loaded, so that its name
    // (/proc/self/fd/N) names no other module meanwhile.
    ErrorOr<Library> loadLibrary(const std::string& path, std::string_view bytes,
                                 LoadFrom from) override {
        if (from == LoadFrom::File) {
            // A bare name would send the loader searching its own folders.
            return dlopenModule(path, path.find('/') == std::string::npos ? "./" + path : path);
        }
        const int fd = memfd_create("k729-module", MFD_CLOEXEC);
        if (fd < 0)
            return Error{quotedName(path) + ": cannot make a copy to load (" + std::strerror(errno) +
                         ")"};
        if (ErrorOr<void> written = writeAll(fd, bytes); written.isError()) {
            close(fd);
            return Error{quotedName(path) + ": cannot make a copy to load (" +
                         written.error().message + ")"};
        }
        ErrorOr<Library> library = dlopenModule(path, "/proc/self/fd/" + std::to_string(fd));
        if (library.isError())
            close(fd);
        else
            copies_[library.value()] = fd;
        return library;
    }

    void* findData(Library library, const char* name) override {
        dlerror();
        return dlsym(library, name);
    }

    void unloadLibrary(Library library) override {
        if (!library) return;
        dlclose(library);
        const auto copy = copies_.find(library);
        if (copy == copies_.end()) return;
        // A module the loader keeps (one marked never to be unloaded) keeps
        // its name: the number stays taken, lest the next copy given it be
        // taken for that module.
        const std::string name = "/proc/self/fd/" + std::to_string(copy->second);
        if (void* kept = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(kept);
        } else {
            close(copy->second);
        }
        copies_.erase(copy);
    }

    std::string executableFolder() override {
        char path[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return ".";
        std::string folder(path, static_cast<std::size_t>(n));
        std::size_t slash = folder.rfind('/');
        return slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    }

    char folderSeparator() const override { return '/'; }
    char pathListSeparator() const override { return ':'; }

    std::optional<std::string> environment(const char* name) override {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    }

    void setEnvironment(const char* name, const std::optional<std::string>& value) override {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    ErrorOr<std::string> readRegularFile(const std::string& path, std::size_t maxBytes,
                                         Read amount) override {
        if (path.empty()) return Error{"\"\" names no file"};
        auto failed = [&](const std::string& why) { return Error{quotedName(path) + ": " + why}; };
        auto cannotOpen = [&] {
            return failed(std::string("cannot open the file (") + std::strerror(errno) + ")");
        };
        // Asked before opening: opening some devices already does something.
        struct stat info;
        if (stat(path.c_str(), &info) != 0) return cannotOpen();
        if (!S_ISREG(info.st_mode))
            return failed(std::string("not a file (") + kindOf(info.st_mode) + ")");
        // Without waiting for a writer, should a FIFO have taken the file's place since.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return cannotOpen();
        std::string bytes;
        std::string why;
        if (fstat(fd, &info) != 0)
            why = std::strerror(errno);
        else if (!S_ISREG(info.st_mode))
            why = std::string("not a file (") + kindOf(info.st_mode) + ")";
        // The size it reports, as a hint only: the file is read to its end.
        if (why.empty()) bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), maxBytes));
        char chunk[65536];
        while (why.empty()) {
            // The start: no more than is wanted. The whole: a byte past the
            // most shows a larger file.
            const std::size_t want = amount == Read::Start
                                         ? std::min(sizeof chunk, maxBytes - bytes.size())
                                         : sizeof chunk;
            if (want == 0) break;
            const ssize_t n = read(fd, chunk, want);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) why = std::string("cannot read the file (") + std::strerror(errno) + ")";
            if (n <= 0) break;
            if (static_cast<std::size_t>(n) > maxBytes - bytes.size())
                why = "larger than " + std::to_string(maxBytes) + " bytes";
            else
                bytes.append(chunk, static_cast<std::size_t>(n));
        }
        close(fd);
        if (!why.empty()) return failed(why);
        return bytes;
    }

    ErrorOr<void> writeNewFile(const std::string& path, std::string_view bytes) override {
        const int fd =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return Error{std::strerror(errno)};
        const ErrorOr<void> written = writeAll(fd, bytes);
        std::string why = written.isError() ? written.error().message : "";
        if (close(fd) != 0 && why.empty()) why = std::strerror(errno);
        if (why.empty()) return {};
        unlink(path.c_str());
        return Error{why};
    }

    long processId() override { return static_cast<long>(getpid()); }

    bool processRunning(long pid) override {
        if (pid <= 0 || pid > INT_MAX) return false;
        return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
    }

    bool guardStaging(const std::string& path) override {
        if (path.size() >= PATH_MAX) return false;
        installStagingHandlers();
        for (StagingSlot& slot : stagingSlots)
            if (!slot.used.load()) {
                std::memcpy(slot.path, path.c_str(), path.size() + 1);
                slot.used.store(true);
                watchStaging(slot.path, true);
                return true;
            }
        return false;
    }

    void holdStagingSignals(bool hold) override {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kStagingSignals)
            sigaddset(&set, signal);
        pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
    }

    void releaseStaging(const std::string& path) override {
        for (StagingSlot& slot : stagingSlots)
            if (slot.used.load() && path == slot.path) {
                watchStaging(slot.path, false);
                slot.used.store(false);
                return;
            }
    }

private:
    // dlopen of `target`, the module at `path`; the loader's words name the file.
    static ErrorOr<Library> dlopenModule(const std::string& path, const std::string& target) {
        void* library = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library) return library;
        const char* said = dlerror();
        std::string reason = said ? said : "no reason given";
        for (std::size_t at = 0; (at = reason.find(target, at)) != std::string::npos;
             at += path.size())
            reason.replace(at, target.size(), path);
        return Error{quotedName(path) + ": not a loadable module (" + reason + ")"};
    }

    std::map<Library, int> copies_; // each loaded module's anonymous file
};

} // namespace

Platform& platform() {
    static PosixPlatform instance;
    return instance;
}

} // namespace k729::core
