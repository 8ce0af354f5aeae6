// Input files read through one door and output files replaced in one step:
// what is not a regular file is refused with what it is, a read stops at its
// cap, and an output never replaces a folder or a FIFO nor leaves a staging.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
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

TEST(ReadInputFile, ReadsRegularFilesUpToTheCapAndRefusesTheRest) {
    const std::string ten = test::temporaryFile("ten.txt", "0123456789");
    const fs::path folder = fs::path(ten).parent_path() / "a-folder";
    fs::create_directories(folder);
    struct Case {
        std::string path;
        std::size_t cap;
        const char* error; // empty: read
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
    ASSERT_FALSE(writeOutputFile((folder / "new.png").string(), "new").isError());
    ASSERT_FALSE(writeOutputFile((folder / "old.png").string(), "replaced").isError());
    EXPECT_EQ(contents(folder / "old.png"), "replaced");
    // A link stays a link: the file it leads to is replaced.
    ASSERT_FALSE(writeOutputFile((folder / "link.png").string(), "through").isError());
    EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
    EXPECT_EQ(contents(folder / "old.png"), "through");
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"new.png", "old.png", "link.png"}));
}

TEST(WriteOutputFile, NeverReplacesWhatIsNotARegularFile) {
    const fs::path folder = freshFolder("refuse");
    fs::create_directory(folder / "folder.png");
    ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    fs::create_symlink("nowhere/x.png", folder / "dangling.png");
    fs::create_symlink("fifo.png", folder / "to-fifo.png");
    std::ofstream(folder / "file") << "a file";
    const std::pair<std::string, const char*> cases[] = {
        {"folder.png", "it is a folder"},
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
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"folder.png", "fifo.png", "dangling.png",
                                                      "to-fifo.png", "file"}));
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
    ASSERT_FALSE(writeOutputFile((folder / "out.png").string(), "new").isError());
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"out.png", living, other}));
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
