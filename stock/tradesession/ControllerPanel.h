// The controller's caption-less panel, shown only when the controller is made
// visible: the title strip with the text items 11 to 15, the close (item 0)
// and expand (16) buttons, the trade window's place, the reconnect button and
// the status line.
#pragma once

#include "win/Geometry.h"
#include "win/CString.h"

#include <memory>

class CDC;
class CFont;
class CImageList;
class CWnd;
class CSessionStateMachine;

class CControllerPanel
{
public:
    static constexpr int kHitClient = 1; // HTCLIENT
    static constexpr int kHitCaption = 2; // HTCAPTION

    explicit CControllerPanel(CWnd& wnd);
    ~CControllerPanel();

    // The two panel fonts ("宋体" 13 px bold, 12 px underlined) and the two
    // image lists of 16 x 16 caption faces (close button, expand button).
    void CreateResources();
    bool HasResources() const { return m_fontBold != nullptr; }
    // Lays the panel out for a client size.
    void Layout(int width, int height);
    // HTCAPTION over the title strip outside every item, else HTCLIENT;
    // clears a hovered item when the strip is hit.
    int HitTest(const CPoint& pt);
    // Paints the panel into the (memory) DC of the client rectangle.
    void Paint(CDC& dc, const CRect& rc, const CString& statusLine);
    // The status line for the trade session's state.
    static CString StatusLine(const CSessionStateMachine& session);

    // The item under a point: 11 to 16 (tested in that order), 0 the close
    // button, -1 none.
    int ItemAt(const CPoint& pt) const;
    bool IsPressed() const { return m_bPressed != 0; }
    bool IsMiniMode() const { return m_bMiniMode != 0; }
    void SetMiniMode(bool on) { m_bMiniMode = on ? 1 : 0; }

    const CRect& GetItemRect(int item) const { return m_rcItems[item]; }
    const CRect& GetTradeWndRect() const { return m_rcTradeWnd; }
    const CRect& GetReconnectRect() const { return m_rcReconnect; }
    int GetHoverItem() const { return m_nHoverItem; }
    void SetHover(int item, bool pressed)
    {
        m_nHoverItem = item;
        m_bPressed = pressed ? 1 : 0;
    }
    bool IsExpanded() const { return m_bExpanded != 0; }
    void SetExpanded(bool expanded) { m_bExpanded = expanded ? 1 : 0; }

private:
    CWnd& m_wnd;
    CRect m_rcItems[17];
    CRect m_rcTradeWnd;
    CRect m_rcReconnect;
    int m_nHoverItem = -1;
    int m_bPressed = 0;
    int m_bExpanded = 1;
    int m_bMiniMode = 0; // item 15 offers the other mode
    std::unique_ptr<CImageList> m_imgClose; // faces 0 normal, 1 hovered, 2 pressed
    std::unique_ptr<CImageList> m_imgExpand; // 0..2 expanded, 3..5 collapsed
    std::unique_ptr<CFont> m_fontBold;
    std::unique_ptr<CFont> m_fontUnderline;
};
