// The status bar at the bottom of the main frame: the latest trade event, the
// status tip, the disclaimer link, the connection picture, the server clock
// and the display time-zone box. It also keeps the name of the page the main
// view shows.
#pragma once

#include "win/ComboBox.h"
#include "win/Gdi.h"
#include "win/Window.h"

#include <string>

namespace Gdiplus {
class Image;
}

constexpr UINT AFX_IDW_STATUS_BAR = 59393;
constexpr UINT WM_SET_PAGE_NAME = 0x40A;
constexpr UINT WM_STATUS_REPAINT = 0x785;
constexpr UINT IDC_TIME_ZONE_COMBO = 3103;
constexpr int kStatusBarHeight = 30;
constexpr int kTimeZoneCount = 25;

class CDlgNetTip;

class CZQStatusBar : public CWnd
{
public:
    CZQStatusBar();
    ~CZQStatusBar() override;

    // The one bar (null when none exists).
    static CZQStatusBar* GetInstance();

    BOOL Create(CWnd* parent, DWORD style, UINT nID);
    BOOL Init();
    void LayoutItems();

    static void SyncTimeZoneCombo();
    // A trade event: its time (seconds, UTC), the two script forms of its
    // text and its product key.
    static void ShowTradeEvent(int64_t time, const CString& textSimplified, const CString& textTraditional,
                               const std::string& productKey);
    static void ClearTradeEvent();
    static void RefreshTradeEventName();

    // Up when the trade server is logged in, the first data source is
    // connected (1 or 3) and the trading controller (if any) is logged in.
    static bool IsConnectionUp();
    // Any connection down (trade server, the quote link, the history link
    // where the environment has one).
    static bool IsAnyConnectionDown();
    // "%04u-%02u-%02u %02u:%02u:%02u" of the server clock in the display
    // time zone (all zero without a server time).
    static CString FormatServerClock(uint32_t serverTime);
    // The event text with the product's old display name replaced by the new
    // one (unchanged when it does not begin with the old name).
    static CString RenameProductInText(const CString& text, const std::string& productKey);

    int GetBarHeight() const { return kStatusBarHeight; }
    const CString& GetPageName() const { return m_strPageName; }
    CComboBox& GetTimeZoneCombo() { return m_comboZone; }
    CString GetConnectionTip() const { return m_strConnTip; }
    const CString& GetEventText() const { return m_strEventText; }
    const CString& GetEventTime() const { return m_strEventTime; }

    // Item rectangles (client coordinates), from LayoutItems.
    CRect m_rcEvent, m_rcEventTime, m_rcEventText, m_rcStatusTip, m_rcLink, m_rcConnect, m_rcClock, m_rcCombo,
        m_rcGripper;
    int m_paneWidth[4] = {0, 20, 0, 132}; // the zone pane's grows to its names
    bool m_bHoverLink = false;
    bool m_bTracking = false;
    int m_nBackgroundStretches = 0; // of the last paint, for tests

protected:
    LRESULT OnCreate(WPARAM, LPARAM);
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnSetPageName(WPARAM, LPARAM);
    LRESULT OnChange(WPARAM, LPARAM);
    LRESULT OnAccepted(WPARAM, LPARAM) { return 1; }
    LRESULT OnRepaint(WPARAM, LPARAM);
    LRESULT OnCommand(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void UpdateConnectionTip();
    void ApplyComboSkin();
    // The time-zone box's names in the interface's language, the chosen zone kept.
    void FillZoneNames();
    void PaintBackground(CDC* dc, const CRect& rc);

    CFont m_fontLink, m_fontText, m_fontEvent;
    CBitmap m_bmpLink, m_bmpGripper;
    Gdiplus::Image* m_pEventIcon[2] = {nullptr, nullptr};
    Gdiplus::Image* m_pConnect[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}}; // [white][up]
    CComboBox m_comboZone;
    int m_nComboSkin = 0;
    CString m_strPageName;
    CString m_strConnTip;
    CString m_strEventTime;
    // The event's time (UTC seconds, -1 none) and the display zone its text
    // was written in: a later zone (the user's setting, loaded after the
    // first events of a login) writes it again.
    int64_t m_nEventTime = -1;
    int m_nEventZone = 0;
    CString m_strEventText;
    std::string m_strEventKey;
};

// Tests and the connection picture: replaces the modal dialogs the bar opens
// (server speed test, disclaimer) by a call with the dialog's kind (0 speed
// test, 1 disclaimer).
void SetStatusBarDialogHook(void (*hook)(int kind));
