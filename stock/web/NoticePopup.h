// The notice pop-up: a dark 300 x 165 top-most window at the bottom right of
// the work area for a notice the trading server pushes. Its caption names the
// notice's category; it shows the title, the notice's time in the display
// time zone (following a change of it), up to three lines of the text and a
// link: the notice's address in the desktop's browser, or the message centre
// on the notice when it has none. A switch of the interface's language closes
// a pop-up whose notice is of another language.
//
// A registry keeps the pop-ups by window handle; a new notice is shown in the
// oldest one. Closing is two steps: the pop-up hides and posts WM_PUSH_CLOSE
// with its window handle (a handle, not a pointer: a close-all may have
// destroyed it by the time the message arrives) to the registry's receiver,
// which destroys and unregisters it.
//
// GUI thread only.
#pragma once

#include "tradesession/TradeWindows.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <functional>
#include <vector>

constexpr UINT IDD_NOTICE_POPUP = 585;
constexpr UINT WM_PUSH_CLOSE = 0x5F4;

class CNewPopDlg : public CDialog
{
public:
    CNewPopDlg();
    ~CNewPopDlg() override;

    BOOL OnInitDialog() override;
    void ShowNotice(const tagPushNotice& notice);
    // Enter and Escape hide the pop-up; it stays registered for the next notice.
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The lines of the body as the last paint laid them out.
    const std::vector<CString>& GetDrawnLines() const { return m_lines; }
    // The notice's time in the display time zone (the text as pushed when
    // the push had no time stamp), and the one the last paint showed.
    CString GetTimeText() const;
    const CString& GetDrawnTime() const { return m_strDrawnTime; }
    static CRect LinkRect() { return CRect(214, 110, 285, 132); }

    int m_nDataId = 0;
    CString m_strTitle;
    CString m_strText;
    CString m_strLinkCaption;
    CString m_strUrl;
    int64_t m_nTimeMs = 0;
    CString m_strTimeSent;
    int m_nStackIndex = -1;
    int m_nLanguage = 0;
    DWORD m_dwShownTick = 0;

protected:
    // The caption, body and link texts of the notice in the interface's
    // language; a change of it re-reads them, or closes a notice of another.
    void LoadTexts();
    void OnLanguageChanged();
    tagPushNotice m_notice;

    void OnPaint();
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void PlaceAtCorner();
    CFont m_fontTitle;
    CFont m_fontBody;
    std::vector<CString> m_lines;
    CString m_strDrawnTime;
};

// The three lines of a body in boxes of the given width: leading line breaks
// skipped, each line as many characters as fit (measure: the width of a
// text), broken after a blank where a word would be cut, ended by a line
// break; the third line keeps at most 20 characters (cut at its last blank
// when that lies at 11..19) and ends with "...".
std::vector<CString> LayoutPopupBody(const CString& text, int width, const std::function<int(const CString&)>& measure);

// The oldest registered pop-up (smallest shown tick), or null.
CNewPopDlg* FindOldestNoticePopup();
void CloseNoticePopup(HWND hWnd);
void CloseAllNoticePopups();
int GetNoticePopupCount();
// The window that receives the pop-ups' WM_PUSH_CLOSE.
HWND GetNoticePopupReceiver();
// A pushed notice as the trade side shows it: in the oldest pop-up, or a new one.
void ShowNoticePopup(const tagPushNotice& notice);
