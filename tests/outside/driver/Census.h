// The program's census of what it shows (its report of windows, menus and
// painted texts with their places on the screen), read back by a journey to
// find where to point. Only places are taken from it: what happened is judged
// by the screen, the program's files and the dealer.
#pragma once

#include "driver/Names.h"
#include "driver/Picture.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace outside {

// A place as the dumps and the trail write it: [x,y wxh].
std::string Box(const Rect& r);

struct CensusItem
{
    std::string text;
    std::string shortcut;
    Rect rect;
    bool enabled = true;
    bool checked = false;
    bool submenu = false;
    bool inMenuBar = false; // a title of a menu bar, not an item of an open menu
};

struct CensusWindow
{
    int id = 0;
    int parent = 0;
    std::string cls;
    int ctrl = 0;
    std::string text;
    std::string title;
    Rect rect;
    bool enabled = true;
    bool focus = false;
    bool top = false;
    unsigned long xid = 0; // a top-level's window on the X screen
    bool active = false;
    int secret = -1; // a password box: the length it holds
    bool checked = false;
    std::vector<CensusItem> items;
};

struct CensusText
{
    int window = 0;
    std::string text;
    Rect rect;
};

class Census
{
public:
    // Windows shown but not painted yet are left out, with what is in them.
    bool Parse(const std::string& json);
    int Sequence() const { return m_seq; }
    const std::vector<CensusWindow>& Windows() const { return m_windows; }
    const std::vector<CensusText>& Texts() const { return m_texts; }
    std::string Fact(const std::string& key) const;

    const CensusWindow* ById(int id) const;
    // The first shown window of the class (exact name) or null.
    const CensusWindow* Find(const std::string& cls) const;
    std::vector<const CensusWindow*> FindAll(const std::string& cls) const;
    // A child of a window (any depth) with the control id.
    const CensusWindow* Control(const CensusWindow& in, int ctrl) const;
    // The named control in that window, or in the first shown window of its name.
    const CensusWindow* Control(const CensusWindow& in, const ControlName& ctrl) const { return Control(in, ctrl.id); }
    const CensusWindow* Control(const ControlName& ctrl) const
    {
        const CensusWindow* in = Find(ctrl.window);
        return in ? Control(*in, ctrl.id) : nullptr;
    }
    // True when the window is `ancestor` or lies inside it.
    bool Within(const CensusWindow& w, const CensusWindow& ancestor) const;
    // The top-level window holding this one.
    const CensusWindow* TopOf(const CensusWindow& w) const;
    const CensusWindow* Focused() const;

    // Painted texts equal to the text, in windows of the class (any when
    // empty) or their children.
    std::vector<CensusText> TextsEqual(const std::string& text, const std::string& inClass = {}) const;
    std::optional<CensusText> Text(const std::string& text, const std::string& inClass = {}) const;
    // Painted texts containing the part.
    std::vector<CensusText> TextsContaining(const std::string& part, const std::string& inClass = {}) const;
    // A shown menu item (any open menu or menu bar) with the text.
    std::optional<CensusItem> MenuItem(const std::string& text) const;
    // Every painted text inside the rectangle, left to right, top to bottom.
    std::vector<CensusText> TextsIn(const Rect& r) const;
    // The first painted text equal to the text inside the area (top to bottom, left to right).
    std::optional<CensusText> TextIn(const Rect& r, const std::string& text) const;
    // Everything, one line each, for a failure's message.
    std::string Dump() const;
    // The shown top-level windows (the active one marked), the focus and the
    // open menus' items: what a person sees at a glance.
    std::string Summary() const;

private:
    int m_seq = 0;
    std::vector<CensusWindow> m_windows;
    std::vector<CensusText> m_texts;
    std::map<std::string, std::string> m_facts;
};

} // namespace outside
