// A virtual X screen of a journey's own (Xvfb on a free display), bare or
// with a standard window manager on it, the person's mouse and keyboard on
// it (XTest events), and what it shows (the captured screen, the mapped
// windows with their titles, places and processes, in their stacking order).
#pragma once

#include "driver/Picture.h"
#include "driver/Process.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct _XDisplay;

namespace outside {

struct XWindowInfo
{
    unsigned long id = 0; // the program's window (inside the manager's frame, if any)
    std::string title;
    Rect rect; // on the screen
    Rect outer; // with the manager's frame round it; the rect on a bare screen
    int pid = 0;
    bool framed = true; // asks a window manager for its frame (a title bar and borders)
};

// A hand that would not reach what it aims at (off the screen, or another
// window on top there): the step ends with this, and nothing is clicked.
class Unreachable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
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
    // Starts a standard window manager (metacity with its default settings;
    // home is its private HOME, so nothing of the user's is read) and waits
    // until it manages the screen. Before any program shows a window.
    bool StartWindowManager(const std::string& home, const std::string& logFile);
    bool UnderWindowManager() const { return m_wmStarted; }
    void Stop();
    // ":N", for the DISPLAY of the programs shown on it.
    const std::string& Display() const { return m_display; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // ---- the person's hands ----
    // Every aimed action (a click, a press, a wheel, the start of a drag)
    // first asks this why the point cannot be reached ("" when it can); a
    // point off the screen is refused before it is asked. A refused action
    // throws Unreachable with the reason.
    using ReachCheck = std::function<std::string(int x, int y)>;
    void SetReachCheck(ReachCheck check) { m_reach = std::move(check); }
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
    // The window on top at the point (its frame included); none over the bare root.
    std::optional<XWindowInfo> WindowAt(int x, int y);
    // The top-level window that has the keyboard (its client window under a
    // manager); 0 when none has it.
    std::optional<XWindowInfo> FocusedWindow();
    // The text on the clipboard as a pasting program gets it (UTF-8), asked
    // of its owner; none when nobody holds it or the owner does not answer
    // within the time.
    std::optional<std::string> ClipboardText(int timeoutMs = 5000);

private:
    bool SendKeysym(unsigned long keysym, bool press);
    void Button(int button, bool down);
    // Refuses the action at the point unless a person could reach it there.
    void Aim(const std::string& action, int x, int y);
    bool WaitManaged(int timeoutMs);
    XWindowInfo Describe(unsigned long frame);

    ChildProcess m_server;
    ChildProcess m_manager;
    bool m_wmStarted = false;
    ReachCheck m_reach;
    int m_pointerX = 0, m_pointerY = 0;
    _XDisplay* m_dpy = nullptr;
    std::string m_display;
    int m_width = 0, m_height = 0;
};

} // namespace outside
