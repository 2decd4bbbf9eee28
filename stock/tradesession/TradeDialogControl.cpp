// The controller's small control operations over the trade side: the mini
// mode, the panel size, the positions panel's tabs, the modal trade dialogs,
// reloading the lists, the quote server check, the contract specification,
// the message centre and the colour scheme. GUI thread only.
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeSideState.h"

#include "core/Log.h"
#include "marketdata/State.h"
#include "tradesession/ContractSpec.h"
#include "tradesession/TradeWindows.h"
#include "platform/TextRes.h"

namespace {

// Expands to the field itself on each use, so SwitchMiniMode can assign through it and every
// reader gets the current value, not a copy.
#define g_nMiniModeFlag (TradeSideState().nMiniModeFlag)

// The order matters: both functions that walk this table stop at the first busy dialog, so a busy
// ticket comes before stops, and stops before close.
constexpr ETradeDialog kModalTradeDialogs[] = {TD_TICKET, TD_STOPS, TD_CLOSE};

} // namespace

int GetMiniModeFlag() { return g_nMiniModeFlag; }

// Returns false without a window or when entering is refused, and in both cases nothing has
// changed. The flag is stored exactly as given, while the panel and the mini mode only learn
// whether it is non-zero.
bool CGoldTraderDlg::SwitchMiniMode(int flag)
{
    if (!m_hWnd) return false;
    // Leaving is never refused; entering waits until foreign pop-ups are gone.
    if (flag && TradeMiniMode().IsForeignPopupOpen())
    {
        CTextRes* texts = CTextRes::GetInstance();
        TradeMiniMode().ShowMessageBox(texts->LoadStringW(69500), texts->LoadStringW(31018), 32);
        return false;
    }
    g_nMiniModeFlag = flag;
    m_panel.SetMiniMode(flag != 0);
    TradeMiniMode().SwitchMiniMode(flag != 0);
    Invalidate();
    return true;
}

// Toggles on the panel's own mode rather than the stored flag. The result is dropped, so a refused
// entry simply leaves the mode as it was.
void CGoldTraderDlg::SwitchMiniMode() { SwitchMiniMode(m_panel.IsMiniMode() ? 0 : 1); }

void CGoldTraderDlg::TogglePanelSize()
{
    const bool expanded = !m_panel.IsExpanded();
    m_panel.SetExpanded(expanded);
    // The trade window's mode runs the other way round: 0 goes with the expanded panel and 1 with
    // the small one.
    m_tradeWnd.SetWndMode(expanded ? 0 : 1);
    const int height = expanded ? 164 : 90;
    if (m_hWnd)
    {
        CRect rc;
        GetWindowRect(&rc);
        // The top left corner and the width of 501 stay; only the height moves between 164 and 90.
        MoveWindow(rc.left, rc.top, 501, height);
    }
    // The layout is done even without a window; only the move and the repaint need one.
    LayoutPanel(501, height);
    if (m_hWnd) Invalidate();
}

void CGoldTraderDlg::ShowIndentPendingOrdersTab()
{
    if (!TradePanes().HasPositionsPanel()) return;
    TradePanes().SetPositionsTab(1);
    // Outside mini mode a hidden pane stays hidden here and only its tab changes, whereas
    // ShowIndentPositionsTab posts container mode 2 in that case.
    if (g_nMiniModeFlag && !TradePanes().IsPositionsPaneVisible())
    {
        TradePanes().ShowPositionsPanelCentred(false);
        TradePanes().PostPaneContainer(1);
    }
}

void CGoldTraderDlg::ShowIndentPositionsTab()
{
    if (!TradePanes().HasPositionsPanel()) return;
    TradePanes().SetPositionsTab(0);
    if (TradePanes().IsPositionsPaneVisible()) return;
    if (g_nMiniModeFlag)
    {
        TradePanes().ShowPositionsPanelCentred(false);
        TradePanes().PostPaneContainer(1);
    }
    else
        TradePanes().PostPaneContainer(2);
}

void CGoldTraderDlg::ShowIndentTab3()
{
    if (!TradePanes().HasPositionsPanel()) return;
    TradePanes().SetPositionsTab(3);
    if (TradePanes().IsPositionsPaneVisible()) return;
    // The current container mode picks the one to post: 1 leads to 2, 2 to 1, and 3 to 2 with the
    // other centring argument. Any other mode posts 1 without showing the panel centred first.
    switch (TradePanes().GetPaneContainerMode())
    {
    case 1:
        TradePanes().ShowPositionsPanelCentred(false);
        TradePanes().PostPaneContainer(2);
        break;
    case 2:
        TradePanes().ShowPositionsPanelCentred(false);
        TradePanes().PostPaneContainer(1);
        break;
    case 3:
        TradePanes().ShowPositionsPanelCentred(true);
        TradePanes().PostPaneContainer(2);
        break;
    default: TradePanes().PostPaneContainer(1); break;
    }
}

bool CGoldTraderDlg::IsTradeDialogFree()
{
    for (ETradeDialog d : kModalTradeDialogs)
        if (TradeDialogs().IsDialogBusy(d)) return false;
    return true;
}

// FALSE when no dialog is busy, otherwise whatever raising the first busy one returns.
BOOL CGoldTraderDlg::BringTradeDialogToTop()
{
    for (ETradeDialog d : kModalTradeDialogs)
        if (TradeDialogs().IsDialogBusy(d)) return TradeDialogs().RaiseDialog(d);
    return FALSE;
}

void CGoldTraderDlg::RequestAllIndentList()
{
    // Posted, not sent, so this message waits in the queue while OnStartConnect below runs at
    // once.
    if (m_hWnd) ::PostMessage(m_hWnd, WM_TRADE_DISCONNECT0, 0, 0);
    if (m_tradeWnd.GetSafeHwnd()) m_tradeWnd.ShowWindow(SW_HIDE);
    OnStartConnect(0, 0);
    if (m_hWnd) Invalidate(TRUE);
    WriteLog(1, u"Request all indent list.");
}

bool CGoldTraderDlg::CheckQuoteServerReady()
{
    // Read once, so both comparisons see the same state even if it changes meanwhile.
    const int state = CState::GetInstance()->m_nQuoteServerState.load();
    if (state == 1 || state == 3) return true;
    PostErrorText(CTextRes::GetInstance()->LoadStringW(60754, 1));
    return false;
}

void CGoldTraderDlg::ShowSymbolSpecification(DWORD codeId)
{
    std::string json;
    // If the specification cannot be built, nothing is shown.
    if (BuildContractSpecJson(codeId, json)) TradeNotices().ShowSpecification(codeId, json);
}

void CGoldTraderDlg::ShowMessageCenter(int id, const CString& url) { TradeNotices().ShowMessageCenter(id, url); }

void CGoldTraderDlg::ApplyColourSchemeToTradeViews() { TradeDialogs().ApplyColourScheme(); }
