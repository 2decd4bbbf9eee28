#include "tradepanels/DlgAccount.h"
#include "win/WindowPlacement.h"
#include "tradepanels/TradePanelsState.h"

#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "platform/TradeRecords.h"
#include "shell/MainFrm.h"
#include "tradepanels/DlgIndent.h"
#include "tradepanels/IndentPane.h"
#include "tradepanels/TradePanelCommon.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "widgets/MemDCLy.h"
#include "win/Messages.h"

#include <algorithm>
#include <memory>

namespace {

// An empty popup of 186 x 90 dialog units; the window draws its own frame.
const DialogTemplate kAccountSummaryTemplate{IDD_ACCOUNT_SUMMARY, 186, 90, u"", 9, false, {}};
RAVN5_DIALOG_TEMPLATE(kAccountSummaryTemplate);

constexpr int kAccountRolePanelBack = 167;
constexpr int kAccountRoleValueText = 98;
constexpr int kAccountRoleLabelText = 109;
constexpr UINT kAccountCodeFigures = 174;

// Labels by cell: (row, column 0) and (row, column 2), in the language in
// use, at creation and after a language switch alike (the margin cell is
// the margin's own label, never the free margin's).
struct tagAccountLabel
{
    int row, col;
    UINT textId;
};
const tagAccountLabel kSummaryLabels[] = {
    {0, 0, 16018}, {1, 0, 61578}, {1, 2, 16021}, {2, 0, 62203}, {2, 2, 16036},
    {3, 0, 46156}, {3, 2, 16030}, {4, 0, 16033}, {4, 2, 46159},
};
constexpr UINT kAccountTitleText = 16015;

// Freed by DestroyAccountSummaryWindow before the windowing ends, never by
// the static destructors after it.
#define g_pAccountSummary (TradePanelsState().pAccountSummary)

// Centred on the program's frame (the controller's window that owns it is
// never shown); when that would lay it over the positions panel it moves up
// to sit just above the panel where the frame has room, so that every column
// of the lists stays within reach while the figures are open.
void PlaceAccountSummary(CDlgAccount* dlg)
{
    CWnd* frame = CMainFrame::GetMainFrame();
    CentreOnOwner(dlg, frame && frame->IsWindowVisible() ? frame : dlg->m_pParentWnd);
    CDlgIndent* panel = GetPositionsPanel();
    if (!panel || !panel->GetSafeHwnd() || !panel->IsWindowVisible()) return;
    CRect mine, under, both;
    dlg->GetWindowRect(&mine);
    panel->GetWindowRect(&under);
    if (!both.IntersectRect(mine, under)) return;
    const CRect area = GetWorkAreaAt(mine.CenterPoint());
    const int top = std::max<int>(area.top, under.top - mine.Height());
    dlg->MoveWindow(mine.left, top, mine.Width(), mine.Height());
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgAccount, IBaseSkinDialog)
ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_USER + 1, OnDataUpdate)
END_MESSAGE_MAP()

CDlgAccount::CDlgAccount() : IBaseSkinDialog(IDD_ACCOUNT_SUMMARY)
{
    auto make = [](CFont& f, int h, int w) {
        f.CreateFont(h, 0, 0, 0, w, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                     FF_SWISS, u"宋体");
    };
    make(m_fontGrid, 14, FW_NORMAL);
    make(m_fontSmall, 12, FW_NORMAL);
    make(m_fontBold, 13, FW_BOLD);
    make(m_fontSmall2, 12, FW_NORMAL);
}

CDlgAccount::~CDlgAccount()
{
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CDlgAccount::OnInitDialog()
{
    IBaseSkinDialog::OnInitDialog();
    CTradeData::GetInstance()->AddObserver(m_hWnd);
    MoveWindow(0, 0, 550, 250);
    m_grid.Create(CRect(), this, IDC_ACCOUNT_SUMMARY_GRID, 0x50000000);
    InitGrid();
    LayoutGrid();
    LOGFONT lf{};
    m_fontGrid.GetLogFont(&lf);
    const COLORREF back = CColorManager::GetInstance()->GetColor(kAccountRolePanelBack);
    m_grid.SetGridBkColor(back);
    for (int r = 0; r < 5; ++r) {
        m_grid.SetRowHeight(r, 35);
        for (int c = 0; c < 4; ++c) {
            m_grid.SetItemFormat(r, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            m_grid.SetItemFont(r, c, &lf);
            if (c % 2) m_grid.SetItemText(r, c, u"0");
        }
    }
    m_grid.SetItemText(0, 2, u"");
    m_grid.SetItemText(0, 3, u"");
    for (int c = 0; c < 4; ++c) m_grid.SetColumnWidth(c, (c % 2) ? 150 : 100);
    m_grid.EnableWindow(FALSE);
    PlaceAccountSummary(this);
    ReloadTexts();
    // The cells take the skin's colours from the start: fixed dark cells
    // stood out as a black block in the white skin.
    ApplySkin();
    return TRUE;
}

void CDlgAccount::InitGrid()
{
    m_grid.SetRowCount(5);
    m_grid.SetColumnCount(4);
    m_grid.SetFixedRowCount(0);
    m_grid.SetFixedColumnCount(0);
    m_grid.SetListMode(FALSE);
    m_grid.SetEditable(FALSE);
    m_grid.SetGridBkColor(0x111111);
    m_grid.SetGridLineColor(0x777777);
}

void CDlgAccount::LayoutGrid()
{
    if (!m_grid.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    m_grid.MoveWindow(15, 25, rc.Width() - 30, rc.Height() - 40);
}

void CDlgAccount::UpdateAccountValues()
{
    if (!m_grid.GetSafeHwnd()) return;
    CTradeData* store = CTradeData::GetInstance();
    const RAVN5_ACCOUNT_INFO& acc = store->GetCurrentAccount();
    const tagTradeUserInfo& user = store->GetUser();
    CString name = user.Name();
    if (name.IsEmpty()) name.Format(u"%d", static_cast<int>(user.uID));
    const double B = acc.Balance, F = store->m_dHoldingProfitTotal, M = acc.Margin;
    // The same figures, rounding and margin level as the panel's block.
    tagAccountFigures f;
    ComputeAccountFigures(f, name, B, F, M, acc.MarginCall, acc.MarginStopout, IsIndentTradeLoggedIn());
    m_grid.SetRedraw(FALSE);
    m_grid.SetItemText(0, 1, name);
    m_grid.SetItemText(1, 1, IsIndentTradeLoggedIn() ? CString(store->GetGroup().Currency) : CString(u"---"));
    m_grid.SetItemText(1, 3, f.strValue[1]);
    m_grid.SetItemText(2, 1, f.strValue[2]);
    m_grid.SetItemText(2, 3, f.strValue[4]);
    m_grid.SetItemText(3, 1, f.strValue[3]);
    m_grid.SetItemFgColour(3, 1, f.clrStopOut);
    m_grid.SetItemText(3, 3, f.strValue[5]);
    m_grid.SetItemText(4, 1, f.strValue[6]);
    m_grid.SetItemFgColour(4, 1, f.clrProfit);
    m_grid.SetItemText(4, 3, f.strValue[7]);
    // One warning per crossing for the whole program, whichever window
    // computes the figures first.
    RunMarginWarning(acc.MarginStopout, B + F);
    m_grid.SetRedraw(TRUE, TRUE);
    m_grid.Invalidate();
}

void CDlgAccount::ReloadTexts()
{
    SetWindowText(LoadLangText(kAccountTitleText));
    for (const tagAccountLabel& l : kSummaryLabels) m_grid.SetItemText(l.row, l.col, LoadLangText(l.textId));
    m_grid.Invalidate();
}

void CDlgAccount::ApplySkin()
{
    CColorManager* colors = CColorManager::GetInstance();
    const COLORREF back = colors->GetColor(kAccountRolePanelBack);
    m_grid.SetGridBkColor(back);
    for (int r = 0; r < m_grid.GetRowCount(); ++r)
        for (int c = 0; c < m_grid.GetColumnCount(); ++c) {
            m_grid.SetItemBkColour(r, c, back);
            m_grid.SetItemFgColour(r, c, colors->GetColor((c % 2) ? kAccountRoleValueText : kAccountRoleLabelText));
        }
    UpdateAccountValues();
    Invalidate();
}

BOOL CDlgAccount::PreTranslateMessage(MSG* pMsg)
{
    // Only the Enter key itself is swallowed: a command or any other message
    // that happens to carry 13 goes on.
    return pMsg && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN;
}

void CDlgAccount::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(kAccountRolePanelBack));
    CPen pen(PS_SOLID, 1, 0x777777);
    CPen* old = mem.SelectObject(&pen);
    mem.MoveTo(16, 24);
    mem.LineTo(rc.Width() - 29, 24);
    mem.SelectObject(old);
    DrawCaption(&mem);
    // Its close box shows: the window has no other way to be closed.
    DrawCloseBox(&mem);
}

void CDlgAccount::OnSize(UINT type, int cx, int cy)
{
    IBaseSkinDialog::OnSize(type, cx, cy);
    m_rcClose = CRect(cx - 20, 3, cx - 5, 18);
    LayoutGrid();
}

LRESULT CDlgAccount::OnDataUpdate(WPARAM code, LPARAM)
{
    if (code == kAccountCodeFigures) UpdateAccountValues();
    return 0;
}

CDlgAccount* GetAccountSummaryWindow()
{
    if (!g_pAccountSummary) {
        auto dlg = std::make_unique<CDlgAccount>();
        if (!dlg->Create(IDD_ACCOUNT_SUMMARY, GetGoldTraderDlg())) return nullptr;
        dlg->ShowWindow(SW_HIDE);
        g_pAccountSummary = dlg.release();
    }
    return g_pAccountSummary;
}

void ShowAccountSummaryWindow()
{
    CDlgAccount* dlg = GetAccountSummaryWindow();
    if (!dlg) return;
    dlg->UpdateAccountValues();
    // Placed again each time it opens, in front.
    PlaceAccountSummary(dlg);
    dlg->ShowWindow(SW_SHOW);
}

void DestroyAccountSummaryWindow()
{
    CDlgAccount* dlg = g_pAccountSummary;
    g_pAccountSummary = nullptr;
    delete dlg;
}

void ReloadAccountSummaryTexts()
{
    if (g_pAccountSummary) g_pAccountSummary->ReloadTexts();
}

void UpdateAccountSummaryWindow()
{
    if (g_pAccountSummary) g_pAccountSummary->UpdateAccountValues();
}
