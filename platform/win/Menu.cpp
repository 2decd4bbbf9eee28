/*
 * Builds menu trees from table text and answers lookups on them. LoadMenuTable reads a whole file
 * and hands its bytes to ParseMenuTable, which walks the lines once and appends each item to a
 * menu on a stack of open popups. A popup is owned by its item, so trees are copied and destroyed
 * recursively. The caller's table is filled in place: menus already in it are kept.
 */
#include "win/Menu.h"

#include "win/PlatformLog.h"
#include "win/Utf.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

CMenu::CMenu(const CMenu& other) { *this = other; }

// Deep copy: each popup is cloned through the copy constructor, which comes back here for its own
// items, so the two trees share no popup.
CMenu& CMenu::operator=(const CMenu& other)
{
    if (this == &other) return *this;
    std::vector<Item> items;
    items.reserve(other.m_items.size());
    for (const Item& src : other.m_items) {
        Item copy;
        copy.nId = src.nId;
        copy.nFlags = src.nFlags;
        copy.text = src.text;
        if (src.popup) copy.popup = std::make_unique<CMenu>(*src.popup);
        items.push_back(std::move(copy));
    }
    // The old items go only once the new list is complete. An exception while copying leaves this
    // menu as it was, and assigning from one of its own popups works because the source lives
    // until here.
    m_items = std::move(items);
    return *this;
}

CMenu::~CMenu() = default;

void CMenu::AppendItem(UINT nId, const CString& text)
{
    Item item;
    item.nId = nId;
    item.text = text;
    m_items.push_back(std::move(item));
}

void CMenu::AppendSeparator()
{
    Item item;
    item.nFlags = MF_SEPARATOR;
    m_items.push_back(std::move(item));
}

CMenu& CMenu::AppendPopup(const CString& text)
{
    Item item;
    item.nId = 0xFFFFFFFFu;
    item.nFlags = MF_POPUP;
    item.text = text;
    item.popup = std::make_unique<CMenu>();
    m_items.push_back(std::move(item));
    // The popup lives on the heap, so this reference stays valid when m_items grows and moves its
    // items. ParseMenuTable relies on that for the pointers on its stack.
    return *m_items.back().popup;
}

UINT CMenu::GetMenuItemID(int nPos) const
{
    if (nPos < 0 || static_cast<size_t>(nPos) >= m_items.size()) return 0xFFFFFFFFu;
    const Item& item = m_items[static_cast<size_t>(nPos)];
    if (item.nFlags & MF_SEPARATOR) return 0;
    if (item.popup) return 0xFFFFFFFFu;
    return item.nId;
}

CMenu* CMenu::GetSubMenu(int nPos) const
{
    if (nPos < 0 || static_cast<size_t>(nPos) >= m_items.size()) return nullptr;
    return m_items[static_cast<size_t>(nPos)].popup.get();
}

// Searches depth first in item order, so the first of two equal ids wins. Popups are entered but
// never returned themselves; separators are passed over because their nId of 0 would answer a
// search for 0.
const CMenu::Item* CMenu::FindByCommand(UINT nId) const
{
    for (const Item& item : m_items) {
        if (item.popup) {
            if (const Item* found = item.popup->FindByCommand(nId)) return found;
        } else if (!(item.nFlags & MF_SEPARATOR) && item.nId == nId) {
            return &item;
        }
    }
    return nullptr;
}

int CMenu::GetMenuString(UINT nIdItem, CString& text, UINT nFlags) const
{
    const Item* item = nullptr;
    if (nFlags & MF_BYPOSITION) {
        // A position counts this menu's own level only, separators included.
        if (nIdItem < m_items.size()) item = &m_items[nIdItem];
    } else {
        item = FindByCommand(nIdItem);
    }
    text = item ? item->text : CString();
    return text.GetLength();
}

namespace {

constexpr uintmax_t kMaxTableBytes = 8u * 1024u * 1024u;
constexpr size_t kMaxLineBytes = 4096;
constexpr size_t kMaxDepth = 16;

bool ParseNumber(std::string_view s, uint32_t& out)
{
    // 4294967295 has ten digits. The length limit keeps v far from overflowing 64 bits, and the
    // check after the loop refuses values such as 4294967296. `out` is written on success only.
    if (s.empty() || s.size() > 10) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

std::string UnescapeMenuText(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Both characters of an escape are consumed together, so two backslashes followed by a t
        // give a backslash and a t, not a tab. Other pairs and a backslash at the end stay as
        // written.
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 't' || s[i + 1] == '\\')) {
            out.push_back(s[i + 1] == 't' ? '\t' : '\\');
            ++i;
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

// Splits at the first three tabs; the text keeps any further ones.
bool SplitLine(std::string_view line, std::string_view parts[4])
{
    for (int i = 0; i < 3; ++i) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return false;
        parts[i] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    parts[3] = line;
    return true;
}

} // namespace

bool LoadMenuTable(const std::string& path, MenuTable& table)
{
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        PlatformLogF(2, u"Menu table %S cannot be read (%S)", path, ec.message());
        return false;
    }
    if (size > kMaxTableBytes) {
        PlatformLogF(2, u"Menu table %S refused: more than 8 MiB", path);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string data = ss.str();
    // The size is checked again because the file may have grown since it was measured. A failed
    // open shows in `in`; an empty file does not, and parses as a table without menus.
    if (!in || data.size() > kMaxTableBytes) {
        PlatformLogF(2, u"Menu table %S could not be read whole", path);
        return false;
    }
    return ParseMenuTable(data, path, table);
}

bool ParseMenuTable(std::string_view data, const std::string& path, MenuTable& table)
{
    if (data.size() > kMaxTableBytes) {
        PlatformLogF(2, u"Menu table %S refused: more than 8 MiB", path);
        return false;
    }
    std::string_view rest(data);
    // Left in place, the byte order mark would become part of the first line's menu number or hide
    // its "#".
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    int lineNo = 0;
    bool haveMenu = false;
    uint32_t currentMenu = 0;
    std::vector<CMenu*> stack; // stack[d] receives the items of depth d
    auto skip = [&](const char16_t* why) { PlatformLogF(2, u"Menu table %S line %d skipped: %s", path, lineNo, why); };
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.size() > kMaxLineBytes) {
            skip(u"longer than 4096 bytes");
            continue;
        }
        std::string_view parts[4];
        uint32_t menuId = 0, depth = 0;
        if (!SplitLine(line, parts)) {
            skip(u"fewer than four fields");
            continue;
        }
        if (!ParseNumber(parts[0], menuId)) {
            skip(u"bad menu number");
            continue;
        }
        if (!ParseNumber(parts[1], depth) || depth >= kMaxDepth) {
            skip(u"bad depth");
            continue;
        }

        if (!haveMenu || menuId != currentMenu) {
            // The number may come from the caller's table or from an earlier run of lines.
            // currentMenu stays unchanged here, so the remaining lines of the refused run are
            // refused too.
            if (table.count(menuId)) {
                skip(u"menu number already used");
                continue;
            }
            haveMenu = true;
            currentMenu = menuId;
            // Map nodes do not move, so the pointer survives the adding of later menus.
            stack.assign(1, &table[menuId]);
        }
        if (depth >= stack.size()) {
            skip(u"depth without an open popup");
            continue;
        }
        // Closes popups deeper than this item. After a "P" at depth 0 the stack holds two menus;
        // another item at depth 0 cuts it to one, and a depth 1 line after that is refused unless
        // the item was itself a popup.
        stack.resize(depth + 1);
        CMenu* target = stack[depth];
        const CString text(Utf8ToUtf16(UnescapeMenuText(parts[3])));
        if (parts[2] == "-") {
            target->AppendSeparator();
        } else if (parts[2] == "P") {
            stack.push_back(&target->AppendPopup(text));
        } else {
            uint32_t command = 0;
            if (!ParseNumber(parts[2], command)) {
                skip(u"bad command");
                continue;
            }
            target->AppendItem(command, text);
        }
    }
    return true;
}
