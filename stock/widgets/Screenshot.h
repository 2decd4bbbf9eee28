// The screenshot: the region-capture window freezes the screen into a
// picture, the user selects a rectangle on it, and CScreenshot turns the
// selection into a bitmap and ends the capture window. The date picker
// CSelectDayDlg opens on today's date in server time.
#pragma once

#include "win/Dialog.h"
#include "win/Gdi.h"

#include <memory>

// The full-screen window that shows the frozen screen and lets the user
// drag out a rectangle on it. WM_QUIT ends it.
class CScreenCaptureWnd : public CWnd
{
public:
    // Grabs the primary screen through the toolkit; with show, covers the
    // screen with the picture. False when there is no screen to grab.
    BOOL Create(bool show = true);
    // A picture given by the caller in place of the screen (tests).
    BOOL CreateFromBitmap(CBitmap& picture, bool show = true);
    CDC* GetPictureDC() { return &m_dcPicture; }
    CRect m_rcSelection; // in the picture's coordinates

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CBitmap m_bmpPicture;
    CDC m_dcPicture;
    CBitmap* m_pOldBitmap = nullptr;
    // The picture darkened: what lies outside the selection, so that the
    // person sees the capture has begun and what it will take.
    CBitmap m_bmpDimmed;
    CDC m_dcDimmed;
    CBitmap* m_pOldDimmed = nullptr;
    bool m_bSelecting = false; // the left button is held
    bool m_bDragged = false; // and has moved far enough to select
    CPoint m_ptStart;
};

class CScreenshot
{
public:
    CScreenshot() = default;
    ~CScreenshot();
    // The selection as a bitmap for the caller; null without a capture
    // window or with an empty selection. The capture window ends either way.
    std::unique_ptr<CBitmap> TakeSnapshot();
    static std::unique_ptr<CBitmap> CopySelection(CScreenCaptureWnd* capture);

    // The capture window (owned), or null.
    std::unique_ptr<CScreenCaptureWnd> m_pCaptureWnd;
};

constexpr UINT IDD_SELECT_DAY = 367;
constexpr UINT IDC_MONTHCALENDAR = 2054;

// The server clock the date picker opens on (seconds since 1970, UTC); the
// market data layer registers it. Without one the local clock is used.
using ServerClockFn = uint32_t (*)();
void SetSelectDayClock(ServerClockFn clock);

class CSelectDayDlg : public CDialog
{
public:
    explicit CSelectDayDlg(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CMonthCalCtrl m_calendar;
    SYSTEMTIME m_selDate{};
};
