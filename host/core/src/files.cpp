/*
 * Checks input and output paths, and writes outputs through staging, so that a finished file or
 * set of files replaces the old ones in one step. A single file is written to a hidden
 * ".name.partial-PID" beside its target and renamed over it, after stagings left by processes no
 * longer running are removed. A Staging folder collects several files; commit then moves them into
 * the output folder, keeping each file it replaces aside so that a failed move can be undone.
 * StagingGuard and HeldSignals tell the platform layer about a staging path and hold signals while
 * such work runs. Errors are messages naming the path and the reason.
 */
#include "k729core/files.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <system_error>

#include "k729base/quoted.h"
#include "k729core/platform.h"

namespace k729::core {
namespace fs = std::filesystem;

namespace {

// Gives an empty text for a name that does not exist, so describeEntry returns "" there and
// checkFolderTargets treats such names as free.
const char* kindName(fs::file_type type) {
    switch (type) {
    case fs::file_type::regular:
        return "a file";
    case fs::file_type::directory:
        return "a folder";
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::character:
        return "a character device";
    case fs::file_type::block:
        return "a block device";
    case fs::file_type::socket:
        return "a socket";
    case fs::file_type::symlink:
        return "a symbolic link";
    case fs::file_type::not_found:
    case fs::file_type::none:
        return "";
    default:
        return "not a file";
    }
}

// Why the system could not look at a name, in the words of the messages
// around it: "file name too long", "permission denied".
std::string systemReason(const std::error_code& ec) {
    // With no error code set, a fixed phrase is used; the first letter is lowered to fit inside a
    // longer message.
    std::string reason = ec ? ec.message() : std::string("it cannot be looked at");
    if (!reason.empty())
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

// The path a chain of links ends at; the path itself when it is no link.
ErrorOr<fs::path> followLinks(fs::path path) {
    // Follows at most 40 links. A relative link target is taken from the link's own folder:
    // out/a.png pointing to b.png becomes out/b.png.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        // A missing or unreadable path is no link, so the chain ends there and that path is
        // returned for the caller to judge.
        if (status.type() != fs::file_type::symlink) return path;
        const fs::path to = fs::read_symlink(path, ec);
        if (ec) return Error{ec.message()};
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return Error{"too many levels of symbolic links"};
}

} // namespace

ErrorOr<std::string> readInputFile(const std::string& path, std::size_t maxBytes) {
    return platform().readRegularFile(path, maxBytes, Platform::Read::Whole);
}

ErrorOr<std::string> readInputFileStart(const std::string& path, std::size_t bytes) {
    return platform().readRegularFile(path, bytes, Platform::Read::Start);
}

// fs::status follows links, so a link to nothing counts as absent; only a name that cannot be
// looked at is an error.
ErrorOr<bool> entryExists(const std::string& path) {
    std::error_code ec;
    const fs::file_type type = fs::status(path, ec).type();
    if (type == fs::file_type::not_found) return false;
    if (type == fs::file_type::none) return Error{quotedName(path) + ": " + systemReason(ec)};
    return true;
}

ErrorOr<void> checkInputFolder(const std::string& path) {
    // An empty path is refused before any lookup.
    if (path.empty()) return Error{"\"\" does not name a folder"};
    std::error_code ec;
    const fs::file_type type = fs::status(path, ec).type();
    if (type == fs::file_type::directory) return {};
    if (type == fs::file_type::not_found) return Error{quotedName(path) + ": no such folder"};
    if (type == fs::file_type::none) return Error{quotedName(path) + ": " + systemReason(ec)};
    return Error{quotedName(path) + " is " + kindName(type) + ", not a folder"};
}

std::string describeEntry(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link reports "a symbolic link" rather than its
    // target's kind.
    return kindName(fs::symlink_status(path, ec).type());
}

namespace {

// What a staging of NAME is called up to its process id. A name may be as
// long as a file system allows (255 bytes) and the staging still has to
// fit: the name is cut to leave room for the dot, ".partial-" and ten
// digits, before a character, not inside one.
std::string stagingPrefix(const std::string& name) {
    // kAdded is one dot, nine for ".partial-" and ten digits, so at most 235 bytes of the name are
    // kept. If byte 235 is a UTF-8 continuation byte (10xxxxxx), kept moves back until name[kept]
    // starts a character.
    constexpr std::size_t kMaxNameBytes = 255, kAdded = 1 + 9 + 10;
    std::size_t kept = std::min(name.size(), kMaxNameBytes - kAdded);
    while (kept > 0 && kept < name.size() &&
           (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
        --kept;
    return "." + name.substr(0, kept) + ".partial-";
}

} // namespace

std::string stagingName(const std::string& name, long pid) {
    return stagingPrefix(name) + std::to_string(pid);
}

void removeStaleStagings(const std::string& folder, const std::string& name) {
    const std::string prefix = stagingPrefix(name);
    std::error_code ec;
    // An empty folder means the current one. A folder that cannot be opened leaves ec set, so
    // nothing is removed and nothing is reported.
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const std::string entry = entries->path().filename().string();
        // Only entries made of the prefix and then one to ten more characters can be stagings.
        if (entry.size() <= prefix.size() || entry.size() > prefix.size() + 10 ||
            entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        long pid = 0;
        const char* digits = entry.data() + prefix.size();
        const char* end = entry.data() + entry.size();
        // from_chars would accept a leading minus sign, so the first character must be a digit.
        if (*digits < '0' || *digits > '9') continue; // digits only, no sign
        // The whole tail must parse and fit a long.
        if (auto [at, error] = std::from_chars(digits, end, pid); error != std::errc() || at != end)
            continue;
        // Stagings of this process and of running ones are left; writeOutputFile clears its own
        // separately.
        if (pid == platform().processId() || platform().processRunning(pid)) continue;
        std::error_code ignored;
        fs::remove_all(entries->path(), ignored);
    }
}

ErrorOr<std::string> checkOutputFile(const std::string& path) {
    const fs::path given(path);
    // A path ending in a separator, such as "out/", has no file name.
    if (path.empty() || !given.has_filename()) return Error{"\"" + path + "\" names no file"};
    auto cannot = [&](const std::string& why) {
        return Error{"cannot write " + path + ": " + why};
    };
    ErrorOr<fs::path> followed = followLinks(given);
    if (followed.isError()) return cannot(followed.error().message);
    const fs::path target = followed.release();
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    // An existing file is replaced at the end of the link chain, not the link itself.
    if (status.type() == fs::file_type::regular) return target.string();
    // The name cannot be looked at (too long, no permission): say why.
    if (status.type() == fs::file_type::none) return cannot(systemReason(ec));
    if (status.type() != fs::file_type::not_found)
        return cannot(std::string("it is ") + kindName(status.type()) +
                      ", not a regular file, and is not replaced");
    // A link to a missing target is refused rather than creating that target.
    if (target != given)
        return cannot("it is a symbolic link to " + target.string() + ", which does not exist");
    // A new file needs an existing folder; fs::status follows a link here.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const fs::file_type folderType = fs::status(folder, ec).type();
    if (folderType == fs::file_type::directory) return target.string();
    if (folderType == fs::file_type::none) return cannot(systemReason(ec));
    if (folderType != fs::file_type::not_found)
        return cannot(folder.string() + " is " + kindName(folderType) + ", not a folder");
    return cannot("the folder " + folder.string() + " does not exist");
}

// A missing folder is accepted and returned, unless it is reached through a link to nothing.
ErrorOr<std::string> checkOutputFolder(const std::string& path) {
    const fs::path given(path);
    ErrorOr<fs::path> followed = followLinks(given);
    if (followed.isError()) return Error{path + ": " + followed.error().message};
    const fs::path target = followed.release();
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(target, ec).type();
    if (type == fs::file_type::directory) return target.string();
    if (type == fs::file_type::none) return Error{path + ": " + systemReason(ec)};
    if (type != fs::file_type::not_found)
        return Error{path + " is " + kindName(type) + ", not a folder"};
    if (target != given)
        return Error{path + " is a symbolic link to " + target.string() + ", which does not exist"};
    return target.string();
}

ErrorOr<void> writeOutputFile(const std::string& path, std::string_view bytes) {
    // TRY returns the check's error at once.
    const fs::path target(TRY(checkOutputFile(path)));
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    removeStaleStagings(folder.string(), name);
    // The staging name is this process's own: what has it already is an
    // earlier attempt of ours.
    const fs::path staging = folder / stagingName(name, platform().processId());
    std::error_code ec;
    // Clears what an earlier attempt by this process left under the same name.
    fs::remove(staging, ec);
    // The guard keeps the staging registered with the platform until this function returns,
    // whether the rename succeeds or fails.
    StagingGuard guard(staging.string());
    if (ErrorOr<void> written = platform().writeNewFile(staging.string(), bytes); written.isError())
        return Error{"cannot write " + path + ": " + written.error().message};
    // rename puts the finished bytes in place in one step; on failure the staging is removed and
    // the system's reason reported.
    fs::rename(staging, target, ec);
    if (!ec) return {};
    std::error_code ignored;
    fs::remove(staging, ignored);
    return Error{"cannot write " + path + ": " + ec.message()};
}

// A name passes when it is absent or a regular file. Links are not followed, so a link to a file
// is refused too.
ErrorOr<void> checkFolderTargets(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const std::string kind = describeEntry((fs::path(folder) / name).string());
        if (!kind.empty() && kind != "a file")
            return Error{"cannot write into " + folder + ": " + name + " there is " + kind +
                         ", not a regular file, and is not replaced"};
    }
    return {};
}

ErrorOr<void> flushPrinted(std::ostream& out) {
    out.flush();
    bool written = out.good();
    // std::cout writes through the C stream: what failed there counts too.
    if (out.rdbuf() == std::cout.rdbuf())
        written = std::fflush(stdout) == 0 && !std::ferror(stdout) && written;
    if (written) return {};
    return Error{"cannot write to standard output"};
}

HeldSignals::HeldSignals() {
    platform().holdStagingSignals(true);
}

HeldSignals::~HeldSignals() {
    platform().holdStagingSignals(false);
}

StagingGuard::StagingGuard(std::string path) : path_(std::move(path)) {
    platform().guardStaging(path_);
}

StagingGuard::~StagingGuard() {
    platform().releaseStaging(path_);
}

// guard_ is built from folder_, which must therefore be declared before it.
Staging::Staging(std::string folder) : folder_(std::move(folder)), guard_(folder_) {}

// Removes the staging folder with anything still in it; files already committed are no longer
// there.
Staging::~Staging() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

// Each name given is moved by commit; the returned path lies inside the staging folder.
std::string Staging::file(const std::string& name) {
    names_.push_back(name);
    return (fs::path(folder_) / name).string();
}

ErrorOr<void> Staging::commit(const std::string& outFolder,
                              const std::vector<std::string>& earlier) {
    const HeldSignals held;
    // Checked before any move, so a target that may not be replaced stops the commit with nothing
    // changed.
    TRY(checkFolderTargets(outFolder, names_));
    const fs::path folder(folder_), out(outFolder);
    std::error_code ec;
    // Only one level is made; a folder made here is removed again by undo.
    const bool madeFolder = !fs::exists(out, ec);
    if (madeFolder && !fs::create_directory(out, ec))
        return Error{"cannot make " + out.string() + ": " + ec.message()};
    std::vector<std::string> moved;
    // Walks the moved names backwards, putting back the kept copy of each file it replaced or
    // removing what it added.
    auto undo = [&](const std::string& why) {
        std::error_code ignored;
        for (auto name = moved.rbegin(); name != moved.rend(); ++name)
            if (fs::exists(folder / ("replaced-" + *name), ignored))
                fs::rename(folder / ("replaced-" + *name), out / *name, ignored);
            else
                fs::remove(out / *name, ignored);
        if (madeFolder) fs::remove(out, ignored);
        return Error{"cannot move the pictures into " + out.string() + ": " + why};
    };
    for (const std::string& name : names_) {
        // The file replaced is kept until all are in: a hard link, or a copy.
        if (fs::exists(out / name, ec)) {
            const fs::path kept = folder / ("replaced-" + name);
            fs::create_hard_link(out / name, kept, ec);
            if (ec) fs::copy_file(out / name, kept, ec);
            if (ec) return undo(name + ": " + ec.message());
        }
        fs::rename(folder / name, out / name, ec);
        if (ec) return undo(name + ": " + ec.message());
        moved.push_back(name);
    }
    const std::set<std::string> made(names_.begin(), names_.end());
    // Files from an earlier run that this run did not make are removed, so the folder holds only
    // the new set; folders and links among them are left.
    for (const std::string& name : earlier)
        if (!made.count(name) && describeEntry((out / name).string()) == "a file")
            fs::remove(out / name, ec);
    return {};
}

} // namespace k729::core
