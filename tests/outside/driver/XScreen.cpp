#include "driver/XScreen.h"

#include "driver/Process.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <cctype>
#include <chrono>
#include <poll.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace outside {

namespace {

// A point as the trail writes it.
std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// A window can go between listing it and asking about it: that is no error of the journey's.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// A window's property as X hands it over (freed with the holder); no data
// when the window has none of that type.
struct tagProperty
{
    std::unique_ptr<unsigned char, int (*)(void*)> data{nullptr, XFree};
    Atom type = None;
    unsigned long items = 0;
};

tagProperty ReadProperty(Display* dpy, Window w, Atom name, long length, Atom type)
{
    tagProperty out;
    int format = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, name, 0, length, False, type, &out.type, &format, &out.items, &after, &data) !=
        Success)
        return tagProperty{};
    out.data.reset(data);
    if (!data) out.items = 0;
    return out;
}

// The property's first 32-bit item (X hands them over as longs).
unsigned long FirstItem(const tagProperty& p) { return *reinterpret_cast<const unsigned long*>(p.data.get()); }

// The window that a manager's frame holds: the one with WM_STATE, which the
// manager sets on each window it manages (the window itself on a bare screen,
// or when the manager leaves it alone, as menus and tips).
Window ClientOf(Display* dpy, Window w, Atom wmState, int depth = 0)
{
    if (ReadProperty(dpy, w, wmState, 0, AnyPropertyType).type != None) return w;
    if (depth > 3) return None;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (XQueryTree(dpy, w, &root, &parent, &children, &count))
        for (unsigned i = count; i-- > 0 && found == None;) found = ClientOf(dpy, children[i], wmState, depth + 1);
    if (children) XFree(children);
    return found;
}

// The window the manager names as its own on the root: set once it has
// taken the screen over (and names itself in turn).
Window ManagerCheck(Display* dpy)
{
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Window named[2] = {None, None};
    Window at = DefaultRootWindow(dpy);
    for (Window& out : named) {
        const tagProperty p = ReadProperty(dpy, at, check, 1, XA_WINDOW);
        if (p.items == 1) out = static_cast<Window>(FirstItem(p));
        if (out == None) return None;
        at = out;
    }
    return named[0] == named[1] ? named[0] : None;
}

} // namespace

XScreen::~XScreen() { Stop(); }

bool XScreen::Start(const std::string& logFile, int width, int height)
{
    m_width = width;
    m_height = height;
    // The server picks a free display and writes its number when it is ready.
    int ready[2];
    if (::pipe(ready) != 0) return false;
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const bool started =
        m_server.Start("/usr/bin/Xvfb",
                       {"-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp", "-noreset", "+extension", "XTEST"},
                       {}, logFile, logFile, ready[1]);
    ::close(ready[1]);
    std::string number;
    if (started) {
        pollfd p{ready[0], POLLIN, 0};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            if (::poll(&p, 1, 200) > 0) {
                char buf[32];
                const ssize_t n = ::read(ready[0], buf, sizeof(buf));
                if (n <= 0) break;
                number.append(buf, size_t(n));
                if (number.find('\n') != std::string::npos) break;
            } else if (!m_server.Running()) {
                break;
            }
        }
    }
    ::close(ready[0]);
    while (!number.empty() && !std::isdigit(static_cast<unsigned char>(number.back()))) number.pop_back();
    if (number.empty()) return false;
    m_display = ":" + number;
    m_dpy = XOpenDisplay(m_display.c_str());
    if (!m_dpy) return false;
    XSetErrorHandler(&IgnoreXErrors);
    int ev, err, major, minor;
    return XTestQueryExtension(m_dpy, &ev, &err, &major, &minor);
}

bool XScreen::StartWindowManager(const std::string& home, const std::string& logFile)
{
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    // Metacity as Debian ships it, with its settings' defaults: a home of
    // its own and settings kept in memory, so nothing of the user's running
    // the journeys is read. (Under openbox, Qt missed the focus coming to a
    // window now and then on a loaded machine, and the program took no keys.)
    const std::vector<std::string> env{"DISPLAY=" + m_display,
                                       "HOME=" + home,
                                       "XDG_CONFIG_HOME=" + home + "/config",
                                       "XDG_DATA_HOME=" + home + "/data",
                                       "XDG_CACHE_HOME=" + home + "/cache",
                                       "XDG_RUNTIME_DIR=" + home,
                                       "GSETTINGS_BACKEND=memory",
                                       "-DBUS_SESSION_BUS_ADDRESS",
                                       "-SESSION_MANAGER"};
    // RAVN5_JOURNEY_WM=openbox runs the same steps under openbox, by hand.
    const char* chosen = std::getenv("RAVN5_JOURNEY_WM");
    const bool openbox = chosen && std::string(chosen) == "openbox";
    if (!(openbox ? m_manager.Start("/usr/bin/openbox", {"--sm-disable"}, env, logFile, logFile)
                  : m_manager.Start("/usr/bin/metacity", {"--sm-disable", "--no-composite"}, env, logFile, logFile)))
        return false;
    m_wmStarted = WaitManaged(kWaitMs);
    return m_wmStarted;
}

bool XScreen::WaitManaged(int timeoutMs)
{
    // A connection of its own, so that the root's events do not pile up on
    // the hands' connection.
    ::Display* dpy = XOpenDisplay(m_display.c_str());
    if (!dpy) return false;
    XSelectInput(dpy, DefaultRootWindow(dpy), PropertyChangeMask);
    XSync(dpy, False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool managed = false;
    while (!(managed = ManagerCheck(dpy) != None) && m_manager.Running() && std::chrono::steady_clock::now() < end) {
        // The property comes as an event on the root; the manager's end is
        // looked at between them.
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        if (XPending(dpy) == 0) ::poll(&p, 1, 200);
        while (XPending(dpy) > 0) {
            XEvent e;
            XNextEvent(dpy, &e);
        }
    }
    XCloseDisplay(dpy);
    return managed;
}

void XScreen::Stop()
{
    if (m_dpy) XCloseDisplay(m_dpy);
    m_dpy = nullptr;
    m_manager.Stop(10000);
    m_wmStarted = false;
    m_server.Stop(10000);
}

void XScreen::Aim(const std::string& action, int x, int y)
{
    std::string why;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        why = "off the " + std::to_string(m_width) + "x" + std::to_string(m_height) + " screen";
    else if (m_reach)
        why = m_reach(x, y);
    if (why.empty()) return;
    const std::string refused = "the " + action + " at " + At(x, y) + " was not made: " + why;
    Trail(refused);
    throw Unreachable(refused);
}

void XScreen::Sync()
{
    if (m_dpy) XSync(m_dpy, False);
}

void XScreen::MoveTo(int x, int y)
{
    // The pointer stops at the screen's edge: a move beyond it would hover elsewhere.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        const std::string refused = "the move to " + At(x, y) + " was not made: off the " + std::to_string(m_width) +
            "x" + std::to_string(m_height) + " screen";
        Trail(refused);
        throw Unreachable(refused);
    }
    m_pointerX = x;
    m_pointerY = y;
    XTestFakeMotionEvent(m_dpy, 0, x, y, CurrentTime);
    Sync();
}

void XScreen::Button(int button, bool down)
{
    XTestFakeButtonEvent(m_dpy, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    Sync();
}

void XScreen::Press(int button)
{
    Aim("press", m_pointerX, m_pointerY);
    Button(button, true);
}

void XScreen::Release(int button) { Button(button, false); }

void XScreen::Click(int x, int y, int button)
{
    Trail("click " + At(x, y) + (button == 1 ? "" : " button " + std::to_string(button)));
    Aim("click", x, y);
    MoveTo(x, y);
    Button(button, true);
    Button(button, false);
}

void XScreen::DoubleClick(int x, int y)
{
    Trail("double-click " + At(x, y));
    Aim("double-click", x, y);
    MoveTo(x, y);
    for (int i = 0; i < 2; ++i) {
        Button(1, true);
        Button(1, false);
    }
}

void XScreen::Drag(int x0, int y0, int x1, int y1, int steps)
{
    Trail("drag " + At(x0, y0) + " to " + At(x1, y1));
    Aim("drag", x0, y0);
    // The hand carries what it took over whatever lies on the way; it only
    // has to stay on the screen.
    if (x1 < 0 || y1 < 0 || x1 >= m_width || y1 >= m_height) {
        const std::string refused = "the drag to " + At(x1, y1) + " was not made: off the screen";
        Trail(refused);
        throw Unreachable(refused);
    }
    MoveTo(x0, y0);
    Button(1, true);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        MoveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        // Each step reaches the program as its own move, as a hand's would.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    Button(1, false);
}

void XScreen::Wheel(int x, int y, int notches)
{
    Trail("wheel " + std::to_string(notches) + " at " + At(x, y));
    Aim("wheel", x, y);
    MoveTo(x, y);
    const int button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i) {
        Button(button, true);
        Button(button, false);
    }
}

bool XScreen::SendKeysym(unsigned long keysym, bool press)
{
    KeyCode code = XKeysymToKeycode(m_dpy, keysym);
    if (code == 0) {
        // Not on the keyboard: put it on a key that has nothing, as long as needed.
        int minCode, maxCode, per;
        XDisplayKeycodes(m_dpy, &minCode, &maxCode);
        KeySym* map = XGetKeyboardMapping(m_dpy, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &per);
        for (int c = maxCode; c >= minCode && code == 0; --c) {
            bool empty = true;
            for (int i = 0; i < per; ++i) empty = empty && map[(c - minCode) * per + i] == NoSymbol;
            if (empty) {
                KeySym syms[2] = {keysym, keysym};
                XChangeKeyboardMapping(m_dpy, c, 2, syms, 1);
                XSync(m_dpy, False);
                code = static_cast<KeyCode>(c);
            }
        }
        XFree(map);
        if (code == 0) return false;
    }
    const bool shifted =
        XkbKeycodeToKeysym(m_dpy, code, 0, 0) != keysym && XkbKeycodeToKeysym(m_dpy, code, 0, 1) == keysym;
    const KeyCode shift = XKeysymToKeycode(m_dpy, XK_Shift_L);
    if (press && shifted) XTestFakeKeyEvent(m_dpy, shift, True, CurrentTime);
    XTestFakeKeyEvent(m_dpy, code, press ? True : False, CurrentTime);
    if (!press && shifted) XTestFakeKeyEvent(m_dpy, shift, False, CurrentTime);
    Sync();
    return true;
}

bool XScreen::Key(const std::string& chord)
{
    Trail("key " + chord);
    std::vector<unsigned long> syms;
    std::stringstream ss(chord);
    std::string part;
    while (std::getline(ss, part, '+')) {
        std::string lower = part;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        unsigned long sym = NoSymbol;
        if (lower == "ctrl" || lower == "control")
            sym = XK_Control_L;
        else if (lower == "shift")
            sym = XK_Shift_L;
        else if (lower == "alt")
            sym = XK_Alt_L;
        else if (lower == "enter" || lower == "return")
            sym = XK_Return;
        else if (lower == "esc" || lower == "escape")
            sym = XK_Escape;
        else if (lower == "pgup" || lower == "pageup")
            sym = XK_Prior;
        else if (lower == "pgdn" || lower == "pagedown")
            sym = XK_Next;
        else if (lower == "menu")
            sym = XK_Menu;
        else
            sym = XStringToKeysym(part.c_str());
        if (sym == NoSymbol && part.size() == 1) sym = static_cast<unsigned char>(part[0]);
        if (sym == NoSymbol) return false;
        syms.push_back(sym);
    }
    if (syms.empty()) return false;
    // Modifiers go down by their own keycode, never shifted.
    for (size_t i = 0; i + 1 < syms.size(); ++i)
        XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, syms[i]), True, CurrentTime);
    bool ok = SendKeysym(syms.back(), true) && SendKeysym(syms.back(), false);
    for (size_t i = syms.size() - 1; i-- > 0;)
        XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, syms[i]), False, CurrentTime);
    Sync();
    return ok;
}

bool XScreen::Type(const std::string& text)
{
    // How many keys, not which: a password is typed too.
    Trail("type " + std::to_string(text.size()) + " keys");
    for (unsigned char c : text) {
        const unsigned long sym = c == '\n' ? XK_Return : (c == '\t' ? XK_Tab : c);
        if (!SendKeysym(sym, true) || !SendKeysym(sym, false)) return false;
    }
    return true;
}

Picture XScreen::Capture() { return Capture(Rect{0, 0, m_width, m_height}); }

Picture XScreen::Capture(const Rect& part)
{
    const int x0 = std::max(part.x, 0), y0 = std::max(part.y, 0);
    const int w = std::min(part.Right(), m_width) - x0, h = std::min(part.Bottom(), m_height) - y0;
    if (!m_dpy || w <= 0 || h <= 0) return {};
    Window root = DefaultRootWindow(m_dpy);
    XImage* img =
        XGetImage(m_dpy, root, x0, y0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!img) return {};
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.Set(x, y, static_cast<Rgb>(XGetPixel(img, x, y) & 0xFFFFFF));
    XDestroyImage(img);
    return p;
}

XWindowInfo XScreen::Describe(unsigned long frame)
{
    XWindowInfo info;
    XWindowAttributes attr;
    if (!XGetWindowAttributes(m_dpy, frame, &attr)) return info;
    info.outer = {attr.x, attr.y, attr.width + 2 * attr.border_width, attr.height + 2 * attr.border_width};
    const Atom wmState = XInternAtom(m_dpy, "WM_STATE", False);
    Window client = ClientOf(m_dpy, frame, wmState);
    if (client == None) client = frame;
    info.id = client;
    info.rect = info.outer;
    XWindowAttributes inner;
    Window child;
    int x = 0, y = 0;
    if (client != frame && XGetWindowAttributes(m_dpy, client, &inner) &&
        XTranslateCoordinates(m_dpy, client, DefaultRootWindow(m_dpy), 0, 0, &x, &y, &child))
        info.rect = {x, y, inner.width, inner.height};
    const Atom netName = XInternAtom(m_dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_dpy, "UTF8_STRING", False);
    const Atom netPid = XInternAtom(m_dpy, "_NET_WM_PID", False);
    if (const tagProperty name = ReadProperty(m_dpy, client, netName, 1024, utf8); name.items)
        info.title.assign(reinterpret_cast<const char*>(name.data.get()), name.items);
    if (const tagProperty pid = ReadProperty(m_dpy, client, netPid, 1, XA_CARDINAL); pid.items == 1)
        info.pid = static_cast<int>(FirstItem(pid));
    // The Motif hints (flags, functions, decorations, ...) are how a window
    // asks a manager for no frame: decorations flagged (2) and none given.
    const Atom motif = XInternAtom(m_dpy, "_MOTIF_WM_HINTS", False);
    if (const tagProperty hints = ReadProperty(m_dpy, client, motif, 5, AnyPropertyType); hints.items >= 3) {
        const auto* h = reinterpret_cast<const unsigned long*>(hints.data.get());
        if ((h[0] & 2) && h[2] == 0) info.framed = false;
    }
    return info;
}

std::vector<XWindowInfo> XScreen::Windows()
{
    std::vector<XWindowInfo> out;
    if (!m_dpy) return out;
    Window root = DefaultRootWindow(m_dpy), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_dpy, root, &root, &parent, &children, &count)) return out;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attr;
        // Only what is drawn: the manager's invisible input strips along the
        // screen's edges are no windows of a person's.
        if (!XGetWindowAttributes(m_dpy, children[i], &attr) || attr.map_state != IsViewable ||
            attr.c_class == InputOnly)
            continue;
        const XWindowInfo info = Describe(children[i]);
        if (info.id) out.push_back(info);
    }
    if (children) XFree(children);
    return out;
}

std::optional<XWindowInfo> XScreen::FocusedWindow()
{
    if (!m_dpy) return std::nullopt;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_dpy, &focus, &revert);
    if (focus == None || focus == PointerRoot) return std::nullopt;
    // Up to the root's child: the manager's frame, or the window itself.
    const Window rootWindow = DefaultRootWindow(m_dpy);
    for (Window at = focus;;) {
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_dpy, at, &root, &parent, &children, &count)) return std::nullopt;
        if (children) XFree(children);
        if (parent == rootWindow || parent == None) return Describe(at);
        at = parent;
    }
}

std::optional<std::string> XScreen::ClipboardText(int timeoutMs)
{
    // A connection of its own, so that the owner's answer is not mixed with
    // the events of the person's hands.
    std::unique_ptr<::Display, int (*)(::Display*)> dpy(XOpenDisplay(m_display.c_str()), XCloseDisplay);
    if (!dpy) return std::nullopt;
    ::Display* d = dpy.get();
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom into = XInternAtom(d, "RAVN5_JOURNEY_PASTE", False);
    if (XGetSelectionOwner(d, clipboard) == None) return std::nullopt;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(d, clipboard, utf8, into, w, CurrentTime);
    XFlush(d);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type != SelectionNotify || ev.xselection.requestor != w) continue;
            if (ev.xselection.property == None) return std::nullopt; // the owner refused
            tagProperty got = ReadProperty(d, w, into, 1 << 20, AnyPropertyType);
            if (!got.data) return std::string();
            return std::string(reinterpret_cast<const char*>(got.data.get()), got.items);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

std::optional<XWindowInfo> XScreen::WindowAt(int x, int y)
{
    const std::vector<XWindowInfo> all = Windows();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->outer.Contains(x, y)) return *it;
    return std::nullopt;
}

} // namespace outside
