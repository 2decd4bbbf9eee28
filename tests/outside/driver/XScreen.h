// A virtual X screen of a journey's own (Xvfb on a free display), the person's
// mouse and keyboard on it (XTest events), and what it shows (the captured
// screen, the mapped windows with their titles, places and processes).
#pragma once

#include "driver/Picture.h"
#include "driver/Process.h"

#include <string>
#include <vector>

struct _XDisplay;

namespace outside {

struct XWindowInfo
{
    unsigned long id = 0;
    std::string title;
    Rect rect; // on the screen
    int pid = 0;
};

class XScreen
{
public:
    XScreen() = default;
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    // Starts the server (logs into logFile) and connects; false when either fails.
    bool Start(const std::string& logFile, int width = 1920, int height = 1080);
    void Stop();
    // ":N", for the DISPLAY of the programs shown on it.
    const std::string& Display() const { return m_display; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // ---- the person's hands ----
    void MoveTo(int x, int y);
    void Press(int button = 1);
    void Release(int button = 1);
    void Click(int x, int y, int button = 1);
    void DoubleClick(int x, int y);
    // Presses at the start, moves in steps and releases at the end.
    void Drag(int x0, int y0, int x1, int y1, int steps = 12);
    // Notches of the wheel at the place: positive away from the person (up).
    void Wheel(int x, int y, int notches);
    // A key chord such as "Return", "ctrl+a", "shift+F10", "alt+Down", "Menu", "Prior".
    bool Key(const std::string& chord);
    // Types the text (ASCII) key by key.
    bool Type(const std::string& text);
    // Waits until the server has taken every event sent so far.
    void Sync();

    // ---- what the screen shows ----
    Picture Capture();
    // The part of the screen inside the rectangle (clipped to the screen),
    // its top left corner at 0, 0 of the picture.
    Picture Capture(const Rect& part);
    // The mapped top-level windows, bottom to top.
    std::vector<XWindowInfo> Windows();

private:
    bool SendKeysym(unsigned long keysym, bool press);

    ChildProcess m_server;
    _XDisplay* m_dpy = nullptr;
    std::string m_display;
    int m_width = 0, m_height = 0;
};

} // namespace outside
