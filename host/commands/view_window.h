// The window of `gaugehost view`: SDL2 with its software-capable renderer and
// Dear ImGui for the controls. The command sees only this: input translated
// into what the view acts on, the panel's picture as a texture the controls
// show (scaled and scrolled), the controls drawn with ImGui between
// newFrame() and present().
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

// Where the panel's picture lies in the window: the picture's top left (it
// may lie outside, scrolled away), its pixels per panel pixel, and the
// rectangle of it that shows.
struct PanelPlace {
    double left = 0, top = 0, scale = 1;
    double right = 0, bottom = 0; // the far corner of the whole picture, shown or not
    int shownX = 0, shownY = 0, shownW = 0, shownH = 0;
    bool covered = false; // a window of the controls (the key list, a question) lies over it there
    bool holds(int x, int y) const {
        return !covered && x >= shownX && y >= shownY && x < shownX + shownW && y < shownY + shownH;
    }
};

// The keys the view acts on itself, apart from what the controls take.
enum class WindowKey {
    Escape,
    Screenshot, // F12
    PlayPause,  // Space
    StepBack,   // Left
    StepOn,     // Right
    ZoomIn,     // + or =
    ZoomOut,    // -
    Help,       // F1
    Leave,      // Ctrl+Q
    // Only for the test hook's typing: the controls take them.
    Backspace,
    Enter,
    End,
};

// What happened since the last poll.
struct WindowInput {
    bool quit = false;                // a signal or the session's end: leave now
    bool closeAsked = false;          // the window manager asked the window to close
    bool gone = false;                // the window was destroyed by another program
    std::vector<WindowKey> keys;      // keys pressed, in order
    std::vector<WindowPoint> presses; // left button pressed on the panel
    bool leftHeld = false;            // the left button down now (pressed on the panel)
    WindowPoint mouse;                // where the pointer is
    bool mouseOnPanel = false;
};

class ViewWindow {
public:
    // Opens the window at the size asked for, made smaller to fit the
    // display's usable area (the minimum too); or says in one line why
    // there is none (no display).
    static ErrorOr<std::unique_ptr<ViewWindow>> open(const std::string& title, int width,
                                                     int height, int minWidth, int minHeight);
    ~ViewWindow();
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    // Input for one frame. A key's second press or release, and what SDL
    // queued after it, wait for the next frame: the controls see every
    // keystroke, however quick.
    WindowInput poll();
    // Starts the controls' frame (ImGui calls are valid until present()).
    // Over the panel the pointer takes the area's cursor, not the controls'.
    void newFrame(bool pointerOnPanel);
    // The panel's picture, uploaded into the texture the controls show;
    // `changed`: the parts of it that changed since the last call (a picture
    // of another size goes whole). `smoothed`: shown smaller than drawn, it
    // is filtered; else each pixel is copied as it is.
    void showPanel(cairo_surface_t* picture, std::span<const Box> changed, bool smoothed);
    // Whether there is a picture to show (none before the first).
    bool hasPanel() const;
    // Where the controls show the picture this frame: present() draws it
    // there, under the controls, and the next poll reads it.
    void placePanel(const PanelPlace& place);
    const PanelPlace& panelPlace() const;
    // The part of the window the panel is shown in. The fixed controls'
    // windows beside it are drawn without a background of their own: the
    // window is cleared to it, and only what the panel's picture leaves of
    // its part is filled with the panel's backdrop. A software renderer
    // blends a window's background pixel by pixel; a clear costs next to nothing.
    void setPanelArea(const Box& area);
    // Shows the frame; with a path, the whole window as drawn goes to that PNG first.
    ErrorOr<void> present(const std::string& windowShot = {});
    void resize(int width, int height);
    int width() const;
    int height() const;
    // The pointer's shape for an area's cursor code (-1: the arrow), set
    // after the controls' frame so that it holds while over the panel.
    void setCursor(std::int32_t code);

    // Whether the window has been on the screen: input queued before is lost.
    bool shown() const;
    // Test hooks: input queued as if the user gave it, seen by the next polls.
    void pushButton(WindowPoint at, bool down);
    // A key pressed and released at once, as a quick tap.
    void pushKey(WindowKey key);
    void pushText(const std::string& text);
    // The test hook's close of the window by the window manager.
    void pushClose();

    struct State;

private:
    explicit ViewWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace k729::commands
