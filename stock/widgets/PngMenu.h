// A popup menu that draws its own items: a white list with a light grey icon
// column, a PNG icon per item, dark grey text, thin separators and a light
// grey frame. The items live in the menu's tree (CMenu); each carries its
// drawing record. TrackPopupMenu shows the menu, follows the mouse and
// returns the chosen command (0 when none).
#pragma once

#include "win/Gdi.h"
#include "win/Menu.h"
#include "win/Window.h"

#include <memory>
#include <vector>

namespace Gdiplus {
class Image;
}

struct tagPNGMENUITEM
{
    CString strText;
    UINT nId = 0;
    Gdiplus::Image* pIcon = nullptr; // owned by the record
    int nKind = 0; // 0 command, 1 separator, 2 popup
    int bChecked = 0;
    int bEnabled = 1;
    class CPngMenu* pSubMenu = nullptr; // owned by the record
    ~tagPNGMENUITEM();
};

// Item states as the drawing receives them.
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;

struct MEASUREITEMSTRUCT
{
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
};

struct DRAWITEMSTRUCT
{
    UINT itemID;
    UINT itemState;
    CDC* pDC;
    RECT rcItem;
    tagPNGMENUITEM* itemData;
};

class CPngMenu : public CMenu
{
public:
    CPngMenu();
    ~CPngMenu();

    BOOL InsertItem(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR text);
    BOOL LoadFromMenu(const CMenu* menu);
    BOOL CopyMenuItems(const CMenu* menu);
    void DestroyMenu();
    void MeasureItem(MEASUREITEMSTRUCT* mis);
    void DrawItem(DRAWITEMSTRUCT* dis);

    // Shows the menu at the screen point, tracks the mouse and keys, and
    // returns the chosen command id (0 when closed without a choice).
    UINT TrackPopupMenu(int x, int y, CWnd* owner);
    // The window of a menu being tracked (null otherwise), for tests.
    static CWnd* GetTrackingWindow();
    // The menu that window shows (null when none is tracked), for tests that
    // read its items before choosing one with the keys.
    static CPngMenu* GetTrackingMenu();

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    tagPNGMENUITEM* GetItem(int i) const
    {
        return i >= 0 && i < GetItemCount() ? m_items[static_cast<size_t>(i)].get() : nullptr;
    }

    tagPNGMENUITEM* m_pFirstItem = nullptr;
    tagPNGMENUITEM* m_pLastItem = nullptr;
    tagPNGMENUITEM* m_pCurrentItem = nullptr;
    CString m_strCheckImage;
    COLORREF m_crColor = 0xFFFFFF;
    CFont m_font;
    std::unique_ptr<Gdiplus::Image> m_pCheckImage;

private:
    std::vector<std::unique_ptr<tagPNGMENUITEM>> m_items;
    bool m_bHasMenu = false;
};

// Marks the menu's checked items with the program's check picture (a menu
// without one shows no mark for them).
void UseMenuCheckPicture(CPngMenu& menu);
