// The controller's small control operations over the trade side: the mini
// mode, the panel size, the positions panel's tabs, the modal trade dialogs,
// reloading the lists, the quote server check, the contract specification,
// the message centre and the colour scheme. GUI thread only.
#include "tradesession/GoldTraderDlg.h"

#include "core/Log.h"
#include "marketdata/State.h"
#include "tradesession/ContractSpec.h"
#include "tradesession/TradeWindows.h"
#include "platform/TextRes.h"

namespace {

int g_nMiniModeFlag = 0;

constexpr ETradeDialog kModalTradeDialogs[] = {TD_TICKET, TD_STOPS, TD_CLOSE};

} // namespace

int GetMiniModeFlag() { return g_nMiniModeFlag; }

bool CGoldTraderDlg::SwitchMiniMode(int flag)
{
    if (!m_hWnd) return false;
    ITradeWindows* w = GetTradeWindows();
    // Leaving is never refused; entering waits until foreign pop-ups are gone.
    if (flag && w->IsForeignPopupOpen())
    {
        CTextRes* texts = CTextRes::GetInstance();
        w->ShowMessageBox(texts->LoadStringW(69500), texts->LoadStringW(31018), 32);
        return false;
    }
    g_nMiniModeFlag = flag;
    m_panel.SetMiniMode(flag != 0);
    w->SwitchMiniMode(flag != 0);
    Invalidate();
    return true;
}

void CGoldTraderDlg::SwitchMiniMode() { SwitchMiniMode(m_panel.IsMiniMode() ? 0 : 1); }

void CGoldTraderDlg::TogglePanelSize()
{
    const bool expanded = !m_panel.IsExpanded();
    m_panel.SetExpanded(expanded);
    GetTradeWindows()->SetTradeWndMode(expanded ? 0 : 1);
    const int height = expanded ? 164 : 90;
    if (m_hWnd)
    {
        CRect rc;
        GetWindowRect(&rc);
        MoveWindow(rc.left, rc.top, 501, height);
    }
    m_panel.Layout(501, height);
    if (m_hWnd) Invalidate();
}

void CGoldTraderDlg::ShowIndentPendingOrdersTab()
{
    ITradeWindows* w = GetTradeWindows();
    if (!w->HasPositionsPanel()) return;
    w->SetPositionsTab(1);
    if (g_nMiniModeFlag && !w->IsPositionsPaneVisible())
    {
        w->ShowPositionsPanelCentred(false);
        w->PostPaneContainer(1);
    }
}

void CGoldTraderDlg::ShowIndentPositionsTab()
{
    ITradeWindows* w = GetTradeWindows();
    if (!w->HasPositionsPanel()) return;
    w->SetPositionsTab(0);
    if (w->IsPositionsPaneVisible()) return;
    if (g_nMiniModeFlag)
    {
        w->ShowPositionsPanelCentred(false);
        w->PostPaneContainer(1);
    }
    else
        w->PostPaneContainer(2);
}

void CGoldTraderDlg::ShowIndentTab3()
{
    ITradeWindows* w = GetTradeWindows();
    if (!w->HasPositionsPanel()) return;
    w->SetPositionsTab(3);
    if (w->IsPositionsPaneVisible()) return;
    switch (w->GetPaneContainerMode())
    {
    case 1:
        w->ShowPositionsPanelCentred(false);
        w->PostPaneContainer(2);
        break;
    case 2:
        w->ShowPositionsPanelCentred(false);
        w->PostPaneContainer(1);
        break;
    case 3:
        w->ShowPositionsPanelCentred(true);
        w->PostPaneContainer(2);
        break;
    default: w->PostPaneContainer(1); break;
    }
}

bool CGoldTraderDlg::IsTradeDialogFree()
{
    ITradeWindows* w = GetTradeWindows();
    for (ETradeDialog d : kModalTradeDialogs)
        if (w->IsDialogBusy(d)) return false;
    return true;
}

BOOL CGoldTraderDlg::BringTradeDialogToTop()
{
    ITradeWindows* w = GetTradeWindows();
    for (ETradeDialog d : kModalTradeDialogs)
        if (w->IsDialogBusy(d)) return w->RaiseDialog(d);
    return FALSE;
}

void CGoldTraderDlg::RequestAllIndentList()
{
    if (m_hWnd) ::PostMessage(m_hWnd, WM_TRADE_DISCONNECT0, 0, 0);
    GetTradeWindows()->HideTradeWnd();
    OnStartConnect(0, 0);
    if (m_hWnd) Invalidate(TRUE);
    WriteLog(1, u"Request all indent list.");
}

bool CGoldTraderDlg::CheckQuoteServerReady()
{
    const int state = CState::GetInstance()->m_nQuoteServerState.load();
    if (state == 1 || state == 3) return true;
    PostErrorText(CTextRes::GetInstance()->LoadStringW(60754, 1));
    return false;
}

void CGoldTraderDlg::ShowSymbolSpecification(DWORD codeId)
{
    std::string json;
    if (BuildContractSpecJson(codeId, json)) GetTradeWindows()->ShowSpecification(codeId, json);
}

void CGoldTraderDlg::ShowMessageCenter(int id, const CString& url) { GetTradeWindows()->ShowMessageCenter(id, url); }

void CGoldTraderDlg::ApplyColourSchemeToTradeViews() { GetTradeWindows()->ApplyColourScheme(); }
