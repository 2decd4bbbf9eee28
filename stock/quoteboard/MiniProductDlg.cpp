/*
 * Builds and runs a dialog that moves products between a candidate grid and the grid of chosen
 * favourites. LoadBlocks turns ini entries into tabs, FillChosen reads the favourites block, and
 * FillCandidates lists the current tab's products except those in m_chosen. Buttons and double
 * clicks end in AddCode or RemoveCode, which change the chosen grid first, then m_chosen, then
 * refill the candidates. The grid and m_chosen must stay in step: m_chosen drives the candidate
 * filter and the limit, while OnConfirm reads the grid. OnConfirm compares that grid with
 * m_initial and is the one place here that alters the store.
 */
#include "quoteboard/MiniProductDlg.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "marketdata/Data.h"
#include "marketdata/InterfaceSymbol.h"
#include "marketdata/MarketFormat.h"
#include "platform/TextRes.h"
#include "platform/TradeRecords.h"
#include "quoteboard/GridManager.h"
#include "quoteboard/MiniModeWnd.h"
#include "quoteboard/ReportView.h"
#include "shell/MessageBoxes.h"
#include "tradesession/SymbolText.h"
#include "tradesession/TradeData.h"
#include "widgets/MemDCLy.h"
#include "win/ControlMessages.h"

#include <algorithm>

namespace {

constexpr UINT IDS_MINI_PRODUCT_CAPTION = 4941;
// Header texts of the two grids and the "favourites full" message.
constexpr UINT IDS_MINI_PRODUCT_CODE = 72500, IDS_MINI_PRODUCT_NAME = 72501;

// The four button rectangles are in dialog units and serve as anchors: OnSize looks them up by id
// and moves the skinned button of the same id there. Moving a button means editing its entry here.
const DialogTemplate kMiniProductTemplate = {IDD_MINI_PRODUCT,
                                             312,
                                             229,
                                             u"",
                                             8,
                                             true,
                                             {{IDOK, u"DEFBUTTON", 84, 208, 50, 14, 0, u"确定"},
                                              {IDCANCEL, u"BUTTON", 159, 208, 50, 14, 0, u"取消"},
                                              {IDC_MINI_ADD, u"BUTTON", 138, 73, 39, 16, 0, u"->"},
                                              {IDC_MINI_REMOVE, u"BUTTON", 138, 100, 39, 16, 0, u"<-"}}};
RAVN5_DIALOG_TEMPLATE(kMiniProductTemplate);

// Whether a block of the client ini gets a tab for the account type.
bool MiniPickerAcceptsBlock(int accountType, DWORD key)
{
    // Counted before the switch, but the fixed keys can overrule it both ways. With five tradable
    // codes, block 0x080306 gets a tab for type 1 and none for types 2 and 4; with no tradable
    // codes, 0x080301 still gets one for all three.
    const bool tradable = CData::GetInstance()->m_fenLei.CountTradableCodes(key) > 0;
    switch (accountType) {
    case 1: return key == 0x080301 || key == 0x080302 || tradable;
    case 2: return key == 0x080301 || (key != 0x080302 && key != 0x080306 && tradable);
    case 4: return key == 0x080301 || key == 0x080302 || (key != 0x080306 && tradable);
    default: return false;
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgMiniProduct, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_MINI_PRODUCT_TAB, OnTabMessage)
ON_MESSAGE(WM_MINI_PRODUCT_CONFIRM, OnConfirmButton)
ON_MESSAGE(WM_MINI_PRODUCT_CANCEL, OnCancelButton)
ON_MESSAGE(WM_MINI_PRODUCT_ADD, OnAddButton)
ON_MESSAGE(WM_MINI_PRODUCT_REMOVE, OnRemoveButton)
ON_MESSAGE(WM_NOTIFY, OnNotify)
END_MESSAGE_MAP()

CDlgMiniProduct::CDlgMiniProduct() : CDialog(IDD_MINI_PRODUCT)
{
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    // The grids take a LOGFONT for their cells while the buttons take the CFont, so both are kept
    // and describe the same face.
    m_font.GetLogFont(&m_lf);
}

// The window is destroyed here, while the member controls that are its children still exist;
// members are destructed only after this body has run.
CDlgMiniProduct::~CDlgMiniProduct() { DestroyWindow(); }

// Counts kept products as well as shown ones, because ChosenFull compares this limit with the sum
// of both lists.
int CDlgMiniProduct::GetChosenLimit() { return kBoardFavouritesLimit; }

// The block keeps its hidden products as well: together they stay within the
// limit.
bool CDlgMiniProduct::ChosenFull() const { return int(m_chosen.size() + m_kept.size()) >= GetChosenLimit(); }

BOOL CDlgMiniProduct::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tabs.Create(CRect(0, 0, 200, 25), this, IDC_MINI_PRODUCT_TABS);
    // The tab bar and the skinned buttons report through private messages, which the message map
    // routes to the handlers below.
    m_tabs.m_nNotifyMsg = WM_MINI_PRODUCT_TAB;
    m_tabs.m_nTabHeight = 25;
    m_tabs.m_crBack = MiniSkinColour(84);
    m_tabs.m_crFrame = MiniSkinColour(160);
    m_tabs.m_nStyle = 1;
    m_tabs.m_crSelFill = MiniSkinColour(85);
    m_tabs.m_crSelLine = MiniSkinColour(142);
    m_tabs.m_crSelText = MiniSkinColour(146);
    m_tabs.m_crOtherText = MiniSkinColour(145);

    const bool white = CUserUsageHabit::GetInstance()->GetTheme() == 1;
    CTextRes* texts = CTextRes::GetInstance();
    struct Face
    {
        CPngButtonEx* button;
        UINT id;
        UINT message;
        CString text;
    } faces[] = {{&m_btnConfirm, IDOK, WM_MINI_PRODUCT_CONFIRM, texts->LoadStringW(23711)},
                 {&m_btnCancel, IDCANCEL, WM_MINI_PRODUCT_CANCEL, texts->LoadStringW(23714)},
                 {&m_btnAdd, IDC_MINI_ADD, WM_MINI_PRODUCT_ADD, u"->"},
                 {&m_btnRemove, IDC_MINI_REMOVE, WM_MINI_PRODUCT_REMOVE, u"<-"}};
    for (Face& f : faces) {
        // Created with an empty rectangle; OnSize gives the button its place. It shares its id
        // with a template button, which OnSize hides.
        f.button->Create(f.text, CRect(0, 0, 0, 0), this, f.id, int(f.message));
        f.button->m_image.SetImage(white ? 640u : 645u, 3, 0, u"png");
        f.button->m_pTextFont = &m_font;
        f.button->m_crBack = MiniSkinColour(42);
        f.button->m_crText = MiniSkinColour(83);
    }

    // The tabs must exist before the first one can be selected.
    LoadBlocks();
    m_tabs.SetCurSel(0);
    m_tabs.ShowWindow(SW_SHOW);

    m_candidates.Create(CRect(0, 0, 0, 0), this, IDC_MINI_CANDIDATES);
    SetupGrid(m_candidates);
    m_chosenGrid.Create(CRect(0, 0, 0, 0), this, IDC_MINI_CHOSEN);
    SetupGrid(m_chosenGrid);
    m_candidates.ShowWindow(SW_SHOW);

    // The chosen list is filled first because FillCandidates leaves out whatever m_chosen holds;
    // in the other order favourites would appear in both grids.
    FillChosen();
    FillCandidates();
    SetWindowText(LoadLangText(IDS_MINI_PRODUCT_CAPTION));
    // Posted so that the layout runs once the controls exist. The zero arguments do no harm, since
    // OnSize ignores its parameters.
    PostMessage(WM_SIZE, 0, 0);
    return TRUE;
}

void CDlgMiniProduct::LoadBlocks()
{
    const int type = CConfig::GetInstance()->m_nPrdType;
    const CString ini = GetClientIniPath();
    // Entries are numbered from 1 without gaps: the first missing or zero blockid ends the list,
    // so with blockid1, blockid2 and blockid4 set, the fourth is not read.
    for (int k = 1;; ++k) {
        CString key;
        key.Format(u"blockid%d", k);
        const DWORD id = DWORD(GetClientIniInt(u"SELECTBLOCK", key, 0));
        if (id == 0) break;
        // Only the low 24 bits form the block key: 0x01080301 becomes 0x080301, the form the
        // account type check compares with.
        const DWORD block = id & 0xFFFFFF;
        if (!MiniPickerAcceptsBlock(type, block)) continue;
        // The table has a fixed number of slots: further blocks get no tab.
        if (m_nBlockCount >= kMiniProductMaxBlocks) {
            WriteLog(2, u"mini product picker: block %d beyond the %d tabs skipped", int(block), kMiniProductMaxBlocks);
            continue;
        }
        // Key and tab are appended together, so a tab's index is also its index in m_blockKeys.
        // The name is looked up by the ini number k, which runs ahead of the tab index once a
        // block has been refused.
        m_blockKeys[m_nBlockCount++] = block;
        m_tabs.AddTab(GetSelectBlockName(k));
    }
}

void CDlgMiniProduct::SetupGrid(CGridCtrl& grid)
{
    grid.SetListMode(TRUE);
    grid.SetSingleRowSelection(TRUE);
    grid.SetFixedColumnSelection(TRUE);
    grid.SetGridLines(0);
    grid.SetGridBkColor(MiniSkinColour(88));
    grid.SetEditable(FALSE);
    if (!grid.GetSafeHwnd()) return;
    if (CGridDefaultCell* cell = grid.GetDefaultCell(FALSE, FALSE)) cell->SetSelBackClr(MiniSkinColour(94));
    // Covers the three default cells that are fixed by row, column or both. The ordinary cell is
    // left out, as StyleRow colours the product rows cell by cell.
    for (BOOL r : {TRUE, FALSE})
        for (BOOL c : {TRUE, FALSE})
            if ((r || c) && grid.GetDefaultCell(r, c)) {
                grid.GetDefaultCell(r, c)->SetTextClr(MiniSkinColour(90));
                grid.GetDefaultCell(r, c)->SetBackClr(MiniSkinColour(88));
            }
    grid.SetRowCount(1);
    grid.SetColumnCount(2);
    // Row 0 is the heading, which is why the loops over products start at row 1 and a row below 1
    // is not taken for a product.
    grid.SetFixedRowCount(1);
    grid.SetItemText(0, 0, CTextRes::GetInstance()->LoadStringW(IDS_MINI_PRODUCT_CODE));
    grid.SetItemText(0, 1, CTextRes::GetInstance()->LoadStringW(IDS_MINI_PRODUCT_NAME));
    for (int c = 0; c < 2; ++c) grid.SetItemFont(0, c, &m_lf);
    grid.SetRowHeight(0, 26);
    grid.SetColumnWidth(0, 70);
    grid.SetColumnWidth(1, 100);
}

void CDlgMiniProduct::StyleRow(CGridCtrl& grid, int row, DWORD code)
{
    for (int c = 0; c < 2; ++c) {
        grid.SetItemBkColour(row, c, MiniSkinColour(88));
        grid.SetItemFgColour(row, c, MiniSkinColour(92));
        grid.SetItemSelBkColour(row, c, MiniSkinColour(94));
        grid.SetItemFont(row, c, &m_lf);
    }
    // Column 0 carries the product code as item data. Adding, removing, focus lookup and
    // confirming identify a row by this value and not by its text, so a row without it would not
    // be found.
    grid.SetItemData(row, 0, LPARAM(code));
    grid.SetModified(row, 0);
}

void CDlgMiniProduct::AppendChosenRow(DWORD code)
{
    tagSymbolTradeInfo info;
    CTradeData* td = CTradeData::GetInstance();
    td->GetSymbolTradeInfo(code, info);
    const int row = m_chosenGrid.InsertRow(u"");
    if (row < 0) return;
    m_chosenGrid.SetItemText(row, 1, td->GetShowNameW(info.strTradeName));
    tagDictItem item;
    // The code column prefers the dictionary's strNameEn; without a dictionary entry it falls back
    // to the part of the trade name after the last slash.
    if (CData::GetInstance()->m_dict.GetItem(code, item))
        m_chosenGrid.SetItemText(row, 0, item.strNameEn);
    else
        m_chosenGrid.SetItemText(row, 0, GetTextAfterLastSlashW(info.strTradeName));
    StyleRow(m_chosenGrid, row, code);
}

// The chosen grid lists the block in its own order; products that cannot be
// shown (no quote, not tradable) are kept aside and stay in the block.
void CDlgMiniProduct::FillChosen()
{
    m_chosenGrid.SetRedraw(FALSE);
    m_chosenGrid.DeleteNonFixedRows();
    m_chosen.clear();
    m_kept.clear();
    std::vector<int32_t> codes;
    CData* data = CData::GetInstance();
    data->m_ziXuan.GetBlockCodes(MiniFavouritesBlock(), codes);
    for (int32_t c : codes) {
        const DWORD code = DWORD(c);
        if (code == 0) continue;
        tagQuote q;
        // Both conditions must hold. The quote itself is not used further; the call only tells
        // whether there is one.
        const bool shown = data->m_marketData.GetOneMarket(code, q, nullptr, false) && IsBoardProductTradable(code);
        if (!shown) {
            m_kept.push_back(code);
            continue;
        }
        m_chosen.push_back(code);
        AppendChosenRow(code);
    }
    // Copied after the loop, so it holds the shown products only. OnConfirm removes nothing that
    // is not in this list, which is what protects the kept ones.
    m_initial = m_chosen;
    m_chosenGrid.SetRedraw(TRUE, TRUE);
    if (m_chosenGrid.GetSafeHwnd()) m_chosenGrid.Invalidate(FALSE);
}

void CDlgMiniProduct::FillCandidates()
{
    // Brings the tab bar in line when m_nCurrentTab was changed without it, so that the
    // highlighted tab matches the block listed.
    if (m_nCurrentTab != m_tabs.GetCurSel() && m_nCurrentTab < m_tabs.GetTabCount()) m_tabs.SetCurSel(m_nCurrentTab);
    m_candidates.SetRedraw(FALSE);
    m_candidates.DeleteNonFixedRows();
    const int64_t mask = int64_t(CClientConfig::GetInstance()->GetConfigInt(CFG_COMPANY_MODE));
    if (m_nCurrentTab >= 0 && m_nCurrentTab < m_nBlockCount) {
        CData* data = CData::GetInstance();
        CTradeData* td = CTradeData::GetInstance();
        const DWORD key = m_blockKeys[m_nCurrentTab];
        // The limit counts positions, not rows: if 30 of the first 100 are empty or filtered out,
        // 70 rows appear and position 100 is still not looked at. An empty position is skipped and
        // does not end the walk.
        for (int pos = 0; pos < kMiniProductMaxOffered; ++pos) {
            const DWORD code = data->m_fenLei.GetCodeAt(key, pos);
            if (code == 0) continue;
            tagDictItem item;
            if (!data->m_dict.GetItem(code, item)) continue;
            // One common bit is enough: permission 4 passes mask 6, permission 1 does not.
            if ((item.nPermission & uint64_t(mask)) == 0) continue;
            if (std::find(m_chosen.begin(), m_chosen.end(), code) != m_chosen.end()) continue;
            const RAVN5_DATA_SYMBOL* sym = CInterfaceSymbol::GetInstance()->FindBySymbolName(item.strSymbol);
            if (!sym || (sym->uTradeState != 1 && sym->uTradeState != 3)) continue;
            const int row = m_candidates.InsertRow(u"");
            if (row < 0) break;
            m_candidates.SetItemText(row, 1, item.strName);
            // The symbol is the default text. A product known to the trade data shows its
            // formatted contract name instead, or, if formatting fails or yields nothing, the end
            // of its trade name.
            CString first = item.strSymbol;
            if (const auto product = td->FindProductByName(CodeIntToString(code))) {
                CString contract;
                if (FormatFuturesContractName(item.strNameEn, contract) && !contract.IsEmpty())
                    first = contract;
                else
                    first = GetTextAfterLastSlashW(CString(product->strTradeName));
            }
            m_candidates.SetItemText(row, 0, first);
            StyleRow(m_candidates, row, code);
        }
    }
    if (m_candidates.GetSafeHwnd()) m_candidates.PostMessage(WM_VSCROLL, SB_TOP, 0);
    m_candidates.SetRedraw(TRUE, TRUE);
    if (m_candidates.GetSafeHwnd()) {
        m_candidates.Invalidate(FALSE);
        m_candidates.ResetScrollBars();
    }
}

// Changes the grid only; AddCode records the code in m_chosen afterwards. A caller that skips that
// step leaves the limit and the candidate filter working on the old list.
bool CDlgMiniProduct::AddChosen(DWORD code)
{
    if (code == 0) return false;
    for (int r = 1; r < m_chosenGrid.GetRowCount(); ++r)
        if (DWORD(m_chosenGrid.GetItemData(r, 0)) == code) return false;
    // Were the limit 20, 15 shown and 5 kept products would already refuse the next one.
    if (ChosenFull()) return false;
    AppendChosenRow(code);
    if (m_chosenGrid.GetSafeHwnd()) m_chosenGrid.Invalidate(FALSE);
    if (m_candidates.GetSafeHwnd()) m_candidates.Invalidate(FALSE);
    return true;
}

bool CDlgMiniProduct::RemoveChosen(DWORD code)
{
    for (int r = 1; r < m_chosenGrid.GetRowCount(); ++r)
        if (DWORD(m_chosenGrid.GetItemData(r, 0)) == code) {
            m_chosenGrid.DeleteRow(r);
            if (m_chosenGrid.GetSafeHwnd()) m_chosenGrid.Invalidate(FALSE);
            if (m_candidates.GetSafeHwnd()) m_candidates.Invalidate(FALSE);
            if (m_hWnd) Invalidate(FALSE);
            return true;
        }
    return false;
}

void CDlgMiniProduct::ShowFullMessage()
{
    ShowMessageBoxOwned(BoardFavouritesFullText(), 0, m_hWnd);
}

void CDlgMiniProduct::AddCode(DWORD code)
{
    if (code == 0) return;
    // A product that is already chosen must not raise the "full" message; it falls through to
    // AddChosen, which refuses it silently.
    const bool present = std::find(m_chosen.begin(), m_chosen.end(), code) != m_chosen.end();
    if (!present && ChosenFull()) {
        ShowFullMessage();
        return;
    }
    if (!AddChosen(code)) return;
    m_chosen.push_back(code);
    // Refilled after m_chosen has the new code, so that the product drops out of the candidates.
    FillCandidates();
}

void CDlgMiniProduct::RemoveCode(DWORD code)
{
    if (!RemoveChosen(code)) return;
    // Erased before the refill, so that the product can reappear among the candidates if the
    // current tab's block contains it.
    m_chosen.erase(std::remove(m_chosen.begin(), m_chosen.end(), code), m_chosen.end());
    FillCandidates();
}

DWORD CDlgMiniProduct::FocusCode(CGridCtrl& grid) const
{
    const CCellID f = grid.GetFocusCell();
    // Returns 0 for no focus or the heading row. Both users accept that: AddCode ignores 0, and
    // RemoveCode finds no row with it, since 0 never enters the chosen grid.
    if (f.row < 1 || f.row >= grid.GetRowCount()) return 0;
    return DWORD(grid.GetItemData(f.row, 0));
}

// Only what the user changed reaches the block: products removed from the
// chosen list leave it, added ones are appended in the order of adding, and
// products the list could not show stay where they are.
void CDlgMiniProduct::OnConfirm()
{
    CZiXuan& store = CData::GetInstance()->m_ziXuan;
    const CString block = MiniFavouritesBlock();
    std::vector<DWORD> now;
    for (int r = 1; r < m_chosenGrid.GetRowCount(); ++r) now.push_back(DWORD(m_chosenGrid.GetItemData(r, 0)));
    // Suppose the block holds A, B and a kept K, and the user removes A and adds C. A is missing
    // from the grid and is removed, C is not in the store and is added, and K is in neither list,
    // so it is not touched.
    for (DWORD code : m_initial)
        if (std::find(now.begin(), now.end(), code) == now.end()) store.RemoveCode(block, int32_t(code));
    for (DWORD code : now)
        if (!store.ContainsCode(block, int32_t(code))) store.AddCode(block, int32_t(code));
    store.Save();
    EndDialog(IDOK);
}

void CDlgMiniProduct::SelectTab(int tab)
{
    if (tab < 0 || tab >= m_tabs.GetTabCount()) return;
    m_tabs.SetCurSel(tab);
    m_nCurrentTab = tab;
    FillCandidates();
}

LRESULT CDlgMiniProduct::OnTabMessage(WPARAM, LPARAM)
{
    // The tab bar has already switched when this message arrives, so the index is read from it;
    // SelectTab works the other way and sets both.
    m_nCurrentTab = m_tabs.GetCurSel();
    FillCandidates();
    return 0;
}

LRESULT CDlgMiniProduct::OnConfirmButton(WPARAM, LPARAM)
{
    OnConfirm();
    return 1;
}

LRESULT CDlgMiniProduct::OnCancelButton(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 1;
}

LRESULT CDlgMiniProduct::OnAddButton(WPARAM, LPARAM)
{
    AddCode(FocusCode(m_candidates));
    return 1;
}

LRESULT CDlgMiniProduct::OnRemoveButton(WPARAM, LPARAM)
{
    RemoveCode(FocusCode(m_chosenGrid));
    return 1;
}

LRESULT CDlgMiniProduct::OnNotify(WPARAM, LPARAM lParam)
{
    const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    // The notification code is tested before iRow is read, because other notifications need not
    // carry the grid structure. Rows below 1 are rejected so that a double click on the heading
    // does nothing.
    if (!nm || nm->hdr.code != NM_DBLCLK || nm->iRow < 1) return 0;
    if (nm->hdr.idFrom == IDC_MINI_CANDIDATES && nm->iRow < m_candidates.GetRowCount()) {
        AddCode(DWORD(m_candidates.GetItemData(nm->iRow, 0)));
        Invalidate(FALSE);
    } else if (nm->hdr.idFrom == IDC_MINI_CHOSEN && nm->iRow < m_chosenGrid.GetRowCount()) {
        RemoveCode(DWORD(m_chosenGrid.GetItemData(nm->iRow, 0)));
    }
    return 0;
}

void CDlgMiniProduct::OnSize(UINT, int, int)
{
    if (m_tabs.GetSafeHwnd()) m_tabs.MoveWindow(14, 10, 235, 25);
    // The grids are placed in fixed pixels, spanning 15 to 195 and 275 to 455 across, with an 80
    // pixel gap. OnPaint draws its frames from these same rectangles.
    m_rcCandidates.SetRect(15, 35, 15 + 180, 35 + 290);
    m_rcChosen.SetRect(275, 35, 275 + 180, 35 + 290);
    if (m_candidates.GetSafeHwnd()) m_candidates.MoveWindow(m_rcCandidates);
    if (m_chosenGrid.GetSafeHwnd()) m_chosenGrid.MoveWindow(m_rcChosen);
    // The skinned buttons take the places of the template's hidden ones.
    struct Anchor
    {
        UINT id;
        CPngButtonEx* button;
    } anchors[] = {
        {IDC_MINI_ADD, &m_btnAdd}, {IDC_MINI_REMOVE, &m_btnRemove}, {IDOK, &m_btnConfirm}, {IDCANCEL, &m_btnCancel}};
    const DialogTemplate* t = FindDialogTemplate(IDD_MINI_PRODUCT);
    for (const Anchor& a : anchors) {
        if (!t || !a.button->GetSafeHwnd()) continue;
        for (const DialogItem& it : t->items)
            if (it.nId == a.id) a.button->MoveWindow(MapDialogUnits(CRect(it.x, it.y, it.x + it.cx, it.y + it.cy)));
        CWnd* item = GetDlgItem(int(a.id));
        // Both buttons carry the same id, so the lookup may return the skinned one; the comparison
        // keeps it from being hidden.
        if (item && item != a.button) item->ShowWindow(SW_HIDE);
    }
    Invalidate(FALSE);
}

void CDlgMiniProduct::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, MiniSkinColour(42));
    CPen pen(PS_SOLID, 1, MiniSkinColour(160));
    CPen* oldPen = mem.SelectObject(&pen);
    CGdiObject* oldBrush = mem.SelectStockObject(NULL_BRUSH);
    for (CRect r : {m_rcCandidates, m_rcChosen}) {
        if (r.IsRectEmpty()) continue;
        // The frame lies one pixel outside the grid, which would otherwise cover it: 15, 35, 195,
        // 325 becomes 14, 34, 196, 326. The null brush leaves the inside unpainted.
        r.InflateRect(1, 1);
        mem.Rectangle(&r);
    }
    // The old pen goes back before the local one is destroyed, since a GDI object must not be
    // deleted while selected into a device context.
    mem.SelectObject(oldPen);
    mem.SelectObject(oldBrush);
}
