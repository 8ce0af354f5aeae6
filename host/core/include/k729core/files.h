// Input files read safely and output files written safely, for every
// command: what is not a regular file is never read as one nor replaced, a
// read stops at a cap on the bytes actually read, and an output appears
// whole or not at all.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "k729base/error.h"

namespace k729::core {

// The whole of a regular file of at most `maxBytes`. A folder, FIFO, device
// or socket is refused with what it is; errors start with the path, quoted
// (k729base/quoted.h).
ErrorOr<std::string> readInputFile(const std::string& path, std::size_t maxBytes);
// The first `bytes` bytes of a regular file (all of a shorter one), under
// the same checks: what a file is, told before it is read whole.
ErrorOr<std::string> readInputFileStart(const std::string& path, std::size_t bytes);

// Whether anything is at `path`, links followed: false only when nothing is
// (a link to nothing included); an error saying why when the name cannot be
// looked at (a loop of links, a name too long, a folder that may not be
// searched), starting with the path, quoted.
ErrorOr<bool> entryExists(const std::string& path);

// A folder that files are read from: an error when `path` is empty, names
// nothing or names no folder (what it names instead), or cannot be looked
// at. Errors start with the path, quoted.
ErrorOr<void> checkInputFolder(const std::string& path);

// What a path names, for messages: "a file", "a folder", "a FIFO", "a
// symbolic link", ... (a link is not followed); empty for nothing at all.
std::string describeEntry(const std::string& path);

// Output is staged under ".NAME.partial-PID" beside its target NAME (a NAME
// too long to leave room for the rest cut short).
std::string stagingName(const std::string& name, long pid);
// Removes from `folder` the stagings of NAME whose process no longer runs.
void removeStaleStagings(const std::string& folder, const std::string& name);

// Where an output file named `path` is written: the path with links
// followed. Refused: a path that names no file, a dangling link, a folder
// that does not exist, and an existing target that is not a regular file.
ErrorOr<std::string> checkOutputFile(const std::string& path);
// Where an output folder named `path` is: the path with links followed.
// Refused: a dangling link and an existing target that is not a folder.
ErrorOr<std::string> checkOutputFolder(const std::string& path);
// Replaces (or makes) the file at `path` in one step with `bytes`; on an
// error nothing changed.
ErrorOr<void> writeOutputFile(const std::string& path, std::string_view bytes);
// Every file about to be put into `folder` by these names may replace what
// has its name there: nothing, or a regular file. A folder, link or device
// is left alone, and refused.
ErrorOr<void> checkFolderTargets(const std::string& folder, const std::vector<std::string>& names);

// Flushes what a command printed to `out`, its standard output; an error
// when any of it did not get through (a full disk, a closed pipe). A command
// that writes files checks it before they take their place, so that a report
// lost on the way never stands beside files that were replaced.
ErrorOr<void> flushPrinted(std::ostream& out);

// While it lives, its path (a file, or a folder of files) is removed should
// an interrupt, termination or hang-up signal end the process.
class StagingGuard;

// While it lives, those signals wait: a step that must not stop half-way
// (moving a run's files into place) finishes first.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
};

class StagingGuard {
public:
    explicit StagingGuard(std::string path);
    ~StagingGuard();
    StagingGuard(const StagingGuard&) = delete;
    StagingGuard& operator=(const StagingGuard&) = delete;

private:
    std::string path_;
};

// A folder of files made beside an output folder and moved in only when the
// whole of them succeeded; the folder goes away in every case, a signal
// included. The folder itself is the maker's to create.
class Staging {
public:
    explicit Staging(std::string folder);
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    const std::string& folder() const { return folder_; }
    // The path of a new file `name` of the folder, moved in by `commit`.
    std::string file(const std::string& name);
    // Moves every file into `out`, in the order made: each rename replaces a
    // file of that name at once. Should a move fail, what was moved goes
    // back and the folder is as it was. Then the files of `earlier` that
    // this staging did not make are removed from `out` (an earlier run's
    // files that are no longer its output), where they are regular files.
    ErrorOr<void> commit(const std::string& out, const std::vector<std::string>& earlier);

private:
    std::string folder_;
    StagingGuard guard_;
    std::vector<std::string> names_;
};

} // namespace k729::core
