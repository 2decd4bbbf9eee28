// Menus as the command bars show them (trees of tagMenuItem): built from a
// loaded menu resource and edited by command id or by position, as a program
// prunes and marks its main menu.
#pragma once

#include "toolkit/CommandBars.h"

class CMenu;

using MenuItems = std::vector<tagMenuItem>;

// The items of a loaded menu (popups, separators and commands).
MenuItems MenuItemsFromMenu(const CMenu& menu);

// The first item with that command, searched through the popups too; null when none.
tagMenuItem* FindMenuCommand(MenuItems& items, UINT nId);
// Removes every item with that command; true when one was removed.
bool DeleteMenuCommand(MenuItems& items, UINT nId);
// Checks or unchecks every item with that command; true when one was found.
bool CheckMenuCommand(MenuItems& items, UINT nId, bool bChecked);
bool EnableMenuCommand(MenuItems& items, UINT nId, bool bEnabled);
// The popup at that position (null when the item there opens none).
tagMenuItem* MenuPopupAt(MenuItems& items, int nPos);
