// The live-room panel: a small captionless popup at the lower left of the
// screen that announces the dealer's broadcasts. The small mode (260 x 90)
// shows a header, the start time and the title with a watch link; the large
// mode (820 x 420) shows the live page of the client configuration in the
// browser view, or a card of the coming broadcast with two buttons. The
// trading controller tells it what to announce (tradesession/LiveSchedule).
//
// GUI thread only.
#pragma once

#include "tradesession/LiveSchedule.h"
#include "web/ZQHtmlView.h"
#include "widgets/SkinControls.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

constexpr UINT IDD_LIVE_ROOM = 770, IDC_LIVE_VIEW = 791, IDC_LIVE_LABEL = 790, IDC_LIVE_TITLE = 792;
constexpr UINT IDC_LIVE_MODE = 2001, IDC_LIVE_CLOSE = 2002;
constexpr UINT WM_LIVE_MODE = 0x101D, WM_LIVE_CLOSE = 0x101E;
constexpr UINT IDS_LIVE_HEADER = 52000, IDS_LIVE_CARD_HEADER = 52003, IDS_LIVE_CARD_LABEL = 52006,
               IDS_LIVE_CARD_WATCH = 52009, IDS_LIVE_CARD_LATER = 52012, IDS_LIVE_START = 52015,
               IDS_LIVE_WATCH = 52018, IDS_LIVE_TITLE = 52021;

class CDlgLiveRoom : public CDialog
{
public:
    explicit CDlgLiveRoom(CWnd* parent = nullptr);
    ~CDlgLiveRoom() override;

    // Creates the panel hidden in the small mode.
    BOOL CreateHidden(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    void SetLiveItem(int hideLink, int showCard, const tagLiveItem& item);
    void UpdateLayout();
    // The screen rectangle of the current mode: 5 px from the left edge and
    // 25 px above the bottom of the screen's work area.
    void GetPlacement(CRect& rect) const;
    void NavigateBlank();
    // The controller shows the panel: placed, large, on top.
    void ShowLarge();

    // The hot areas of the layout (client coordinates).
    int HitArea(CPoint point) const;
    void Click(CPoint point);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_bSmall = 1;
    int m_nHover = 0;
    tagLiveItem m_item;
    CString m_strStart;
    CString m_strTitle;
    int m_bLinkHidden = 0;
    int m_bShowCard = 0;
    CZQHtmlView m_view;
    CSkinButton m_btnMode;
    CSkinButton m_btnClose;
    // The live page shown in the large mode (the configuration's "LiveRoom").
    CString m_strLiveUrl;

    // Layout rectangles (OnSize).
    CRect m_rcHeader, m_rcClose, m_rcMode, m_rcStartLabel, m_rcStart, m_rcWatch, m_rcTitleLabel, m_rcTitle,
        m_rcBand, m_rcCard, m_rcCardHeader, m_rcCardLabel, m_rcCardTitle, m_rcCardButton1, m_rcCardButton2;

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnModeButton(WPARAM, LPARAM);
    LRESULT OnCloseButton(WPARAM, LPARAM);
    LRESULT OnNcHitTest(WPARAM, LPARAM lParam);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()

private:
    CFont m_fontBold;
    CFont m_fontNormal;
};
