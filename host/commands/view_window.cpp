#include "view_window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <cstdlib>
#include <cstring>

#include "k729/mouse.h"
#include "k729render/render.h"

namespace k729::commands {

struct ViewWindow::State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* panel = nullptr;
    int panelWidth = 0, panelHeight = 0;
    bool imgui = false, platform = false, renderBackend = false;
    bool leftHeld = false;
    bool onScreen = false;
    SDL_SystemCursor shown = SDL_SYSTEM_CURSOR_ARROW;
    SDL_Cursor* cursors[SDL_NUM_SYSTEM_CURSORS] = {};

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
};

ViewWindow::ViewWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}
ViewWindow::~ViewWindow() = default;

ErrorOr<std::unique_ptr<ViewWindow>> ViewWindow::open(const std::string& title, int width,
                                                      int height) {
    auto s = std::make_unique<State>();
    // A window needs an X server or Wayland. Without either (and no SDL
    // driver asked for by name) SDL would fall back on drivers that show
    // nothing to anyone, or take over the console.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return Error{"no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                     "set); run it in a desktop session or under xvfb-run"};
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Error{std::string("no display to open the window on (") + SDL_GetError() +
                     "); run it under X11 or Wayland, or xvfb-run"};
    s->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 width, height, 0);
    if (!s->window) return Error{std::string("cannot open the window: ") + SDL_GetError()};
    // The accelerated renderer where there is one, else software (Xvfb has no GPU).
    s->renderer = SDL_CreateRenderer(s->window, -1, SDL_RENDERER_ACCELERATED);
    if (!s->renderer) s->renderer = SDL_CreateRenderer(s->window, -1, SDL_RENDERER_SOFTWARE);
    if (!s->renderer) return Error{std::string("cannot draw in the window: ") + SDL_GetError()};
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

WindowInput ViewWindow::poll() {
    WindowInput in;
    SDL_Event e;
    auto onPanel = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < state_->panelWidth && y < state_->panelHeight;
    };
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
        case SDL_QUIT:
            in.quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) in.quit = true;
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) state_->onScreen = true;
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_ESCAPE) in.quit = true;
            if (e.key.keysym.sym == SDLK_F12 && !e.key.repeat) ++in.screenshots;
            break;
        case SDL_MOUSEBUTTONDOWN:
            // The controls never cover the panel: a press on it is the panel's.
            if (e.button.button == SDL_BUTTON_LEFT && onPanel(e.button.x, e.button.y)) {
                in.presses.push_back({e.button.x, e.button.y});
                state_->leftHeld = true;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) state_->leftHeld = false;
            break;
        case SDL_MOUSEMOTION:
            in.mouse = {e.motion.x, e.motion.y};
            break;
        default:
            break;
        }
    }
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    if (in.presses.empty())
        in.mouse = {x, y};
    else
        in.mouse = in.presses.back();
    in.leftHeld = state_->leftHeld;
    in.mouseOverControls = !onPanel(in.mouse.x, in.mouse.y);
    return in;
}

void ViewWindow::newFrame() {
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void ViewWindow::showPanel(cairo_surface_t* picture, std::span<const Box> changed) {
    cairo_surface_flush(picture);
    const int w = cairo_image_surface_get_width(picture);
    const int h = cairo_image_surface_get_height(picture);
    const Box whole{0, 0, w, h};
    if (!state_->panel || w != state_->panelWidth || h != state_->panelHeight) {
        if (state_->panel) SDL_DestroyTexture(state_->panel);
        // Cairo's ARGB32 is a native-endian 32-bit word, as SDL's ARGB8888.
        state_->panel = SDL_CreateTexture(state_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, w, h);
        // The picture is opaque: copied, not blended over what lies under it.
        if (state_->panel) SDL_SetTextureBlendMode(state_->panel, SDL_BLENDMODE_NONE);
        state_->panelWidth = w;
        state_->panelHeight = h;
        changed = {&whole, 1};
    }
    if (!state_->panel) return;
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (const Box& b : changed) {
        const SDL_Rect rect{b.x, b.y, b.w, b.h};
        SDL_UpdateTexture(state_->panel, &rect,
                          data + static_cast<std::ptrdiff_t>(b.y) * stride + 4 * b.x, stride);
    }
}

ErrorOr<void> ViewWindow::present(const std::string& windowShot) {
    ImGui::Render();
    SDL_SetRenderDrawColor(state_->renderer, 24, 26, 28, 255);
    SDL_RenderClear(state_->renderer);
    if (state_->panel) {
        const SDL_Rect to{0, 0, state_->panelWidth, state_->panelHeight};
        SDL_RenderCopy(state_->renderer, state_->panel, nullptr, &to);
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
    if (want == state_->shown) return;
    SDL_Cursor*& cursor = state_->cursors[want];
    if (!cursor) cursor = SDL_CreateSystemCursor(want);
    if (cursor) SDL_SetCursor(cursor);
    state_->shown = want;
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
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(state_->window);
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key == WindowKey::Escape ? SDLK_ESCAPE : SDLK_F12;
    e.key.keysym.scancode = key == WindowKey::Escape ? SDL_SCANCODE_ESCAPE : SDL_SCANCODE_F12;
    SDL_PushEvent(&e);
}

} // namespace k729::commands
