// The frame's own caption: the title bar carries the product logo at the
// left, the frame's menu bar, and the account bar with the window buttons
// (minimise, maximise/restore, close), the mini-mode and positions buttons,
// the account button and an optional advertisement. Presses on free caption
// areas drag the frame; a double-click toggles maximise.
#pragma once

#include "widgets/PngButtons.h"
#include "win/Gdi.h"
#include "win/Window.h"

#include <memory>

namespace Gdiplus {
class Image;
}
class CMenuBar;

constexpr int kTitleBarHeight = 32;
constexpr UINT AFX_IDW_TITLE_BAR = 0xE801;
constexpr UINT WM_TOPLOGO_MINIMIZE = 0x6CD;
constexpr UINT WM_TOPLOGO_MAXRESTORE = 0x6CE;
constexpr UINT WM_TOPLOGO_CLOSE = 0x6CF;
constexpr UINT WM_TOPLOGO_MINIMODE = 0x6DA;
constexpr UINT WM_TOPLOGO_POSITIONS = 0x6E3;
constexpr UINT WM_TOPLOGO_ACCOUNT = 0x6E4;
constexpr UINT ID_SWITCH_DEMO_TO_REAL = 1825;
constexpr UINT ID_SWITCH_REAL_TO_DEMO = 1826;
constexpr UINT IDC_TOPLOGO_MIN = 10001, IDC_TOPLOGO_MAX = 10002, IDC_TOPLOGO_CLOSE = 10003, IDC_TOPLOGO_MINI = 10004,
               IDC_TOPLOGO_ACCOUNT = 10010, IDC_TOPLOGO_POSITIONS = 10015;

class CTitlBar;

class CTitleLogo : public CWnd
{
public:
    CTitleLogo();
    ~CTitleLogo() override;
    CTitlBar* m_pTitleBar = nullptr;
    Gdiplus::Image* m_pLogo[2] = {nullptr, nullptr}; // black, white skin

protected:
    void OnPaint();
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()
};

class CTopLogoWnd : public CWnd
{
public:
    CTopLogoWnd();
    ~CTopLogoWnd() override;

    BOOL CreateBar(const RECT& rect, CTitlBar* pParent);
    void UpdateAccountLabel();
    void ApplySkin(int scheme);
    void ShowAdvert(const CString& link, const CString& picturePath);
    // The button rectangles of a client width (table order: close, maximise,
    // minimise, mini mode, account, positions).
    static void ButtonRects(int clientRight, int clientBottom, CRect rects[6]);
    CString GetAccountLabel() const { return m_btnAccount.GetWindowTextString(); }

    CPngButtonEx m_btnClose, m_btnMax, m_btnMin, m_btnMini, m_btnAccount, m_btnPositions;
    int m_nAdvertMode = 0; // 0 none, 1 still, 2 GIF
    CRect m_rcAdvert;
    CString m_strAdvertLink;
    CString m_strAdvertPath;
    CTitlBar* m_pTitleBar = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnSetCursor(WPARAM, LPARAM) { return 1; }
    LRESULT OnMinimize(WPARAM, LPARAM);
    LRESULT OnMaxRestore(WPARAM, LPARAM);
    LRESULT OnCloseFrame(WPARAM, LPARAM);
    LRESULT OnMiniMode(WPARAM, LPARAM);
    LRESULT OnPositions(WPARAM, LPARAM);
    LRESULT OnAccountMenu(WPARAM, LPARAM);
    LRESULT OnChange(WPARAM code, LPARAM);
    void OnSwitchDemoToReal();
    void OnSwitchRealToDemo();
    DECLARE_MESSAGE_MAP()

private:
    CWnd* Frame() const;
    void SetMaxImage();
    CFont m_fontAccount;
    std::unique_ptr<CSkinImage> m_pAdvert;
};

class CTitlBar : public CWnd
{
public:
    CTitlBar();
    ~CTitlBar() override;

    BOOL CreateBar(CWnd* pFrame);
    void Layout();
    void FillBackground(CDC* dc, const CRect& rect);
    void SetMenuBar(CMenuBar* pMenuBar) { m_pMenuBar = pMenuBar; }
    int GetBarHeight() const { return kTitleBarHeight; }

    CTopLogoWnd m_wndTopLogo;
    CTitleLogo m_wndLogo;
    CMenuBar* m_pMenuBar = nullptr;
    CRect m_rcLogo, m_rcMenu, m_rcAccount, m_rcSysMenu;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()

private:
    void TrackSystemMenu(CPoint clientPoint);
    CWnd* m_pFrame = nullptr;
};

// The frame's system-menu commands.
constexpr WPARAM SC_MINIMIZE_CMD = 0xF020, SC_MAXIMIZE_CMD = 0xF030, SC_RESTORE_CMD = 0xF120, SC_CLOSE_CMD = 0xF060;
