// The account block of the positions panel: its eight figures, their colours,
// hiding them, and the margin warning.
#include "tradepanels/DlgIndent.h"

#include "core/UserUsageHabit.h"
#include "marketdata/State.h"
#include "platform/TradeRecords.h"
#include "tradepanels/TradePanelCommon.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "tradepanels/IndentPane.h"

namespace {

// Figures are live while the trade session is logged in.
bool AreFiguresLive() { return IsIndentTradeLoggedIn(); }

int ToggleStoredAccountHide()
{
    const int h = GetUserSettingInt(u"IndentInfo", u"AccountHide", 0) == 0 ? 1 : 0;
    SetUserSettingInt(u"IndentInfo", u"AccountHide", h);
    return h;
}

} // namespace

void CDlgIndent::UpdateAccountLine()
{
    CTradeData* store = CTradeData::GetInstance();
    const RAVN5_ACCOUNT_INFO& acc = store->GetCurrentAccount();
    const tagTradeUserInfo& user = store->GetUser();
    const CString currency = store->GetGroup().Currency;
    // A guest's figures are always hidden; the setting is written here, where
    // the figures are computed, never while painting.
    if (CState::s_bGuestLogin.load() && GetUserSettingInt(u"IndentInfo", u"AccountHide", 0) != 1)
        SetUserSettingInt(u"IndentInfo", u"AccountHide", 1);
    m_bAccountHide = GetUserSettingInt(u"IndentInfo", u"AccountHide", 0) != 0 ? 1 : 0;

    CString account;
    if (!user.Name().IsEmpty())
        account.Format(u"%s(%s)", user.Name(), currency);
    else
        account.Format(u"%d(%s)", static_cast<int>(user.uID), currency);
    const double B = acc.Balance;
    const double F = store->m_dHoldingProfitTotal;
    const double M = acc.Margin;
    tagAccountFigures figures;
    ComputeAccountFigures(figures, account, B, F, M, acc.MarginCall, acc.MarginStopout, AreFiguresLive());
    for (int i = 0; i < 8; ++i) m_strAccountValue[i] = figures.strValue[i];
    m_clrValue[0] = figures.clrEquity;
    m_clrValue[1] = figures.clrProfit;
    m_clrValue[2] = figures.clrStopOut;
    RunMarginWarning(acc.MarginStopout, B + F);
    InvalidateAccountFigures();
}

void CDlgIndent::RefreshAccountLine()
{
    UpdateAccountLine();
    InvalidateAccountFigures();
}

// Every quote changes the figures: only their rows are repainted, not the
// panel with its grids.
void CDlgIndent::InvalidateAccountFigures()
{
    if (!m_hWnd) return;
    CRect area;
    for (const RECT& r : m_rcAccountItem) {
        const CRect item(r);
        if (!item.IsRectEmpty()) area.UnionRect(area, item);
    }
    if (area.IsRectEmpty())
        Invalidate(FALSE); // not laid out yet
    else
        InvalidateRect(&area, FALSE);
}

void CDlgIndent::OnAccountGridClick(int row, int col)
{
    if (col != 2) return;
    if (row == 1) {
        m_bAccountHide = ToggleStoredAccountHide();
        if (m_bAccountHide)
            m_gridAccount.SetCellImage(1, 2, 662, 3, 0);
        else
            m_gridAccount.SetCellImage(1, 2, 654, 4, 0);
        UpdateAccountLine();
        Invalidate();
    } else if (row == 2) {
        OpenIndentAccountPage(u"存款");
    }
}

LRESULT CDlgIndent::OnToggleAccountHide(WPARAM, LPARAM)
{
    if (CState::s_bGuestLogin.load()) return 0;
    m_bAccountHide = ToggleStoredAccountHide();
    if (m_btnAccountHide.GetSafeHwnd()) {
        if (m_bAccountHide)
            m_btnAccountHide.m_image.SetImage(662, 3, 0, u"png");
        else
            m_btnAccountHide.m_image.SetImage(654, 4, 0, u"png");
        m_btnAccountHide.Invalidate();
    }
    UpdateAccountLine();
    Invalidate();
    return 0;
}
