// The window of `gaugehost view`: SDL2 with its software-capable renderer and
// Dear ImGui for the controls. The command sees only this: input translated
// into what the view acts on, the panel's picture shown at the top left, the
// controls drawn with ImGui between newFrame() and present().
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "k729/mouse.h"
#include "k729base/error.h"

namespace k729::commands {

struct WindowPoint {
    int x = 0, y = 0; // window pixels
};

// What happened since the last poll.
struct WindowInput {
    bool quit = false;                // the window closed, or Esc
    int screenshots = 0;              // the screenshot key (F12) pressed
    std::vector<WindowPoint> presses; // left button pressed, not over the controls
    bool leftHeld = false;            // the left button down now (pressed outside the controls)
    WindowPoint mouse;                // where the pointer is
    bool mouseOverControls = false;
};

enum class WindowKey { Escape, Screenshot };

class ViewWindow {
public:
    // Opens the window, or says in one line why there is none (no display).
    static ErrorOr<std::unique_ptr<ViewWindow>> open(const std::string& title, int width,
                                                     int height);
    ~ViewWindow();
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    WindowInput poll();
    // Starts the controls' frame (ImGui calls are valid until present()).
    void newFrame();
    // The panel's picture, drawn at the top left; `changed`: the parts of it
    // that changed since the last call (a picture of another size goes whole).
    void showPanel(cairo_surface_t* picture, std::span<const Box> changed);
    // Shows the frame; with a path, the whole window as drawn goes to that PNG first.
    ErrorOr<void> present(const std::string& windowShot = {});
    void resize(int width, int height);
    int width() const;
    int height() const;
    // The pointer's shape for an area's cursor code (-1: the arrow).
    void setCursor(std::int32_t code);

    // Whether the window has been on the screen: input queued before is lost.
    bool shown() const;
    // Test hooks: input queued as if the user gave it, seen by the next poll.
    void pushButton(WindowPoint at, bool down);
    void pushKey(WindowKey key);

    struct State;

private:
    explicit ViewWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace k729::commands
