#include "view_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <set>

#include "k729/mouse.h"
#include "k729render/render.h"

namespace k729::commands {

namespace {

// Set by the X error handler: the window was destroyed under us (a window
// manager's or a tool's XDestroyWindow). Xlib's own handler would end the
// process with status 1 in the middle of a frame.
std::atomic<bool> xWindowGone{false};

int onXError(Display*, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable) xWindowGone = true;
    return 0;
}

// The X window behind an SDL window, if it is one.
struct XWindow {
    Display* display = nullptr;
    Window window = 0;
};

// The SDL drivers that show a window to someone: X11 or Wayland, by the
// session's variables (the user's own SDL_VIDEODRIVER wins). SDL would
// otherwise try drivers that show nothing when the display named is not there.
std::optional<std::string> videoDrivers() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (set("SDL_VIDEODRIVER")) return std::string();
    std::string drivers;
    if (set("WAYLAND_DISPLAY")) drivers = "wayland";
    if (set("DISPLAY")) drivers = drivers.empty() ? "x11" : "x11," + drivers;
    if (drivers.empty()) return std::nullopt;
    return drivers;
}

// The keys the view acts on, from SDL's.
std::optional<WindowKey> keyOf(const SDL_KeyboardEvent& key) {
    switch (key.keysym.sym) {
    case SDLK_ESCAPE:
        return WindowKey::Escape;
    case SDLK_F12:
        if (key.repeat) return std::nullopt;
        return WindowKey::Screenshot;
    case SDLK_SPACE:
        return WindowKey::PlayPause;
    case SDLK_LEFT:
        return WindowKey::StepBack;
    case SDLK_RIGHT:
        return WindowKey::StepOn;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
        return WindowKey::ZoomIn;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        return WindowKey::ZoomOut;
    case SDLK_F1:
        return WindowKey::Help;
    case SDLK_q:
        if (key.keysym.mod & KMOD_CTRL) return WindowKey::Leave;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

struct KeyCode {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    Uint16 mod;
};

KeyCode codeOf(WindowKey key) {
    switch (key) {
    case WindowKey::Escape:
        return {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0};
    case WindowKey::Screenshot:
        return {SDL_SCANCODE_F12, SDLK_F12, 0};
    case WindowKey::PlayPause:
        return {SDL_SCANCODE_SPACE, SDLK_SPACE, 0};
    case WindowKey::StepBack:
        return {SDL_SCANCODE_LEFT, SDLK_LEFT, 0};
    case WindowKey::StepOn:
        return {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0};
    case WindowKey::ZoomIn:
        return {SDL_SCANCODE_EQUALS, SDLK_PLUS, 0};
    case WindowKey::ZoomOut:
        return {SDL_SCANCODE_MINUS, SDLK_MINUS, 0};
    case WindowKey::Help:
        return {SDL_SCANCODE_F1, SDLK_F1, 0};
    case WindowKey::Leave:
        return {SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL};
    case WindowKey::Backspace:
        return {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0};
    case WindowKey::Enter:
        return {SDL_SCANCODE_RETURN, SDLK_RETURN, 0};
    case WindowKey::End:
        return {SDL_SCANCODE_END, SDLK_END, 0};
    }
    return {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0};
}

// What one frame has fed ImGui so far: ImGui 1.86 reads a key's state once
// a frame, so a key's second change in a frame would be lost, and text
// typed after an editing key (Backspace) would be inserted before it acts.
struct FrameFeed {
    std::set<int> changed; // scancodes, and mouse buttons as 1000 + button
    bool editingKeyDown = false;

    bool waits(const SDL_Event& e) const {
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
            return changed.count(e.key.keysym.scancode) != 0;
        if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
            return changed.count(1000 + e.button.button) != 0;
        return e.type == SDL_TEXTINPUT && editingKeyDown;
    }
    void fed(const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            changed.insert(e.key.keysym.scancode);
            const int* map = ImGui::GetIO().KeyMap;
            if (e.type == SDL_KEYDOWN &&
                std::find(map, map + ImGuiKey_COUNT, e.key.keysym.scancode) != map + ImGuiKey_COUNT)
                editingKeyDown = true;
        }
        if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
            changed.insert(1000 + e.button.button);
    }
};

} // namespace

struct ViewWindow::State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* panel = nullptr;
    int panelWidth = 0, panelHeight = 0;
    bool imgui = false, platform = false, renderBackend = false;
    bool leftHeld = false;
    bool onScreen = false;
    std::deque<SDL_Event> pending; // SDL's events not yet fed to ImGui
    PanelPlace place;
    Box panelArea{0, 0, 0, 0};
    bool cursorOurs = false; // the cursor last set is the area's, not the controls'
    SDL_SystemCursor shown = SDL_SYSTEM_CURSOR_ARROW;
    SDL_Cursor* cursors[SDL_NUM_SYSTEM_CURSORS] = {};
    XWindow x;

    ~State() {
        if (panel) SDL_DestroyTexture(panel);
        if (renderBackend) ImGui_ImplSDLRenderer_Shutdown();
        if (platform) ImGui_ImplSDL2_Shutdown();
        if (imgui) ImGui::DestroyContext();
        for (SDL_Cursor* c : cursors)
            if (c) SDL_FreeCursor(c);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        // The video subsystem stays up until the process ends: quitting it
        // unloads the X11 libraries SDL loaded, which strands what they keep
        // in their globals (a leak to the sanitizer, of code no longer there).
    }

    // One event of SDL's, to ImGui and to what the view reads.
    void take(const SDL_Event& e, WindowInput& in);
};

ViewWindow::ViewWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}
ViewWindow::~ViewWindow() = default;

namespace {

// The window's size, no larger than the display's usable area less the
// window's frame.
void fitDisplay(SDL_Window* window) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &usable) != 0)
        return;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    int w = 0, h = 0, minW = 0, minH = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowMinimumSize(window, &minW, &minH);
    const int fitW = std::max(usable.w - left - right, 1),
              fitH = std::max(usable.h - top - bottom, 1);
    SDL_SetWindowMinimumSize(window, std::min(minW, fitW), std::min(minH, fitH));
    if (w > fitW || h > fitH) {
        SDL_SetWindowSize(window, std::min(w, fitW), std::min(h, fitH));
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

// Where the window is destroyed by another client, X's error ends no frame.
XWindow watchXWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    XSetErrorHandler(onXError);
    return {info.info.x11.display, info.info.x11.window};
}

// Whether the X window is gone, asked of the server: a software renderer
// that draws into a window destroyed under it may write into buffers its
// own threads have freed.
bool xWindowDestroyed(const XWindow& x) {
    XWindowAttributes attributes;
    if (x.display && !XGetWindowAttributes(x.display, x.window, &attributes)) xWindowGone = true;
    return xWindowGone;
}

} // namespace

ErrorOr<std::unique_ptr<ViewWindow>> ViewWindow::open(const std::string& title, int width,
                                                      int height, int minWidth, int minHeight) {
    auto s = std::make_unique<State>();
    // A window needs an X server or Wayland. Without either (and no SDL
    // driver asked for by name) SDL would fall back on drivers that show
    // nothing to anyone, or take over the console.
    const std::optional<std::string> drivers = videoDrivers();
    if (!drivers)
        return Error{"no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                     "set); run it in a desktop session or under xvfb-run"};
    if (!drivers->empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers->c_str());
    // Closing the window is a question the view may ask, not a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Error{std::string("no display to open the window on (") + SDL_GetError() +
                     "); run it under X11 or Wayland, or xvfb-run"};
    s->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 width, height, SDL_WINDOW_RESIZABLE);
    if (!s->window) return Error{std::string("cannot open the window: ") + SDL_GetError()};
    SDL_SetWindowMinimumSize(s->window, minWidth, minHeight);
    fitDisplay(s->window);
    // The accelerated renderer where there is one, else software (Xvfb has no GPU).
    s->renderer = SDL_CreateRenderer(s->window, -1, SDL_RENDERER_ACCELERATED);
    if (!s->renderer) s->renderer = SDL_CreateRenderer(s->window, -1, SDL_RENDERER_SOFTWARE);
    if (!s->renderer) return Error{std::string("cannot draw in the window: ") + SDL_GetError()};
    // Only now: an OpenGL renderer makes the window anew, another X window.
    s->x = watchXWindow(s->window);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    s->imgui = true;
    ImGui::GetIO().IniFilename = nullptr; // no imgui.ini left in the user's folder
    ImGui::StyleColorsDark();
    s->platform = ImGui_ImplSDL2_InitForSDLRenderer(s->window);
    s->renderBackend = s->platform && ImGui_ImplSDLRenderer_Init(s->renderer);
    if (!s->renderBackend) return Error{"cannot start the controls (Dear ImGui)"};
    return std::unique_ptr<ViewWindow>(new ViewWindow(std::move(s)));
}

void ViewWindow::State::take(const SDL_Event& e, WindowInput& in) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
    case SDL_QUIT: // a signal (Ctrl+C) or the session ending: no one to ask
        in.quit = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) in.closeAsked = true;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) onScreen = true;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The modifiers as they were with this key, not as they are by the
        // time a queued key is fed.
        io.KeyCtrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        io.KeyShift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        io.KeyAlt = (e.key.keysym.mod & KMOD_ALT) != 0;
        io.KeySuper = (e.key.keysym.mod & KMOD_GUI) != 0;
        if (e.type == SDL_KEYDOWN)
            if (const std::optional<WindowKey> key = keyOf(e.key)) in.keys.push_back(*key);
        break;
    case SDL_MOUSEBUTTONDOWN:
        // The controls never cover the panel's picture: a press on it is the panel's.
        if (e.button.button == SDL_BUTTON_LEFT && place.holds(e.button.x, e.button.y)) {
            in.presses.push_back({e.button.x, e.button.y});
            leftHeld = true;
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) leftHeld = false;
        break;
    default:
        break;
    }
}

WindowInput ViewWindow::poll() {
    WindowInput in;
    for (SDL_Event e; SDL_PollEvent(&e);)
        state_->pending.push_back(e);
    FrameFeed feed;
    while (!state_->pending.empty() && !feed.waits(state_->pending.front())) {
        const SDL_Event e = state_->pending.front();
        state_->pending.pop_front();
        state_->take(e, in);
        feed.fed(e);
    }
    in.gone = xWindowGone;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    in.mouse = in.presses.empty() ? WindowPoint{x, y} : in.presses.back();
    in.leftHeld = state_->leftHeld;
    in.mouseOnPanel = state_->place.holds(in.mouse.x, in.mouse.y);
    return in;
}

void ViewWindow::newFrame(bool pointerOnPanel) {
    // ImGui's backend sets the pointer's shape each frame; over the panel
    // the area's shape is set after it, and must not be undone.
    ImGuiIO& io = ImGui::GetIO();
    if (pointerOnPanel)
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    else
        io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
    if (!pointerOnPanel) state_->cursorOurs = false;
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void ViewWindow::showPanel(cairo_surface_t* picture, std::span<const Box> changed, bool smoothed) {
    cairo_surface_flush(picture);
    const int w = cairo_image_surface_get_width(picture);
    const int h = cairo_image_surface_get_height(picture);
    const Box whole{0, 0, w, h};
    if (!state_->panel || w != state_->panelWidth || h != state_->panelHeight) {
        if (state_->panel) SDL_DestroyTexture(state_->panel);
        // Cairo's ARGB32 is a native-endian 32-bit word, as SDL's ARGB8888.
        state_->panel = SDL_CreateTexture(state_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, w, h);
        // It is opaque: copied, not blended over what lies under it.
        if (state_->panel) SDL_SetTextureBlendMode(state_->panel, SDL_BLENDMODE_NONE);
        state_->panelWidth = w;
        state_->panelHeight = h;
        changed = {&whole, 1};
    }
    if (!state_->panel) return;
    // Filtering costs a software renderer dearly, and shows nothing at one
    // window pixel a picture pixel.
    SDL_SetTextureScaleMode(state_->panel, smoothed ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (const Box& b : changed) {
        const SDL_Rect rect{b.x, b.y, b.w, b.h};
        SDL_UpdateTexture(state_->panel, &rect,
                          data + static_cast<std::ptrdiff_t>(b.y) * stride + 4 * b.x, stride);
    }
}

bool ViewWindow::hasPanel() const {
    return state_->panel != nullptr;
}

void ViewWindow::placePanel(const PanelPlace& place) {
    state_->place = place;
}

const PanelPlace& ViewWindow::panelPlace() const {
    return state_->place;
}

ErrorOr<void> ViewWindow::present(const std::string& windowShot) {
    ImGui::Render();
    if (xWindowDestroyed(state_->x)) return {}; // nothing to draw on: the next poll says so
    // The controls' background as their windows would blend it over the backdrop.
    constexpr SDL_Color kBackdrop{24, 26, 28, 255};
    const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    auto over = [&](float c, Uint8 under) {
        const float mixed = c * bg.w + under / 255.0f * (1 - bg.w);
        return static_cast<Uint8>(std::lround(std::clamp(mixed, 0.0f, 1.0f) * 255));
    };
    SDL_SetRenderDrawColor(state_->renderer, over(bg.x, kBackdrop.r), over(bg.y, kBackdrop.g),
                           over(bg.z, kBackdrop.b), 255);
    SDL_RenderClear(state_->renderer);
    // The panel's part less its picture: a strip right of it and one below.
    const Box& area = state_->panelArea;
    const PanelPlace& p = state_->place;
    const int pictureRight = p.shownW > 0 ? p.shownX + p.shownW : area.x;
    const int pictureBottom = p.shownH > 0 ? p.shownY + p.shownH : area.y;
    const SDL_Rect strips[] = {
        {pictureRight, area.y, area.x + area.w - pictureRight, area.h},
        {area.x, pictureBottom, pictureRight - area.x, area.y + area.h - pictureBottom}};
    SDL_SetRenderDrawColor(state_->renderer, kBackdrop.r, kBackdrop.g, kBackdrop.b, kBackdrop.a);
    for (const SDL_Rect& strip : strips)
        if (strip.w > 0 && strip.h > 0) SDL_RenderFillRect(state_->renderer, &strip);
    // The controls' borders along the panel's part, as their windows draw them.
    const ImVec4 border = ImGui::GetStyle().Colors[ImGuiCol_Border];
    auto blend = [&](float c, float under) {
        return static_cast<Uint8>(
            std::lround(std::clamp(c * border.w + under * (1 - border.w), 0.0f, 1.0f) * 255));
    };
    SDL_SetRenderDrawColor(state_->renderer, blend(border.x, bg.x), blend(border.y, bg.y),
                           blend(border.z, bg.z), 255);
    const int right = area.x + area.w, bottom = area.y + area.h;
    SDL_RenderDrawLine(state_->renderer, right, 0, right, height() - 1);
    SDL_RenderDrawLine(state_->renderer, area.x, bottom, right, bottom);
    // The panel's picture where the controls left room for it, cut to what
    // of it shows, then the controls over it.
    if (state_->panel && p.shownW > 0 && p.shownH > 0 && p.right > p.left && p.bottom > p.top) {
        // The shown part's corners in the window and in the picture (0 to 1).
        const float x0 = static_cast<float>(p.shownX), y0 = static_cast<float>(p.shownY);
        const float x1 = x0 + static_cast<float>(p.shownW), y1 = y0 + static_cast<float>(p.shownH);
        auto u = [&](float x) { return static_cast<float>((x - p.left) / (p.right - p.left)); };
        auto v = [&](float y) { return static_cast<float>((y - p.top) / (p.bottom - p.top)); };
        const SDL_Color white{255, 255, 255, 255};
        const SDL_Vertex corners[4] = {{{x0, y0}, white, {u(x0), v(y0)}},
                                       {{x1, y0}, white, {u(x1), v(y0)}},
                                       {{x1, y1}, white, {u(x1), v(y1)}},
                                       {{x0, y1}, white, {u(x0), v(y1)}}};
        const int triangles[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(state_->renderer, state_->panel, corners, 4, triangles, 6);
    }
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    ErrorOr<void> shot;
    if (!windowShot.empty()) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(state_->renderer, &w, &h);
        render::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        const int stride = cairo_image_surface_get_stride(surface.get());
        unsigned char* data = cairo_image_surface_get_data(surface.get());
        if (!data || SDL_RenderReadPixels(state_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, data,
                                          stride) != 0) {
            shot = Error{std::string("cannot read the window: ") + SDL_GetError()};
        } else {
            // The window is opaque whatever its alpha reads.
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col)
                    data[static_cast<std::size_t>(row) * stride + col * 4 + 3] = 0xFF;
            cairo_surface_mark_dirty(surface.get());
            shot = render::writePng(surface.get(), windowShot);
        }
    }
    SDL_RenderPresent(state_->renderer);
    return shot;
}

void ViewWindow::setPanelArea(const Box& area) {
    state_->panelArea = area;
}

void ViewWindow::resize(int width, int height) {
    SDL_SetWindowSize(state_->window, width, height);
}

bool ViewWindow::shown() const {
    return state_->onScreen;
}

int ViewWindow::width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(state_->window, &w, &h);
    return w;
}

int ViewWindow::height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(state_->window, &w, &h);
    return h;
}

void ViewWindow::setCursor(std::int32_t code) {
    SDL_SystemCursor want = SDL_SYSTEM_CURSOR_ARROW;
    if (code == kCursorPush)
        want = SDL_SYSTEM_CURSOR_HAND;
    else if (code == kCursorStepUp || code == kCursorStepDown)
        want = SDL_SYSTEM_CURSOR_SIZEWE;
    else if (code > 0)
        want = SDL_SYSTEM_CURSOR_CROSSHAIR;
    // The controls may have set another since: set again unless it is ours.
    if (state_->cursorOurs && want == state_->shown) return;
    SDL_Cursor*& cursor = state_->cursors[want];
    if (!cursor) cursor = SDL_CreateSystemCursor(want);
    if (cursor) SDL_SetCursor(cursor);
    state_->shown = want;
    state_->cursorOurs = true;
}

void ViewWindow::pushButton(WindowPoint at, bool down) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(state_->window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = at.x;
    e.button.y = at.y;
    SDL_PushEvent(&e);
}

void ViewWindow::pushKey(WindowKey key) {
    const KeyCode code = codeOf(key);
    for (bool down : {true, false}) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(state_->window);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = code.sym;
        e.key.keysym.scancode = code.scancode;
        e.key.keysym.mod = code.mod;
        SDL_PushEvent(&e);
    }
}

void ViewWindow::pushText(const std::string& text) {
    // One event a character, as typing gives them.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        while (at + length < text.size() && (text[at + length] & 0xC0) == 0x80)
            ++length;
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(state_->window);
        std::memcpy(e.text.text, text.data() + at, std::min(length, sizeof e.text.text - 1));
        SDL_PushEvent(&e);
        at += length;
    }
}

void ViewWindow::pushClose() {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(state_->window);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
}

} // namespace k729::commands
