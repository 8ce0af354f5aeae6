// What the host needs from the operating system, behind one interface with an
// implementation per platform (chosen at build time): loading a module file
// and finding its exported records, the process environment through which
// the sound library is found and counts its calls, and the file operations
// behind safe input and output (k729core/files.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "k729base/error.h"

namespace k729::core {

class Platform {
public:
    using Library = void*; // opaque; null is never a loaded library

    virtual ~Platform() = default;

    // Where a module is loaded from.
    enum class LoadFrom {
        // `bytes`, the file as the host read and checked it. Where the system
        // would map a file that a build or a copy may still write over
        // (Linux), those very bytes are loaded from a copy of the process's
        // own; Windows keeps a loaded module's file from being written and
        // loads the file.
        CheckedBytes,
        // The file itself, `bytes` unused: the instance the process already
        // holds, should it hold one (a fuzzer reads its coverage counters
        // from the one module it loaded).
        File,
    };
    // Paths are UTF-8. A file that cannot be read and a file the loader
    // refuses give different errors.
    virtual ErrorOr<Library> loadLibrary(const std::string& path, std::string_view bytes,
                                         LoadFrom from = LoadFrom::CheckedBytes) = 0;
    // An exported data record by its undecorated name; null if absent.
    virtual void* findData(Library library, const char* name) = 0;
    virtual void unloadLibrary(Library library) = 0;

    // The folder holding the running program, without a trailing separator.
    virtual std::string executableFolder() = 0;
    virtual char folderSeparator() const = 0;
    virtual char pathListSeparator() const = 0;

    // The process environment as the loader and the modules see it (on
    // Windows the system's block, not the C runtime's copy).
    virtual std::optional<std::string> environment(const char* name) = 0;
    virtual void setEnvironment(const char* name, const std::optional<std::string>& value) = 0;

    // How much of a file readRegularFile reads.
    enum class Read {
        Whole, // all of it: a file that yields more than the most is refused
        Start, // at most the most given, however long the file
    };
    // A regular file, read without waiting on a FIFO or device: anything
    // else is refused with what it is. At most `maxBytes` are read (whatever
    // size the system reports); errors start with the path, quoted.
    virtual ErrorOr<std::string> readRegularFile(const std::string& path, std::size_t maxBytes,
                                                 Read read) = 0;
    // A new file holding `bytes`; fails if anything, a link included, has
    // that name. A file it could not finish is removed.
    virtual ErrorOr<void> writeNewFile(const std::string& path, std::string_view bytes) = 0;

    virtual long processId() = 0;
    // False only when no process has this id.
    virtual bool processRunning(long pid) = 0;

    // Until released, a path (a file, or a folder of files) that is removed
    // if an interrupt, termination or hang-up signal ends the process; the
    // signal then ends it as it would have. False when no slot is free.
    virtual bool guardStaging(const std::string& path) = 0;
    virtual void releaseStaging(const std::string& path) = 0;
    // Holds those signals back (true) until let go (false).
    virtual void holdStagingSignals(bool hold) = 0;
};

// The platform of this build.
Platform& platform();

} // namespace k729::core
