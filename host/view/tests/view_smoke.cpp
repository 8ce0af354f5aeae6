// The real window of `gaugehost view` on an X server of its own (Xvfb): the
// battery button clicked through SDL's event queue must light its lamp in
// the panel's pixels, as `render` draws the button lit; the zoom, a resize,
// quick keystrokes in a value box, Esc while typing and the question before
// leaving, through the same queue. Without any display, or with one that
// is not there, `view` says so in one line and exits 2.
//
// view_smoke window       - exit 77 (skipped) where Xvfb is not installed
// view_smoke windowclose  - exit 77 (skipped) without Xvfb or xdotool
// view_smoke overwrite    - exit 77 (skipped) where Xvfb is not installed
// view_smoke playback     - exit 77 (skipped) where Xvfb is not installed
// view_smoke nodisplay
// view_smoke absentdisplay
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
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSkipped = 77;
const std::string kBin = K729_VIEW_TEST_BIN;
const std::string kPanel = K729_VIEW_TEST_PANEL;
const std::string kScenario = K729_VIEW_TEST_SCENARIO;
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
double differing(const Picture& panel, const Picture& gauge, int left = kBatteryX,
                 int top = kBatteryY) {
    int off = 0;
    for (int y = 0; y < kBatterySide; ++y)
        for (int x = 0; x < kBatterySide; ++x) {
            const std::uint32_t a = panel.at(left + x, top + y), b = gauge.at(x, y);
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

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The user's session, line by line: the battery clicked at zoom 1, F12 at
// zoom 2, the window made smaller with the panel fitted to it and the
// battery clicked there again, eight quick Backspaces in the station's
// identifier, Esc while typing, then closing with the edits unsaved: the
// window asks, and the answer saves them.
void writeScript(const fs::path& folder) {
    std::ofstream script(folder / "script");
    script << "wait 3\nshot " << (folder / "before.png").string() << "\nclick 746 320\nwait 1\n"
           << "shot " << (folder / "after.png").string() << "\nzoom 2\nwait 2\nkey f12\nwait 2\n"
           << "window-shot " << (folder / "zoomed.png").string() << "\n"
           << "resize 900 600\nzoom fit\nwait 5\nwindow-shot " << (folder / "resized.png").string()
           << "\nclick 746 320\nwait 2\nshot " << (folder / "fitted.png").string() << "\nkey f12\n"
           << "focus 47\nwait 2\nkey end\ntype ABCDEFGHIJ\n";
    for (int i = 0; i < 8; ++i)
        script << "key backspace\n";
    script << "key enter\nwait 30\nprint 47\n"
           << "focus 47\nwait 2\nkey end\ntype XY\nkey escape\nwait 10\nprint 47\n"
           << "close\nwait 5\nprint 61\nanswer save\nwait 5\nprint 99\nquit\n";
}

// At zoom 2 the panel is wider than its part of the window, which shows a
// scroll bar: its grab, ImGui's grey (79, 79, 79), a long run of it in a row
// (drawn with the panel's picture instead of the controls' own, it was all
// but black).
int scrollBarCheck(const fs::path& folder) {
    const Picture shot(folder / "zoomed.png");
    if (!shot.ok()) return fail("zoomed.png is missing");
    // Left of the controls' column (470 pixels wide at this window's size),
    // whose table has scroll bars of its own.
    constexpr int kControlsWidth = 470;
    const int w = cairo_image_surface_get_width(shot.surface) - kControlsWidth;
    const int h = cairo_image_surface_get_height(shot.surface);
    constexpr std::uint32_t kGrab = 0x4F4F4F;
    constexpr int kLongRun = 40;
    for (int y = 0; y < h; ++y)
        for (int x = 0, run = 0; x < w; ++x) {
            run = (shot.at(x, y) & 0xFFFFFF) == kGrab ? run + 1 : 0;
            if (run >= kLongRun) return 0;
        }
    return fail("zoomed.png shows no scroll bar's grab beside the panel");
}

int pictureChecks(const fs::path& folder) {
    const Picture before(folder / "before.png"), after(folder / "after.png");
    const Picture fitted(folder / "fitted.png");
    const Picture dark(folder / "battery-0.png"), lit(folder / "battery-1.png");
    if (!before.ok() || !after.ok() || !fitted.ok() || !dark.ok() || !lit.ok())
        return fail("a picture is missing");
    const double beforeDark = differing(before, dark), afterLit = differing(after, lit),
                 afterDark = differing(after, dark), fittedDark = differing(fitted, dark);
    std::cout << "battery before the click vs dark: " << beforeDark * 100
              << " %, after vs lit: " << afterLit * 100 << " %, after vs dark: " << afterDark * 100
              << " %, clicked again fitted vs dark: " << fittedDark * 100 << " %\n";
    if (beforeDark > 0.02) return fail("before the click the button is not dark");
    if (afterLit > 0.02) return fail("after the click the lamp is not lit");
    if (afterDark < 0.02) return fail("the click changed nothing");
    if (fittedDark > 0.02) return fail("the click on the fitted panel missed the button");
    return 0;
}

struct PictureSize {
    const char* file;
    int w, h;
};

// Each picture in the folder has its size, or the test fails saying `why`.
int sizeChecks(const fs::path& folder, std::initializer_list<PictureSize> sizes,
               const std::string& why) {
    for (const PictureSize& c : sizes) {
        const Picture p(folder / c.file);
        if (!p.ok()) return fail(std::string(c.file) + " is missing");
        const int w = cairo_image_surface_get_width(p.surface);
        const int h = cairo_image_surface_get_height(p.surface);
        if (w != c.w || h != c.h)
            return fail(std::string(c.file) + " is " + std::to_string(w) + "x" + std::to_string(h) +
                        ", expected " + std::to_string(c.w) + "x" + std::to_string(c.h) + ": " +
                        why);
    }
    return 0;
}

// A folder of its own for a test's files, empty.
fs::path freshFolder(const std::string& name) {
    const fs::path folder =
        fs::temp_directory_path() / ("k729-view-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The start of a command line that runs a program on `display` alone. Under
// the sanitizers, the system libraries' own leaks are not the window's.
std::string onDisplay(const std::string& display) {
    return "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + display +
           " LSAN_OPTIONS=suppressions=" + K729_VIEW_TEST_SUPPRESSIONS + " ";
}

// What the script printed, and the saved edits replayed by `run`.
int outputChecks(const fs::path& folder) {
    const std::string out = readFile(folder / "out.txt");
    std::cout << out;
    if (count(out, "47=text:AB\n") != 2)
        return fail("eight quick Backspaces, then Esc while typing, should leave text:AB");
    if (count(out, "61=") != 1) return fail("the window did not stay open when asked to close");
    if (count(out, "99=") != 0) return fail("answering Save did not leave the window");
    const std::string saved = readFile(folder / "view-edits-1.csv");
    if (saved.find("text:AB") == std::string::npos) return fail("the saved edits lack text:AB");
    if (run(kBin + "/gaugehost run " + kPanel + " " + (folder / "view-edits-1.csv").string() +
            " --modules " + kBin + " --out " + (folder / "replay").string() + " > /dev/null") != 0)
        return fail("gaugehost run refused the saved edits");
    return 0;
}

int windowTest() {
    const std::string xvfb = findOnPath("Xvfb");
    if (xvfb.empty()) {
        std::cout << "view_smoke: skipped, Xvfb is not installed (Debian package xvfb)\n";
        return kSkipped;
    }
    const fs::path folder = freshFolder("smoke");
    writeScript(folder);
    const std::string gaugehost = kBin + "/gaugehost";
    for (const char* state : {"0", "1"})
        if (run(gaugehost + " render " + kBin + "/QT_K729_BattBtn.gau --set 364=" + state +
                " --out " + (folder / ("battery-" + std::string(state) + ".png")).string()) != 0)
            return fail("gaugehost render failed");

    int status;
    {
        Xvfb server(xvfb);
        if (server.display().empty()) return fail("Xvfb did not start");
        // In the folder, where F12 and the buttons write.
        status = run("cd " + folder.string() + " && " + onDisplay(server.display()) + gaugehost +
                     " view " + kPanel + " --modules " + kBin + " --frames 900 --script " +
                     (folder / "script").string() + " > " + (folder / "out.txt").string());
    }
    if (status != 0) return fail("gaugehost view exited with " + std::to_string(status));
    if (int failed = pictureChecks(folder)) return failed;
    if (int failed = scrollBarCheck(folder)) return failed;
    // F12 at zoom 2 and fitted (drawn at 1), the window resized.
    if (int failed = sizeChecks(
            folder,
            {{"view-1.png", 1880, 720}, {"view-2.png", 940, 360}, {"resized.png", 900, 600}},
            "the zoom or the resize"))
        return failed;
    if (int failed = outputChecks(folder)) return failed;
    fs::remove_all(folder);
    return 0;
}

// A build or a copy writes over the module the window has loaded, in place:
// with the same bytes the gauge reloads and works on, with bytes that are
// no module it is a placeholder, and built again it is back, with the
// variables as they were. Nothing may end the window.
int overwriteTest() {
    const std::string xvfb = findOnPath("Xvfb");
    if (xvfb.empty()) {
        std::cout << "view_smoke: skipped, Xvfb is not installed (Debian package xvfb)\n";
        return kSkipped;
    }
    const fs::path folder = freshFolder("overwrite");
    const fs::path built = kBin + "/QT_K729_BattBtn.gau", loaded = folder / "QT_K729_BattBtn.gau";
    fs::copy_file(built, loaded);
    std::ofstream(folder / "garbage") << "no module";
    // The window looks for changed modules every 15 frames.
    std::ofstream(folder / "script")
        << "wait 3\noverwrite " << built.string() << " " << loaded.string()
        << "\nwait 40\nclick 20 20\nwait 2\nshot " << (folder / "reloaded.png").string()
        << "\noverwrite " << (folder / "garbage").string() << " " << loaded.string()
        << "\nwait 40\nshot " << (folder / "broken.png").string() << "\noverwrite "
        << built.string() << " " << loaded.string() << "\nwait 40\nshot "
        << (folder / "rebuilt.png").string() << "\nquit\n";
    const std::string gaugehost = kBin + "/gaugehost";
    for (const char* state : {"0", "1"})
        if (run(gaugehost + " render " + built.string() + " --set 364=" + state + " --out " +
                (folder / ("battery-" + std::string(state) + ".png")).string()) != 0)
            return fail("gaugehost render failed");
    int status;
    {
        Xvfb server(xvfb);
        if (server.display().empty()) return fail("Xvfb did not start");
        status = run(onDisplay(server.display()) + gaugehost + " view " + loaded.string() +
                     " --frames 900 --script " + (folder / "script").string() + " 2> " +
                     (folder / "err.txt").string());
    }
    const std::string err = readFile(folder / "err.txt");
    std::cout << err;
    if (status != 0) return fail("gaugehost view exited with " + std::to_string(status));
    if (count(err, "reloaded QT_K729_BattBtn") != 2)
        return fail("expected the module reloaded twice, after each good overwrite");
    if (count(err, "not a module file") != 1)
        return fail("expected one line saying the garbage is no module");
    const Picture reloaded(folder / "reloaded.png"), broken(folder / "broken.png"),
        rebuilt(folder / "rebuilt.png"), dark(folder / "battery-0.png"),
        lit(folder / "battery-1.png");
    if (!reloaded.ok() || !broken.ok() || !rebuilt.ok() || !dark.ok() || !lit.ok())
        return fail("a picture is missing");
    if (differing(reloaded, lit, 0, 0) > 0.02)
        return fail("the reloaded module did not light its lamp when clicked");
    if (differing(broken, lit, 0, 0) < 0.02 || differing(broken, dark, 0, 0) < 0.02)
        return fail("the module that is no module is not shown as a placeholder");
    if (differing(rebuilt, lit, 0, 0) > 0.02)
        return fail("the module built again is not back, lit as the variables left it");
    fs::remove_all(folder);
    return 0;
}

// The values "N=V" that the script printed, in order.
std::vector<double> printedValues(const std::string& out) {
    std::vector<double> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t equals = line.find('='); equals != std::string::npos)
            values.push_back(std::strtod(line.c_str() + equals + 1, nullptr));
    return values;
}

// The demo flight played by keys as a designer plays it: Right and Left
// step one frame as seeking there does, Space plays and pauses, + and -
// zoom (F12's picture has the zoom's size), F1 opens the list of keys and
// Esc closes it, and a value set by hand is held and saved as a scenario;
// on leaving, the frame times.
// The airspeed (61) rises through these frames, so each frame shows apart.
int playbackTest() {
    const std::string xvfb = findOnPath("Xvfb");
    if (xvfb.empty()) {
        std::cout << "view_smoke: skipped, Xvfb is not installed (Debian package xvfb)\n";
        return kSkipped;
    }
    const fs::path folder = freshFolder("playback");
    std::ofstream(folder / "script")
        << "wait 3\nseek 100\nwait 1\nprint 61\nkey right\nkey right\nwait 3\nprint 61\n"
        << "seek 102\nwait 1\nprint 61\nkey left\nwait 2\nprint 61\nseek 101\nwait 1\nprint 61\n"
        << "key space\nwait 20\nkey space\nwait 2\nprint 61\nwait 10\nprint 61\n"
        << "key plus\nwait 2\nkey f12\nwait 2\nkey minus\nwait 2\nkey f12\nwait 2\n"
        << "key f1\nwait 3\nkey escape\nwait 2\n"
        << "set 61=300\nwait 3\nprint 61\nsave\nwait 2\nquit\n";
    int status;
    {
        Xvfb server(xvfb);
        if (server.display().empty()) return fail("Xvfb did not start");
        status = run("cd " + folder.string() + " && " + onDisplay(server.display()) + kBin +
                     "/gaugehost view " + kPanel + " " + kScenario + " --modules " + kBin +
                     " --frames 900 --report-frame-time --script " + (folder / "script").string() +
                     " > " + (folder / "out.txt").string());
    }
    if (status != 0) return fail("gaugehost view exited with " + std::to_string(status));
    const std::string out = readFile(folder / "out.txt");
    std::cout << out;
    if (out.find("\nframe time over ") == std::string::npos ||
        out.find(" ms\npanel drawing: mean ") == std::string::npos)
        return fail("--report-frame-time did not report the frame and drawing times on leaving");
    const std::vector<double> v = printedValues(out);
    if (v.size() != 8) return fail("expected 8 values printed");
    if (!(v[0] < v[1])) return fail("Right did not step the scenario on");
    if (v[1] != v[2]) return fail("two steps on from frame 100 do not show frame 102");
    if (!(v[3] < v[2]) || v[3] != v[4]) return fail("Left did not step back to frame 101");
    if (!(v[5] > v[4])) return fail("Space did not play the scenario");
    if (v[6] != v[5]) return fail("Space again did not pause it");
    if (v[7] != 300) return fail("the value set by hand is not held");
    if (int failed = sizeChecks(folder, {{"view-1.png", 1880, 720}, {"view-2.png", 940, 360}},
                                "+ and - did not zoom in and out"))
        return failed;
    if (readFile(folder / "view-edits-1.csv").find("300") == std::string::npos)
        return fail("the saved edits lack the value set by hand");
    fs::remove_all(folder);
    return 0;
}

// Another program destroys the window (xdotool windowclose): the view ends
// cleanly, saying so, where Xlib's handler would end it with status 1.
int windowCloseTest() {
    const std::string xvfb = findOnPath("Xvfb"), xdotool = findOnPath("xdotool");
    if (xvfb.empty() || xdotool.empty()) {
        std::cout << "view_smoke: skipped, Xvfb or xdotool is not installed\n";
        return kSkipped;
    }
    const fs::path err =
        fs::temp_directory_path() / ("k729-view-close-" + std::to_string(getpid()));
    int status;
    {
        Xvfb server(xvfb);
        if (server.display().empty()) return fail("Xvfb did not start");
        status = run(onDisplay(server.display()) + "sh -c '" + kBin + "/gaugehost view " + kPanel +
                     " --modules " + kBin + " --frames 3000 2> " + err.string() + " & view=$!; " +
                     xdotool + " search --sync --name \"gaugehost view\" windowclose; wait $view'");
    }
    const std::string text = readFile(err);
    fs::remove(err);
    std::cout << text;
    if (status != 0) return fail("expected exit status 0, got " + std::to_string(status));
    if (text.find("closed by another program") == std::string::npos)
        return fail("expected the window's close to be told");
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

// A display number no X server answers on.
std::string absentDisplay() {
    for (int n = 900;; ++n)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return ":" + std::to_string(n);
}

// DISPLAY naming a display no server answers on: one line and status 2 at
// once, never a window on a driver that shows nothing (--frames would end it
// with status 0 and no window seen).
int absentDisplayTest() {
    const fs::path err =
        fs::temp_directory_path() / ("k729-view-absent-" + std::to_string(getpid()));
    // SDL starts (and gives up) on the display that is not there: its
    // libraries' own leaks are not the view's.
    const std::string view =
        "timeout 60 env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + absentDisplay() +
        " LSAN_OPTIONS=print_suppressions=0:suppressions=" + K729_VIEW_TEST_SUPPRESSIONS + " " +
        kBin + "/gaugehost view " + kPanel + " --modules " + kBin;
    for (const std::string& options : {std::string(" --frames 3"), std::string()}) {
        const int status = run(view + options + " 2> " + err.string());
        const std::string text = readFile(err);
        std::cout << text;
        if (status != 2) return fail("expected exit status 2, got " + std::to_string(status));
        if (text.find("gaugehost view: no display") != 0 || text.find('\n') != text.size() - 1)
            return fail("expected one line that says there is no display");
    }
    fs::remove(err);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "window") return windowTest();
    if (mode == "windowclose") return windowCloseTest();
    if (mode == "overwrite") return overwriteTest();
    if (mode == "playback") return playbackTest();
    if (mode == "nodisplay") return noDisplayTest();
    if (mode == "absentdisplay") return absentDisplayTest();
    return fail("usage: view_smoke window|windowclose|overwrite|playback|nodisplay|absentdisplay");
}
