// Input files read through one door and output files replaced in one step:
// what is not a regular file is refused with what it is, a read stops at its
// cap, and an output never replaces a folder or a FIFO nor leaves a staging.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "k729core/files.h"
#include "k729core/platform.h"
#include "test_support.h"

namespace k729::core {
namespace {

namespace fs = std::filesystem;
using test::contents;
using test::filesIn;

#if !defined(_WIN32)
// A listening socket's name in the file system, as a server leaves one.
std::string makeSocket(const fs::path& path) {
    fs::remove(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path) throw std::runtime_error("socket name too long");
    name.copy(address.sun_path, name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot make a socket");
    close(fd);
    return name;
}

// A block device of this machine, if one can be seen.
std::string blockDevice() {
    std::error_code ec;
    for (const char* path : {"/dev/loop0", "/dev/sda", "/dev/vda", "/dev/nvme0n1"})
        if (fs::is_block_file(path, ec)) return path;
    return {};
}
#endif

TEST(ReadInputFile, ReadsRegularFilesUpToTheCapAndRefusesTheRest) {
    const std::string ten = test::temporaryFile("ten.txt", "0123456789");
    const fs::path folder = fs::path(ten).parent_path() / "a-folder";
    fs::create_directories(folder);
    struct Case {
        std::string path;
        std::size_t cap;
        const char* error;    // empty: read
        bool start = false;   // readInputFileStart: no more than the cap, however long the file
        std::size_t size = 0; // read, of a start
    };
    std::vector<Case> cases = {
        {ten, 10, ""},
        {ten, 9, "larger than 9 bytes"},
        {test::temporaryFile("empty.txt", ""), 0, ""},
        {(fs::path(ten).parent_path() / "none.txt").string(), 10, "cannot open the file"},
        {folder.string(), 10, "not a file (a folder)"},
        {ten, 4, "", true, 4},
        {ten, 20, "", true, 10},
        {folder.string(), 4, "not a file (a folder)", true},
    };
#if !defined(_WIN32)
    // A FIFO would wait for a writer and a device reports size 0 but never ends.
    cases.push_back({test::temporaryFifo("input.fifo"), 10, "not a file (a FIFO)"});
    cases.push_back({"/dev/zero", 10, "not a file (a character device)"});
    cases.push_back({"/dev/zero", 4, "not a file (a character device)", true});
    // A file of the proc file system claims 0 bytes: the cap counts what is read.
    cases.push_back({"/proc/self/maps", 8, "larger than 8 bytes"});
    cases.push_back({"/proc/self/maps", 8, "", true, 8});
    cases.push_back(
        {makeSocket(fs::path(ten).parent_path() / "input.socket"), 10, "not a file (a socket)"});
    // A file that opens but cannot be read from its start (this process's memory).
    cases.push_back({"/proc/self/mem", 10, "cannot read the file (Input/output error)"});
    // A file that says it is one and cannot be opened for reading, root or not.
    if (fs::exists("/sys/bus/pci/rescan"))
        cases.push_back({"/sys/bus/pci/rescan", 10, "cannot open the file (Permission denied)"});
    if (const std::string device = blockDevice(); !device.empty())
        cases.push_back({device, 10, "not a file (a block device)", true});
#endif
    for (const Case& c : cases) {
        ErrorOr<std::string> read =
            c.start ? readInputFileStart(c.path, c.cap) : readInputFile(c.path, c.cap);
        if (std::string(c.error).empty()) {
            ASSERT_FALSE(read.isError()) << c.path << ": " << read.error().message;
            EXPECT_EQ(read.value().size(), c.start ? c.size : c.cap) << c.path;
        } else {
            ASSERT_TRUE(read.isError()) << c.path;
            EXPECT_EQ(read.error().message.rfind('"' + c.path + "\": ", 0), 0u)
                << read.error().message;
            EXPECT_NE(read.error().message.find(c.error), std::string::npos)
                << read.error().message;
        }
    }
    // No name at all is said as such, not as an unnamed file that is missing.
    ErrorOr<std::string> unnamed = readInputFile("", 10);
    ASSERT_TRUE(unnamed.isError());
    EXPECT_EQ(unnamed.error().message, "\"\" names no file");
}

#if !defined(_WIN32)

// Only a name with nothing there is absent; a name that cannot be looked at
// says why, with the name cut short, however long it is.
TEST(EntryExists, AbsentOnlyWhenNothingIsThereAndWhyOtherwise) {
    const fs::path folder = fs::path(test::temporaryFile("here.gau", "x")).parent_path();
    fs::remove(folder / "loop-a");
    fs::remove(folder / "loop-b");
    fs::remove(folder / "dangling");
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    fs::create_symlink("nowhere", folder / "dangling");
    const std::string huge = (folder / std::string(10 << 20, 'm')).string();
    const struct {
        std::string path;
        const char* error; // empty: exists() as given
        bool exists;
    } cases[] = {
        {(folder / "here.gau").string(), "", true},
        {folder.string(), "", true},
        {(folder / "none.gau").string(), "", false},
        {(folder / "dangling").string(), "", false},
        {(folder / "loop-a").string(), ": too many levels of symbolic links", false},
        {(folder / std::string(300, 'n')).string(), ": file name too long", false},
        {huge, ": file name too long", false},
    };
    for (const auto& c : cases) {
        const ErrorOr<bool> exists = entryExists(c.path);
        if (std::string(c.error).empty()) {
            ASSERT_FALSE(exists.isError()) << exists.error().message;
            EXPECT_EQ(exists.value(), c.exists) << c.path;
        } else {
            ASSERT_TRUE(exists.isError()) << c.path.substr(0, 100);
            const std::string& message = exists.error().message;
            EXPECT_EQ(message.rfind('"' + c.path.substr(0, 80), 0), 0u) << message;
            EXPECT_TRUE(message.ends_with(c.error)) << message;
            EXPECT_LT(message.size(), 250u) << message;
        }
    }
}

// A folder to read from: what it is, if not one, in the words of the outputs'.
TEST(CheckInputFolder, RefusesWhatIsNoFolder) {
    const std::string file = test::temporaryFile("not-a-folder", "x");
    const fs::path folder = fs::path(file).parent_path();
    const struct {
        std::string path;
        std::string error; // empty: a folder
    } cases[] = {
        {folder.string(), ""},
        {"", "\"\" does not name a folder"},
        {file, '"' + file + "\" is a file, not a folder"},
        {(folder / "none").string(), '"' + (folder / "none").string() + "\": no such folder"},
        {"/dev/null", "\"/dev/null\" is a character device, not a folder"},
    };
    for (const auto& c : cases) {
        const ErrorOr<void> checked = checkInputFolder(c.path);
        EXPECT_EQ(checked.isError() ? checked.error().message : "", c.error) << c.path;
    }
    if (const std::string device = blockDevice(); !device.empty()) {
        const ErrorOr<void> checked = checkInputFolder(device);
        EXPECT_EQ(checked.isError() ? checked.error().message : "",
                  '"' + device + "\" is a block device, not a folder");
    }
}

// The id of a process that has ended.
long deadProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

fs::path freshFolder(const std::string& name) {
    const fs::path folder = fs::path(test::temporaryFile("x", "")).parent_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(WriteOutputFile, ReplacesAFileOrWritesThroughALinkInOneStep) {
    const fs::path folder = freshFolder("write");
    std::ofstream(folder / "old.png") << "old";
    fs::create_symlink("old.png", folder / "link.png");
    fs::create_symlink(folder / "link.png", folder / "absolute.png");
    ASSERT_FALSE(writeOutputFile((folder / "new.png").string(), "new").isError());
    ASSERT_FALSE(writeOutputFile((folder / "old.png").string(), "replaced").isError());
    EXPECT_EQ(contents(folder / "old.png"), "replaced");
    // A link stays a link: the file it leads to is replaced.
    ASSERT_FALSE(writeOutputFile((folder / "link.png").string(), "through").isError());
    EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
    EXPECT_EQ(contents(folder / "old.png"), "through");
    // An absolute link to a relative one: the end of the chain is replaced.
    ASSERT_FALSE(writeOutputFile((folder / "absolute.png").string(), "chain").isError());
    EXPECT_TRUE(fs::is_symlink(folder / "absolute.png"));
    EXPECT_EQ(contents(folder / "old.png"), "chain");
    EXPECT_EQ(filesIn(folder),
              (std::set<std::string>{"new.png", "old.png", "link.png", "absolute.png"}));
}

// A bare name is a file of the working folder, staged there; an empty one
// names no file.
TEST(WriteOutputFile, ABareNameIsWrittenInTheWorkingFolder) {
    const fs::path folder = freshFolder("bare"), before = fs::current_path();
    const std::string stale = stagingName("out.png", deadProcess());
    std::ofstream(folder / stale) << "staged";
    fs::current_path(folder);
    const ErrorOr<void> written = writeOutputFile("out.png", "picture");
    const ErrorOr<void> unnamed = writeOutputFile("", "picture");
    fs::current_path(before);
    ASSERT_FALSE(written.isError()) << written.error().message;
    EXPECT_EQ(contents(folder / "out.png"), "picture");
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"out.png"});
    ASSERT_TRUE(unnamed.isError());
    EXPECT_EQ(unnamed.error().message, "\"\" names no file");
}

// The staging beside a name as long as the file system allows must fit too:
// its name is cut, before a character, and the output still appears whole.
TEST(WriteOutputFile, ANameAsLongAsTheFileSystemAllowsIsWritten) {
    std::string accented;
    for (int i = 0; i < 125; ++i)
        accented += "\xC3\xA9";
    const struct {
        std::string name;
        std::string staged; // up to ".partial-"
    } cases[] = {
        {std::string(251, 'n') + ".png", std::string(235, 'n')},
        {accented + ".png", accented.substr(0, 234)}, // byte 235 is inside a character
        {"short.png", "short.png"},
    };
    const fs::path folder = freshFolder("long-names");
    for (const auto& c : cases) {
        EXPECT_EQ(stagingName(c.name, 2147483647), "." + c.staged + ".partial-2147483647");
        // A dead process's staging of that name goes with the next write.
        const std::string stale = stagingName(c.name, deadProcess());
        std::ofstream(folder / stale) << "staged";
        ASSERT_TRUE(fs::exists(folder / stale)) << stale.size();
        const ErrorOr<void> written = writeOutputFile((folder / c.name).string(), "picture");
        ASSERT_FALSE(written.isError()) << written.error().message;
        EXPECT_EQ(contents(folder / c.name), "picture");
        EXPECT_EQ(filesIn(folder), std::set<std::string>{c.name});
        fs::remove(folder / c.name);
    }
}

// A write the system cuts short (a full disk, a file size limit) leaves the
// file it would have replaced as it was, and no staging.
TEST(WriteOutputFile, AWriteCutShortKeepsTheFileItWouldReplace) {
    const fs::path folder = freshFolder("cut-short");
    std::ofstream(folder / "out.png") << "old";
    const ErrorOr<void> written = [&] {
        const test::FileSizeLimit limit(4);
        return writeOutputFile((folder / "out.png").string(), "0123456789");
    }();
    ASSERT_TRUE(written.isError());
    EXPECT_EQ(written.error().message,
              "cannot write " + (folder / "out.png").string() + ": " + std::strerror(EFBIG));
    EXPECT_EQ(contents(folder / "out.png"), "old");
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"out.png"});
}

TEST(WriteOutputFile, NeverReplacesWhatIsNotARegularFile) {
    const fs::path folder = freshFolder("refuse");
    fs::create_directory(folder / "folder.png");
    ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    fs::create_symlink("nowhere/x.png", folder / "dangling.png");
    fs::create_symlink("fifo.png", folder / "to-fifo.png");
    fs::create_symlink("loop-b.png", folder / "loop-a.png");
    fs::create_symlink("loop-a.png", folder / "loop-b.png");
    makeSocket(folder / "socket.png");
    std::ofstream(folder / "file") << "a file";
    const std::pair<std::string, const char*> cases[] = {
        {"folder.png", "it is a folder"},
        {"socket.png", "it is a socket, not a regular file"},
        {"loop-a.png", ": too many levels of symbolic links"},
        {"fifo.png", "it is a FIFO, not a regular file, and is not replaced"},
        {"to-fifo.png", "it is a FIFO"},
        {"dangling.png", "a symbolic link to"},
        {"no-folder/x.png", "does not exist"},
        {"file/x.png", "/file is a file, not a folder"},
        {std::string(300, 'n') + ".png", "file name too long"},
        {"", "names no file"},
    };
    for (const auto& [name, error] : cases) {
        const std::string path = (folder / name).string();
        ErrorOr<void> written = writeOutputFile(path, "bytes");
        ASSERT_TRUE(written.isError()) << name;
        EXPECT_NE(written.error().message.find(error), std::string::npos)
            << written.error().message;
    }
    EXPECT_TRUE(fs::is_fifo(folder / "fifo.png"));
    EXPECT_TRUE(fs::is_empty(folder / "folder.png"));
    EXPECT_EQ(filesIn(folder),
              (std::set<std::string>{"folder.png", "fifo.png", "dangling.png", "to-fifo.png",
                                     "loop-a.png", "loop-b.png", "socket.png", "file"}));
}

TEST(WriteOutputFile, RemovesTheStagingsOfEndedProcessesOnly) {
    const fs::path folder = freshFolder("stale");
    const std::string dead = stagingName("out.png", deadProcess());
    const std::string living = stagingName("out.png", static_cast<long>(getppid()));
    const std::string other = stagingName("other.png", deadProcess());
    for (const std::string& name : {dead, living, other})
        std::ofstream(folder / name) << "staged";
    const std::string deadFolder = stagingName("out.png", deadProcess());
    fs::create_directory(folder / deadFolder);
    std::ofstream(folder / deadFolder / "frame-0000.png") << "frame";
    // Named like a staging but of no process that can run: removed. Not
    // named by a process id: kept (a sign, more than the digits of one).
    const std::string prefix = ".out.png.partial-";
    const std::set<std::string> gone = {prefix + "0", prefix + "4294967296"};
    const std::set<std::string> kept = {prefix,         prefix + "-1",          prefix + "+1",
                                        prefix + "12x", prefix + "12345678901", ".out.png.partial"};
    for (const std::set<std::string>& names : {gone, kept})
        for (const std::string& name : names)
            std::ofstream(folder / name) << "not ours";
    ASSERT_FALSE(writeOutputFile((folder / "out.png").string(), "new").isError());
    std::set<std::string> expected = {"out.png", living, other};
    expected.insert(kept.begin(), kept.end());
    EXPECT_EQ(filesIn(folder), expected);
}

// Where a run's folder of files goes: links followed; what is no folder, a
// link to nothing and a name that cannot be looked at are refused.
TEST(CheckOutputFolder, FollowsLinksAndRefusesWhatIsNoFolder) {
    const fs::path folder = freshFolder("out-folders");
    fs::create_directory(folder / "made");
    std::ofstream(folder / "file") << "a file";
    fs::create_symlink("made", folder / "link");
    fs::create_symlink("gone", folder / "dangling");
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    const std::string path = folder.string() + "/";
    const std::string tooLong = path + std::string(300, 'n');
    const struct {
        std::string given, folder, error; // one of folder and error
    } cases[] = {
        {path + "made", path + "made", ""},
        {path + "new", path + "new", ""}, // made by the run
        {path + "link", path + "made", ""},
        {path + "file", "", path + "file is a file, not a folder"},
        {path + "dangling", "",
         path + "dangling is a symbolic link to " + path + "gone, which does not exist"},
        {path + "loop-a", "", path + "loop-a: too many levels of symbolic links"},
        {tooLong, "", tooLong + ": file name too long"},
    };
    for (const auto& c : cases) {
        const ErrorOr<std::string> checked = checkOutputFolder(c.given);
        if (c.error.empty()) {
            ASSERT_FALSE(checked.isError()) << checked.error().message;
            EXPECT_EQ(checked.value(), c.folder);
        } else {
            ASSERT_TRUE(checked.isError()) << c.given;
            EXPECT_EQ(checked.error().message, c.error);
        }
    }
}

// The files of a run replace files only: anything else of their names is
// said by what it is and left alone, and nothing moves.
TEST(CheckFolderTargets, RefusesWhatIsNoRegularFileByWhatItIs) {
    const fs::path out = freshFolder("targets");
    std::ofstream(out / "file.png") << "old";
    fs::create_directory(out / "folder.png");
    ASSERT_EQ(mkfifo((out / "fifo.png").c_str(), 0600), 0);
    fs::create_symlink("file.png", out / "link.png");
    makeSocket(out / "socket.png");
    const std::pair<std::string, const char*> cases[] = {
        {"file.png", ""},
        {"none.png", ""},
        {"folder.png", "a folder"},
        {"fifo.png", "a FIFO"},
        {"link.png", "a symbolic link"},
        {"socket.png", "a socket"},
    };
    for (const auto& [name, kind] : cases) {
        const ErrorOr<void> checked = checkFolderTargets(out.string(), {"none.png", name});
        EXPECT_EQ(checked.isError() ? checked.error().message : "",
                  std::string(kind).empty()
                      ? ""
                      : "cannot write into " + out.string() + ": " + name + " there is " + kind +
                            ", not a regular file, and is not replaced");
    }
    const fs::path staged = out.parent_path() / ".targets.partial-1";
    fs::remove_all(staged);
    {
        Staging staging(staged.string());
        fs::create_directory(staged);
        std::ofstream(staging.file("file.png")) << "new";
        std::ofstream(staging.file("folder.png")) << "new";
        ASSERT_TRUE(staging.commit(out.string(), {}).isError());
    }
    EXPECT_EQ(contents(out / "file.png"), "old");
    EXPECT_TRUE(fs::is_directory(out / "folder.png"));
    EXPECT_FALSE(fs::exists(staged));
}

// A move that fails half-way puts back what it had moved: the folder is as
// it was, the files it had replaced included, and one it made goes again.
TEST(Staging, AMoveThatFailsPutsBackWhatWasMoved) {
    const struct {
        const char* name;
        std::set<std::string> before; // the folder's files, each holding "old"; none: no folder
        bool folder = true;
    } cases[] = {
        {"over the files of an earlier run", {"a.png", "b.png", "report.json"}},
        {"into an empty folder", {}},
        {"into a folder it makes", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path parent = freshFolder("moves");
        const fs::path out = parent / "out", staged = parent / ".out.partial-1";
        if (c.folder) fs::create_directory(out);
        for (const std::string& name : c.before)
            std::ofstream(out / name) << "old";
        {
            Staging staging(staged.string());
            fs::create_directory(staged);
            std::ofstream(staging.file("a.png")) << "new";
            std::ofstream(staging.file("report.json")) << "new";
            staging.file("b.png"); // its maker never made it
            const ErrorOr<void> committed = staging.commit(out.string(), {"c.png"});
            ASSERT_TRUE(committed.isError());
            EXPECT_EQ(committed.error().message, "cannot move the pictures into " + out.string() +
                                                     ": b.png: " + std::strerror(ENOENT));
        }
        EXPECT_EQ(filesIn(parent),
                  c.folder ? std::set<std::string>{"out"} : std::set<std::string>{});
        if (!c.folder) continue;
        EXPECT_EQ(filesIn(out), c.before);
        for (const std::string& name : c.before)
            EXPECT_EQ(contents(out / name), "old") << name;
    }

    // A folder that cannot be made: said so, and nothing else done.
    const fs::path parent = freshFolder("moves");
    const fs::path staged = parent / ".out.partial-1";
    Staging staging(staged.string());
    fs::create_directory(staged);
    std::ofstream(staging.file("a.png")) << "new";
    const std::string out = (parent / "missing" / "out").string();
    const ErrorOr<void> committed = staging.commit(out, {});
    ASSERT_TRUE(committed.isError());
    EXPECT_EQ(committed.error().message, "cannot make " + out + ": " + std::strerror(ENOENT));
    EXPECT_EQ(filesIn(staged), std::set<std::string>{"a.png"});
}

// What a command printed and did not get through is said, so that no file
// takes its place beside a report that was lost.
TEST(FlushPrinted, SaysWhenThePrintedDidNotGetThrough) {
    struct Refusing : std::streambuf {
        int overflow(int) override { return traits_type::eof(); }
    } refusing;
    std::ostream lost(&refusing);
    lost << "report";
    const ErrorOr<void> flushed = flushPrinted(lost);
    ASSERT_TRUE(flushed.isError());
    EXPECT_EQ(flushed.error().message, "cannot write to standard output");
    std::ostringstream kept;
    kept << "report";
    EXPECT_FALSE(flushPrinted(kept).isError());
}

// Guarding is refused, not done in part, for a path longer than a slot
// holds and when every slot is taken; a released slot serves again.
TEST(StagingGuard, RefusesWhatItCannotHold) {
    EXPECT_FALSE(platform().guardStaging(std::string(PATH_MAX, 'p')));
    std::vector<std::string> held;
    for (int i = 0; i < 100; ++i) {
        const std::string path = (freshFolder("slots") / ("." + std::to_string(i))).string();
        if (!platform().guardStaging(path)) break;
        held.push_back(path);
    }
    EXPECT_GE(held.size(), 1u);
    EXPECT_LT(held.size(), 100u);
    platform().releaseStaging("/not/guarded");
    platform().releaseStaging(held.front());
    EXPECT_TRUE(platform().guardStaging(held.front()));
    EXPECT_FALSE(platform().guardStaging(held.back() + "x"));
    for (const std::string& path : held)
        platform().releaseStaging(path);
}

// The signal handler removes a guarded staging file, and empties and removes
// a guarded staging folder; the signal still ends the process.
TEST(StagingGuard, ASignalRemovesTheStagingsAndStillEndsTheProcess) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const fs::path parent = freshFolder("signal");
        const fs::path folder = parent / ".out.partial-1", file = parent / ".out.png.partial-1";
        fs::create_directories(folder);
        for (int i = 0; i < 300; ++i)
            std::ofstream(folder / ("frame-" + std::to_string(i) + ".png")) << "frame";
        std::ofstream(file) << "picture";
        std::ofstream(parent / "kept.png") << "not staged";
        const pid_t child = fork();
        if (child == 0) {
            StagingGuard guardFolder(folder.string()), guardFile(file.string());
            raise(signal);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_EQ(filesIn(parent), std::set<std::string>{"kept.png"}) << signal;
    }
}

// A handler reset as its signal is taken leaves a moment before the handler
// runs in which a second signal sent at once (as `timeout` sends one to the
// process and one to its group) ends the process with its staging in place.
TEST(StagingGuard, ItsHandlerStaysInstalledUntilItHasRun) {
    const StagingGuard guard((freshFolder("handler") / ".out.partial-1").string());
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action = {};
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        EXPECT_NE(action.sa_handler, SIG_DFL) << signal;
        EXPECT_FALSE(action.sa_flags & SA_RESETHAND) << signal;
    }
}

#endif

} // namespace
} // namespace k729::core
