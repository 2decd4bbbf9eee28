// Menus as data: a tree of items (command id, text, separator or popup) with
// the queries the program makes of a loaded menu resource. Nothing here draws;
// the toolkit's menus show such a tree.
//
// Menu resources come from menu tables, one text file per language next to
// the language tables. The format, UTF-8, one item per line:
//
//   <menu number><TAB><depth><TAB><command><TAB><text>
//
// <depth> 0 is an item of the menu itself; an item whose <command> is "P"
// opens a popup whose items follow at depth + 1; "-" is a separator (its text
// is ignored); any other <command> is a decimal command id. The items of one
// menu number are consecutive lines. Lines starting with "#" and empty lines
// are ignored; in the text "\t" is a tab (the key-name column of a menu item)
// and "\\" a backslash. A line that breaks these rules is skipped and logged.
#pragma once

#include "win/CString.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

class CMenu
{
public:
    CMenu() = default;
    CMenu(const CMenu& other);
    CMenu& operator=(const CMenu& other);
    CMenu(CMenu&&) noexcept = default;
    CMenu& operator=(CMenu&&) noexcept = default;
    ~CMenu();

    void AppendItem(UINT nId, const CString& text);
    void AppendSeparator();
    // The new popup, to be filled by the caller.
    CMenu& AppendPopup(const CString& text);

    UINT GetMenuItemCount() const { return static_cast<UINT>(m_items.size()); }
    // The command id at that position: 0 for a separator, 0xFFFFFFFF for a
    // popup or a position past the end.
    UINT GetMenuItemID(int nPos) const;
    // The popup at that position, null when that item opens none.
    CMenu* GetSubMenu(int nPos) const;
    // The text of the item chosen by position (MF_BYPOSITION) or by command id
    // (MF_BYCOMMAND, searched through the popups too); its length, 0 and an
    // empty text when there is no such item.
    int GetMenuString(UINT nIdItem, CString& text, UINT nFlags) const;

private:
    struct Item
    {
        UINT nId = 0;
        UINT nFlags = MF_STRING;
        CString text;
        std::unique_ptr<CMenu> popup;
    };
    const Item* FindByCommand(UINT nId) const;
    std::vector<Item> m_items;
};

// The menus of one menu table by number.
using MenuTable = std::map<UINT, CMenu>;

// Reads a menu table file (UTF-8 path). False when the file cannot be read or
// is larger than 8 MiB; lines that break the format are skipped and logged.
bool LoadMenuTable(const std::string& path, MenuTable& table);
// The same reading of a table's bytes already in memory; `path` only names
// the table in the log. False when the bytes are more than 8 MiB.
bool ParseMenuTable(std::string_view data, const std::string& path, MenuTable& table);
