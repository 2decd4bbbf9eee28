/*
 * Turns a loaded menu into a tree of tagMenuItem values and edits that tree in place. An item with
 * subItems is treated as a popup and any other as a command, so the walks descend into the first
 * kind and compare ids only on the second. Id 0 never matches, which keeps separators out of reach
 * of the edits.
 */
#include "toolkit/MenuItems.h"

#include "win/Menu.h"

#include <algorithm>

MenuItems MenuItemsFromMenu(const CMenu& menu)
{
    MenuItems items;
    const int count = static_cast<int>(menu.GetMenuItemCount());
    for (int i = 0; i < count; ++i) {
        tagMenuItem item;
        menu.GetMenuString(static_cast<UINT>(i), item.strText, MF_BYPOSITION);
        if (const CMenu* sub = menu.GetSubMenu(i)) {
            // An empty popup ends up with id 0 and no subItems, so MenuPopupAt gives null for it.
            item.subItems = MenuItemsFromMenu(*sub);
        } else {
            const UINT id = menu.GetMenuItemID(i);
            // All ones is the answer for an item without a command id; it becomes 0, which the
            // searches refuse.
            item.nId = id == 0xFFFFFFFFu ? 0 : id;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The result points into the tree, so adding or deleting items in its list can make it dangle.
tagMenuItem* FindMenuCommand(MenuItems& items, UINT nId)
{
    for (tagMenuItem& item : items) {
        if (item.subItems.empty()) {
            if (item.nId == nId && nId != 0) return &item;
        } else if (tagMenuItem* found = FindMenuCommand(item.subItems, nId)) {
            return found;
        }
    }
    return nullptr;
}

bool DeleteMenuCommand(MenuItems& items, UINT nId)
{
    if (nId == 0) return false;
    bool removed = false;
    // The call stands left of || so that it runs for each popup; the other way round, the first
    // success would skip the rest.
    for (tagMenuItem& item : items)
        if (!item.subItems.empty()) removed = DeleteMenuCommand(item.subItems, nId) || removed;
    // A popup emptied just above now has no subItems either, but with id 0 it cannot equal nId and
    // keeps its position.
    const auto it = std::remove_if(items.begin(), items.end(),
                                   [nId](const tagMenuItem& m) { return m.subItems.empty() && m.nId == nId; });
    removed = removed || it != items.end();
    items.erase(it, items.end());
    return removed;
}

namespace {
template <class F>
bool ForEachCommand(MenuItems& items, UINT nId, F f)
{
    bool found = false;
    for (tagMenuItem& item : items) {
        if (!item.subItems.empty()) {
            // The recursion comes first here too, so a command that appears in several popups is
            // changed in all of them.
            found = ForEachCommand(item.subItems, nId, f) || found;
        } else if (item.nId == nId && nId != 0) {
            f(item);
            found = true;
        }
    }
    return found;
}
} // namespace

bool CheckMenuCommand(MenuItems& items, UINT nId, bool bChecked)
{
    return ForEachCommand(items, nId, [bChecked](tagMenuItem& m) { m.bChecked = bChecked; });
}

bool EnableMenuCommand(MenuItems& items, UINT nId, bool bEnabled)
{
    return ForEachCommand(items, nId, [bEnabled](tagMenuItem& m) { m.bEnabled = bEnabled; });
}

tagMenuItem* MenuPopupAt(MenuItems& items, int nPos)
{
    if (nPos < 0 || nPos >= static_cast<int>(items.size())) return nullptr;
    tagMenuItem& item = items[static_cast<size_t>(nPos)];
    return item.subItems.empty() ? nullptr : &item;
}
