/*
 * Locates built binaries and test modules under the compiled-in bin folder, creates scratch files
 * in one temporary folder per process, and runs the gaugehost program as a child process. The
 * child's standard output and error go to files, which are read back and then deleted. The private
 * run helper has a Windows form and a POSIX form with the same contract: the first argument is the
 * program path, and the result is the child's exit status. scratchFolder creates the folder on
 * first use and removes it, with everything in it, at static destruction. FileSizeLimit lowers the
 * file-size limit for one scope. valueOf and textOf take a number or a text out of an element's
 * result variant and fail the current test for any other result.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include "k729core/text_encoding.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace k729::test {
namespace {

// The process id in the name keeps concurrent test processes apart. create_directories does not
// fail when the folder already exists.
std::filesystem::path makeScratchFolder() {
#if defined(_WIN32)
    unsigned long id = GetCurrentProcessId();
#else
    unsigned long id = static_cast<unsigned long>(getpid());
#endif
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("k729-host-tests-" + std::to_string(id));
    std::filesystem::create_directories(folder);
    return folder;
}

// One folder per test process, removed when it ends.
struct ScratchFolder {
    std::filesystem::path path = makeScratchFolder();
    ~ScratchFolder() {
        // The error_code overload keeps remove_all from throwing out of a destructor that runs at
        // exit, which would terminate the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& scratchFolder() {
    // A function-local static is built on the first call and destroyed at normal exit, so the
    // folder exists from the first scratch file or run onward.
    static ScratchFolder folder;
    return folder.path;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Carriage returns are dropped so Windows line endings compare equal to the "\n" the tests
    // expect. A file that cannot be opened reads as an empty string.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

#if defined(_WIN32)
// The quoting that CommandLineToArgvW undoes.
std::wstring quote(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes is literal unless a quote follows it. Before a quote, each
        // backslash is doubled and one more escapes the quote, so a\"b becomes a\\\"b, while a\b
        // stays a\b.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

int run(const std::vector<std::string>& arguments, const std::filesystem::path& out,
        const std::filesystem::path& err) {
    // bInheritHandle TRUE here, together with TRUE in CreateProcessW, lets the child inherit the
    // file handles it writes to.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    auto open = [&](const std::filesystem::path& path) {
        return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE outFile = open(out);
    HANDLE errFile = open(err);
    std::wstring commandLine;
    for (const std::string& argument : arguments)
        commandLine += (commandLine.empty() ? L"" : L" ") + quote(core::utf8ToWide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outFile;
    startup.hStdError = errFile;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process);
    // The parent closes its copies whether or not the start succeeded. The child keeps its
    // inherited handles, so the files stay open until it ends.
    CloseHandle(outFile);
    CloseHandle(errFile);
    if (!started) throw std::runtime_error("cannot start " + arguments[0]);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return static_cast<int>(status);
}
#else
int run(const std::vector<std::string>& arguments, const std::filesystem::path& out,
        const std::filesystem::path& err) {
    // argv is built before fork, so the child only needs open, dup2, execv and _exit. execv does
    // no PATH search, so arguments[0] must be a usable path, such as the one programPath gives.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) {
        int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit, not exit, skips the static destructors the child inherited, so a failed child
        // does not remove the parent's scratch folder. Status 126 means an output file could not
        // be opened, and 127 means execv failed.
        if (outFd < 0 || errFd < 0) _exit(126);
        dup2(outFd, 1);
        dup2(errFd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal becomes an exception rather than a status, so a crash is never
    // mistaken for an exit code.
    if (!WIFEXITED(status)) throw std::runtime_error(arguments[0] + " did not exit normally");
    return WEXITSTATUS(status);
}
#endif

} // namespace

std::string binFolder() {
    return K729_TEST_BIN_DIR;
}

std::string gaugePath(std::string_view gauge) {
    return binFolder() + "/" + std::string(gauge) + ".gau";
}

std::string testModulePath(std::string_view name) {
    return binFolder() + "/test-modules/" + std::string(name) + ".gau";
}

std::string programPath() {
    return binFolder() + "/gaugehost" + K729_TEST_EXE_SUFFIX;
}

std::string soundLibraryPath() {
    return binFolder() + "/sound/GaugeSound" + K729_TEST_LIBRARY_SUFFIX;
}

std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string temporaryFile(std::string_view name, std::string_view contents) {
    std::filesystem::path path = scratchFolder() / std::string(name);
    std::ofstream(path, std::ios::binary) << contents;
    return path.string();
}

std::string truncatedCopy(std::string_view name, const std::string& of, std::size_t bytes) {
    std::ifstream in(of, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    // gcount shrinks the buffer to the bytes actually read. For example, asking for 100 bytes of a
    // 40-byte file writes a 40-byte copy.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return temporaryFile(name, head);
}

#if !defined(_WIN32)
std::string temporaryFifo(std::string_view name) {
    const std::filesystem::path path = scratchFolder() / std::string(name);
    // mkfifo fails on an existing path, so removing the path first lets a test reuse the name.
    std::filesystem::remove(path);
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO");
    return path.string();
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    // Only the soft limit is changed, so the hard limit stays, and the destructor can raise the
    // soft limit back to before_.
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &before_), 0);
    rlimit small = before_;
    small.rlim_cur = bytes;
    // SIGXFSZ is ignored before the limit is applied, so no write can meet the limit while the
    // signal still kills the process. An oversized write returns EFBIG instead.
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, handler_);
}
#endif

ProgramResult runGaugehost(const std::vector<std::string>& arguments) {
    static int runs = 0;
    std::filesystem::path folder = scratchFolder();
    // The counter gives each run its own file names within the process, for example run1.out, then
    // run2.out.
    std::filesystem::path out = folder / ("run" + std::to_string(++runs) + ".out");
    std::filesystem::path err = folder / ("run" + std::to_string(runs) + ".err");
    std::vector<std::string> command = {programPath()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    int status = run(command, out, err);
    // The files are read only after run returns, when the child has exited and their contents are
    // complete.
    ProgramResult result{status, readFile(out), readFile(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}

double valueOf(const core::ElementState& state) {
    if (const core::ValueResult* r = std::get_if<core::ValueResult>(&state.result)) return r->value;
    // A TextResult also carries a number, so a string element yields a value here as well as a
    // text from textOf.
    if (const core::TextResult* r = std::get_if<core::TextResult>(&state.result)) return r->value;
    // ADD_FAILURE records a failure but lets the test go on. The NaN it returns equals no expected
    // value, so comparisons against it fail too.
    ADD_FAILURE() << "the element has no value of its own";
    return std::numeric_limits<double>::quiet_NaN();
}

std::string textOf(const core::ElementState& state) {
    if (const core::TextResult* r = std::get_if<core::TextResult>(&state.result)) return r->text;
    ADD_FAILURE() << "the element is not a text";
    return {};
}

} // namespace k729::test
