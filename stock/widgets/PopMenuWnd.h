// A small owner-drawn list that drops down next to a control (the login
// window's language choice) and posts the chosen item's index to its owner.
// While shown it holds the toolkit's popup grab: a press anywhere outside it
// and its anchor closes it, and the arrow keys and Enter work on it without
// any other window seeing them.
#pragma once

#include "win/Gdi.h"
#include "win/Window.h"

#include <vector>

struct tagPopMenuItem
{
    CString strText;
    RECT rcItem;
    int bImage;
    CBitmap* pImage; // the owner's
};

class CPopMenuWnd : public CWnd
{
public:
    CPopMenuWnd();
    ~CPopMenuWnd() override;

    // A child of the owner's window; shown as a popup over it.
    BOOL Create(CWnd* parent, UINT id);
    void AddItem(LPCTSTR text, int bImage, CBitmap* image);
    void ShowPopup(BOOL bShow, int x, int y);

    // The popup that holds the grab now (null when none), as the process-wide
    // current popup.
    static CPopMenuWnd* GetCurrentPopup();
    bool IsGrabbing() const { return GetCurrentPopup() == this; }

    COLORREF m_crBack = 0xF0F0F0;
    COLORREF m_crHover = 0xF3EDDF;
    COLORREF m_crText = 0x000000;
    COLORREF m_crFrame = 0xF0F0F0;
    int m_nItemHeight = 26;
    int m_nWidth = 75;
    int m_nCount = 0;
    CRect m_rcAnchor; // screen coordinates
    int m_nHot = 0;
    std::vector<tagPopMenuItem> m_items;
    CFont* m_pFont = nullptr;
    HWND m_hOwner = nullptr;
    UINT m_nNotifyMsg = 0;
    int m_bHover = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void Notify();
    // A press or release on the anchor, passed to the owner's window.
    void PassToOwner(UINT message, WPARAM wParam, CPoint screen);
    void Hide();
    CWnd* m_pOwnerWnd = nullptr;
};
