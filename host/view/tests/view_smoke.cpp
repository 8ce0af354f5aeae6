// The real window of `gaugehost view` on an X server of its own (Xvfb): the
// battery button clicked through SDL's event queue must light its lamp in
// the panel's pixels, as `render` draws the button lit. And without any
// display, `view` says so in one line and exits 2.
//
// view_smoke window   - exit 77 (skipped) where Xvfb is not installed
// view_smoke nodisplay
#include <cairo.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kSkipped = 77;
const std::string kBin = K729_VIEW_TEST_BIN;
const std::string kPanel = K729_VIEW_TEST_PANEL;
// Where the panel file places the battery button.
constexpr int kBatteryX = 726, kBatteryY = 300, kBatterySide = 40;

int fail(const std::string& why) {
    std::cerr << "view_smoke: " << why << '\n';
    return 1;
}

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    return {};
}

// Runs a shell command line; its exit status, or -1.
int run(const std::string& line) {
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An X server of its own on a free display, gone with this object.
class Xvfb {
public:
    explicit Xvfb(const std::string& program) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // It writes the display's number once it accepts clients.
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        char c;
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct Picture {
    cairo_surface_t* surface = nullptr;
    explicit Picture(const fs::path& path)
        : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    std::uint32_t at(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(surface) +
            static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
        std::uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
};

// Of the battery's square in the panel, the share of pixels that differ from
// the gauge's own picture by more than antialiasing would.
double differing(const Picture& panel, const Picture& gauge) {
    int off = 0;
    for (int y = 0; y < kBatterySide; ++y)
        for (int x = 0; x < kBatterySide; ++x) {
            const std::uint32_t a = panel.at(kBatteryX + x, kBatteryY + y), b = gauge.at(x, y);
            for (int shift = 0; shift < 24; shift += 8) {
                const int d =
                    static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
                if (d > 64 || d < -64) {
                    ++off;
                    break;
                }
            }
        }
    return static_cast<double>(off) / (kBatterySide * kBatterySide);
}

int windowTest() {
    const std::string xvfb = findOnPath("Xvfb");
    if (xvfb.empty()) {
        std::cout << "view_smoke: skipped, Xvfb is not installed (Debian package xvfb)\n";
        return kSkipped;
    }
    const fs::path folder =
        fs::temp_directory_path() / ("k729-view-smoke-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "script")
        << "wait 3\nshot " << (folder / "before.png").string() << "\nclick 746 320\nwait 1\nshot "
        << (folder / "after.png").string() << "\nquit\n";
    const std::string gaugehost = kBin + "/gaugehost";
    for (const char* state : {"0", "1"})
        if (run(gaugehost + " render " + kBin + "/QT_K729_BattBtn.gau --set 364=" + state +
                " --out " + (folder / ("battery-" + std::string(state) + ".png")).string()) != 0)
            return fail("gaugehost render failed");

    int status;
    {
        Xvfb server(xvfb);
        if (server.display().empty()) return fail("Xvfb did not start");
        // Under the sanitizers, the system libraries' own leaks are not the window's.
        status = run("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + server.display() +
                     " LSAN_OPTIONS=suppressions=" + K729_VIEW_TEST_SUPPRESSIONS + " " + gaugehost +
                     " view " + kPanel + " --modules " + kBin + " --frames 600 --script " +
                     (folder / "script").string());
    }
    if (status != 0) return fail("gaugehost view exited with " + std::to_string(status));

    const Picture before(folder / "before.png"), after(folder / "after.png");
    const Picture dark(folder / "battery-0.png"), lit(folder / "battery-1.png");
    if (!before.ok() || !after.ok() || !dark.ok() || !lit.ok()) return fail("a picture is missing");
    const double beforeDark = differing(before, dark), afterLit = differing(after, lit),
                 afterDark = differing(after, dark);
    std::cout << "battery before the click vs dark: " << beforeDark * 100
              << " %, after vs lit: " << afterLit * 100 << " %, after vs dark: " << afterDark * 100
              << " %\n";
    if (beforeDark > 0.02) return fail("before the click the button is not dark");
    if (afterLit > 0.02) return fail("after the click the lamp is not lit");
    if (afterDark < 0.02) return fail("the click changed nothing");
    fs::remove_all(folder);
    return 0;
}

int noDisplayTest() {
    const fs::path err = fs::temp_directory_path() / ("k729-view-err-" + std::to_string(getpid()));
    const int status =
        run("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + kBin + "/gaugehost view " +
            kPanel + " --modules " + kBin + " 2> " + err.string());
    std::ifstream in(err);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(err);
    std::cout << text;
    if (status != 2) return fail("expected exit status 2, got " + std::to_string(status));
    if (text.find("gaugehost view: no display") != 0 || text.find('\n') != text.size() - 1)
        return fail("expected one line that says there is no display");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "window") return windowTest();
    if (mode == "nodisplay") return noDisplayTest();
    return fail("usage: view_smoke window|nodisplay");
}
