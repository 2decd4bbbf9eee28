/*
 * Turns the program's JSON report of windows, menu items and painted texts into flat lists and
 * answers lookups over them. Parse refills the lists; the lookups are const and scan them in
 * census order, so among several matches the one reported first is usually taken. Nesting is known
 * only by parent ids, climbed through ById until an id is 0 or not listed. Window pointers handed
 * out point into m_windows, so they hold only until the next Parse and while the census itself
 * lives.
 */
#include "driver/Census.h"

#include <json/json.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

namespace outside {

namespace {

// Anything but an array of exactly four numbers gives a default Rect, so a window reported without
// a place is still listed. The four are taken in the order Rect declares its members.
Rect RectOf(const Json::Value& v)
{
    if (!v.isArray() || v.size() != 4) return {};
    return {v[0].asInt(), v[1].asInt(), v[2].asInt(), v[3].asInt()};
}

} // namespace

// A rectangle at 10,20 that is 300 wide and 40 high is written "[10,20 300x40]".
std::string Box(const Rect& r)
{
    return "[" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
        std::to_string(r.h) + "]";
}

// Text that is not a JSON object returns false before anything is cleared, so the earlier census
// stays readable. Past that check the old lists are replaced whole. Keys read with get may be
// absent and take the default given there; an absent id or parent reads as 0.
bool Census::Parse(const std::string& json)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors) || !root.isObject()) return false;
    m_seq = root["seq"].asInt();
    m_windows.clear();
    m_texts.clear();
    m_facts.clear();
    // Ids of the windows left out. A child left out adds its own id too, so a subtree goes at any
    // depth: with 7 unpainted, 8 inside 7 is skipped and recorded, and then 9 inside 8 is skipped
    // as well.
    std::set<int> unpainted;
    for (const Json::Value& w : root["windows"]) {
        CensusWindow cw;
        cw.id = w["id"].asInt();
        cw.parent = w["parent"].asInt();
        cw.cls = w["cls"].asString();
        cw.ctrl = w.get("ctrl", 0).asInt();
        cw.text = w.get("text", "").asString();
        cw.title = w.get("title", "").asString();
        cw.rect = RectOf(w["rect"]);
        cw.enabled = w.get("enabled", true).asBool();
        cw.focus = w.get("focus", false).asBool();
        cw.top = w.get("top", false).asBool();
        // Read as a double because an X id is an unsigned 32-bit number that may not fit an int; a
        // double holds it exactly.
        cw.xid = static_cast<unsigned long>(w.get("xid", 0.0).asDouble());
        cw.active = w.get("active", false).asBool();
        // A window shown but not painted yet shows nothing a person could
        // see or aim at, nor does a window inside it (the census lists a
        // window after the one holding it): the journey's eyes leave it out.
        if (!w.get("painted", true).asBool() || unpainted.count(cw.parent)) {
            unpainted.insert(cw.id);
            continue;
        }
        // The default of -1 keeps a window without this entry apart from a password box that holds
        // nothing, which is 0.
        cw.secret = w.get("secret", -1).asInt();
        cw.checked = w.get("checked", false).asBool();
        for (const Json::Value& i : w["items"]) {
            CensusItem item;
            item.text = i.get("text", "").asString();
            item.shortcut = i.get("shortcut", "").asString();
            item.rect = RectOf(i["rect"]);
            item.enabled = i.get("enabled", true).asBool();
            item.checked = i.get("checked", false).asBool();
            item.submenu = i.get("submenu", false).asBool();
            item.inMenuBar = cw.cls == "QMenuBar";
            cw.items.push_back(item);
        }
        m_windows.push_back(cw);
    }
    // A text is dropped only when its window was left out above; one naming a window that was not
    // reported at all is kept.
    for (const Json::Value& t : root["texts"])
        if (!unpainted.count(t["window"].asInt()))
            m_texts.push_back({t["window"].asInt(), t["text"].asString(), RectOf(t["rect"])});
    // asString also turns numbers and booleans into text, so facts are compared as strings
    // whatever their JSON type.
    for (const std::string& key : root["facts"].getMemberNames()) m_facts[key] = root["facts"][key].asString();
    return true;
}

// An unknown key and a fact with an empty value look the same to the caller.
std::string Census::Fact(const std::string& key) const
{
    auto it = m_facts.find(key);
    return it == m_facts.end() ? std::string() : it->second;
}

// Null also for a window that Parse left out as unpainted.
const CensusWindow* Census::ById(int id) const
{
    for (const CensusWindow& w : m_windows)
        if (w.id == id) return &w;
    return nullptr;
}

const CensusWindow* Census::Find(const std::string& cls) const
{
    for (const CensusWindow& w : m_windows)
        if (w.cls == cls) return &w;
    return nullptr;
}

std::vector<const CensusWindow*> Census::FindAll(const std::string& cls) const
{
    std::vector<const CensusWindow*> out;
    for (const CensusWindow& w : m_windows)
        if (w.cls == cls) out.push_back(&w);
    return out;
}

// The climb starts at the window itself, so a window counts as within itself. Short of a match it
// ends at parent 0 or an unlisted id, which means parent links must not form a ring.
bool Census::Within(const CensusWindow& w, const CensusWindow& ancestor) const
{
    for (const CensusWindow* at = &w; at; at = at->parent ? ById(at->parent) : nullptr)
        if (at->id == ancestor.id) return true;
    return false;
}

// Follows parent ids and does not look at the top flag. When a parent is not listed, the last
// window reached is the answer, so the result is never null.
const CensusWindow* Census::TopOf(const CensusWindow& w) const
{
    const CensusWindow* at = &w;
    while (at->parent)
        if (const CensusWindow* up = ById(at->parent))
            at = up;
        else
            break;
    return at;
}

// The container is excluded by id because Within counts it as inside itself, and it could carry
// the same control id.
const CensusWindow* Census::Control(const CensusWindow& in, int ctrl) const
{
    for (const CensusWindow& w : m_windows)
        if (w.ctrl == ctrl && w.id != in.id && Within(w, in)) return &w;
    return nullptr;
}

const CensusWindow* Census::Focused() const
{
    for (const CensusWindow& w : m_windows)
        if (w.focus) return &w;
    return nullptr;
}

// With a class given, the text's window or one of its ancestors must have it, so a text whose
// window is not listed drops out. Without a class such a text is still returned.
std::vector<CensusText> Census::TextsEqual(const std::string& text, const std::string& inClass) const
{
    std::vector<CensusText> out;
    for (const CensusText& t : m_texts) {
        if (t.text != text) continue;
        const CensusWindow* w = ById(t.window);
        if (!inClass.empty()) {
            bool inside = false;
            for (const CensusWindow* at = w; at && !inside; at = at->parent ? ById(at->parent) : nullptr)
                inside = at->cls == inClass;
            if (!inside) continue;
        }
        out.push_back(t);
    }
    return out;
}

// The first match in census order, not the topmost on the screen; TextIn chooses by place.
std::optional<CensusText> Census::Text(const std::string& text, const std::string& inClass) const
{
    const auto all = TextsEqual(text, inClass);
    if (all.empty()) return std::nullopt;
    return all.front();
}

// An empty part matches every text that passes the class filter.
std::vector<CensusText> Census::TextsContaining(const std::string& part, const std::string& inClass) const
{
    std::vector<CensusText> out;
    for (const CensusText& t : m_texts) {
        if (t.text.find(part) == std::string::npos) continue;
        if (!inClass.empty()) {
            bool inside = false;
            for (const CensusWindow* at = ById(t.window); at && !inside; at = at->parent ? ById(at->parent) : nullptr)
                inside = at->cls == inClass;
            if (!inside) continue;
        }
        out.push_back(t);
    }
    return out;
}

// An item "Copy" with the shortcut "Ctrl+C" is found by "Copy" or by "Copy", a tab and "Ctrl+C".
// Disabled items are returned too, so the caller has to look at enabled.
std::optional<CensusItem> Census::MenuItem(const std::string& text) const
{
    // Open pop-up menus before the menu bar, so a title's item is found in the menu it opened.
    for (int pass = 0; pass < 2; ++pass)
        for (const CensusWindow& w : m_windows) {
            // The first pass skips whatever is not a QMenu, the second skips the QMenu windows
            // already searched.
            if ((pass == 0) != (w.cls == "QMenu")) continue;
            for (const CensusItem& i : w.items)
                // An item may be named with the key it shows after a tab.
                if (i.text == text || (!i.shortcut.empty() && i.text + "\t" + i.shortcut == text)) return i;
        }
    return std::nullopt;
}

// Searches the sorted list, so of several equal texts the topmost wins, then the leftmost.
std::optional<CensusText> Census::TextIn(const Rect& r, const std::string& text) const
{
    for (const CensusText& t : TextsIn(r))
        if (t.text == text) return t;
    return std::nullopt;
}

// A text belongs to the area when its middle lies in it, even if its edges reach outside.
std::vector<CensusText> Census::TextsIn(const Rect& r) const
{
    std::vector<CensusText> out;
    for (const CensusText& t : m_texts)
        if (r.Contains(t.rect.CenterX(), t.rect.CenterY())) out.push_back(t);
    std::sort(out.begin(), out.end(), [](const CensusText& a, const CensusText& b) {
        // Rows are told apart by the exact y: a text at 200,50 comes before one at 10,51, though
        // they may look like one line.
        return a.rect.y != b.rect.y ? a.rect.y < b.rect.y : a.rect.x < b.rect.x;
    });
    return out;
}

std::string Census::Dump() const
{
    std::ostringstream o;
    for (const CensusWindow& w : m_windows) {
        // Window 12 in parent 3 begins "W12<3", followed by class, control id, text and place.
        o << "W" << w.id << "<" << w.parent << " " << w.cls << " #" << w.ctrl << " '" << w.text << "' " << Box(w.rect)
          << (w.enabled ? "" : " disabled") << (w.focus ? " focus" : "") << "\n";
        for (const CensusItem& i : w.items)
            o << "   item '" << i.text << "' [" << i.rect.x << "," << i.rect.y << "]" << (i.enabled ? "" : " disabled")
              << (i.checked ? " checked" : "") << "\n";
    }
    for (const CensusText& t : m_texts) o << "T" << t.window << " '" << t.text << "' " << Box(t.rect) << "\n";
    for (const auto& [k, v] : m_facts) o << "F " << k << "=" << v << "\n";
    return o.str();
}

std::string Census::Summary() const
{
    std::ostringstream o;
    for (const CensusWindow& w : m_windows) {
        const bool menu = w.cls == "QMenu" || w.cls == "QMenuBar";
        // Menus are kept without the top flag, since a menu bar lies inside another window.
        if (!w.top && !menu) continue;
        o << "  " << w.cls << " '" << (w.title.empty() ? w.text : w.title) << "' " << Box(w.rect)
          << (w.active ? " active" : "") << "\n";
        if (menu)
            for (const CensusItem& i : w.items) o << "    item '" << i.text << "' " << Box(i.rect) << "\n";
    }
    if (const CensusWindow* f = Focused()) o << "  focus: " << f->cls << " '" << f->text << "'\n";
    return o.str();
}

} // namespace outside
