// The wait box: a small borderless window with an animated "loading" image
// while the trading controller waits for a request it started. The image is
// stepped by its own window timer, so the GUI thread never waits here; OK,
// cancel, Enter and Esc only hide the box.
#pragma once

#include "widgets/PngButtons.h"
#include "win/Dialog.h"

#include <memory>

constexpr UINT IDD_WAITING = 1584;

class CDlgWaiting : public CDialog
{
public:
    explicit CDlgWaiting(CWnd* pParent = nullptr);
    ~CDlgWaiting() override;

    BOOL OnInitDialog() override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }

    // Owned through a pointer so that users of this header need no image type.
    std::unique_ptr<CGifImage> m_pGif;
    // Without the animation file a ring of dots turns in its place, one
    // step per tick of the box's own timer.
    int m_bStandIn = 0;
    int m_nFrame = 0;

protected:
    void OnPaint();
    void OnTimer(UINT_PTR id);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()
};

// The trade side's one wait box (created hidden on first use, owned here).
CDlgWaiting* GetWaitBox();
CDlgWaiting* FindWaitBox();
// Shows it centred on the owner (when given), or hides it; never waits.
void ShowWaitBox(bool show, CWnd* owner = nullptr);
void DestroyWaitBox();
