/*
 * Lets the user pick a product from block tabs or by a pinyin search, and returns its code and
 * class key. ReadBlockList fills m_tabKeys from the client's settings; m_nCurTab and m_nPageOffset
 * then choose the part of a block that ShowBlockPage and FillPage put in the grid. AddProductRow
 * keeps a copy of each listed item in m_rows and stores its address in the row, where OnConfirm
 * reads it back as the result. Tabs have to be created before the blocks are read, and the grid
 * before a page is shown.
 */
#include "quoteboard/DlgProduct.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "kline/ChartViewHooks.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "platform/TextRes.h"
#include "quoteboard/GridManager.h"
#include "shell/MessageBoxes.h"
#include "tradesession/SymbolText.h"
#include "tradesession/TradeData.h"
#include "widgets/MemDCLy.h"
#include "win/ControlMessages.h"

namespace {

// Headings of the three columns: code, name, pinyin initials.
constexpr UINT kProductHeadCode = 72801;
constexpr UINT kProductHeadName = 72802;
constexpr UINT kProductHeadPinyin = 72803;
constexpr UINT kProductTextTitle = 107;
constexpr UINT kProductTextQuery = 108;
constexpr UINT kProductTextNoChinese = 4936;
constexpr UINT kProductTextNoRow = 4937;

const DialogTemplate kProductTemplate{IDD_PRODUCT_PICKER,
                                      277,
                                      228,
                                      u"代码对照",
                                      8,
                                      true,
                                      {
                                          {IDC_PRODUCT_LABEL, u"STATIC", 10, 186, 41, 8, kProductTextTitle, nullptr},
                                          {IDC_PRODUCT_SEARCH, u"EDIT", 52, 184, 65, 12, 0, nullptr},
                                          {IDC_PRODUCT_QUERY, u"BUTTON", 123, 183, 42, 16, 0, nullptr},
                                          {IDC_PRODUCT_NEXT, u"BUTTON", 228, 183, 42, 16, 0, nullptr},
                                          {IDC_PRODUCT_PREV, u"BUTTON", 181, 183, 42, 16, 0, nullptr},
                                          {IDOK, u"BUTTON", 228, 207, 42, 16, 0, nullptr},
                                      }};
RAVN5_DIALOG_TEMPLATE(kProductTemplate);

// The template buttons' places, which the PNG buttons take.
CRect ProductButtonRect(UINT id)
{
    for (const DialogItem& it : kProductTemplate.items)
        if (it.nId == id) return MapDialogUnits(CRect(it.x, it.y, it.x + it.cx, it.y + it.cy), kProductTemplate.fontSize);
    return CRect();
}

COLORREF ProductColour(int entry) { return CColorManager::GetInstance()->GetColor(entry); }

// Only the low eight bits count; an item passes when its attr[0] shares a set bit with them. With
// a mask of 1, attr[0] = 3 passes and attr[0] = 2 does not.
int ProductCompanyMask() { return CClientConfig::GetInstance()->GetConfigInt(CFG_COMPANY_MODE) & 0xFF; }

CString ProductPinyinOf(const tagDictItem& item)
{
    CString out;
    AssignPinyinInitials(item.strNameGB, out);
    return out;
}

} // namespace

// The mode has to be set before DoModal, because OnInitDialog picks the caption by it. The result
// points to a copy the dialog owns, so its values are taken out before dlg goes out of scope. On
// false both outputs keep what the caller had in them.
bool RunProductPicker(int nMode, CWnd* pOwner, DWORD& nCode, DWORD& nClassKey)
{
    CDlgProduct dlg(pOwner);
    dlg.m_nMode = nMode;
    if (dlg.DoModal() != IDOK || !dlg.GetResult()) return false;
    nCode = dlg.GetResult()->nCodeId;
    nClassKey = dlg.GetResult()->ClassKey();
    return true;
}

BEGIN_MESSAGE_MAP(CDlgProduct, CDialog)
ON_MESSAGE(WM_PRODUCT_TAB, OnTabMsg)
ON_MESSAGE(WM_PRODUCT_OK, OnOkMsg)
ON_MESSAGE(WM_PRODUCT_PREV, OnPrevMsg)
ON_MESSAGE(WM_PRODUCT_NEXT, OnNextMsg)
ON_MESSAGE(WM_PRODUCT_QUERY, OnQueryMsg)
ON_MESSAGE(WM_NOTIFY, OnNotifyMsg)
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CDlgProduct::CDlgProduct(CWnd* pParent) : CDialog(IDD_PRODUCT_PICKER, pParent)
{
    m_strCaption = LoadLangText(kProductTextTitle);
}

CDlgProduct::~CDlgProduct() = default;

BOOL CDlgProduct::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_strCaption = LoadLangText(m_nMode == 2 ? 4941 : (m_nMode == 3 ? 4942 : kProductTextTitle));
    // Proof quality, Swiss family.
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");

    CRect client;
    GetClientRect(&client);
    m_tabs.Create(CRect(10, 10, client.Width() - 10, 35), this, IDC_PRODUCT_TABS);
    m_tabs.m_nNotifyMsg = WM_PRODUCT_TAB;
    m_tabs.m_nStyle = 1;
    m_tabs.m_nTabHeight = 25;
    m_tabs.m_crBack = ProductColour(84);
    m_tabs.m_crSelFill = ProductColour(85);
    m_tabs.m_crSelLine = ProductColour(142);
    m_tabs.m_crSelText = ProductColour(146);
    m_tabs.m_crOtherText = ProductColour(145);

    const UINT image = CUserUsageHabit::GetInstance()->GetTheme() == 1 ? 640 : 645;
    struct tagButtonSpec
    {
        CPngButtonEx* button;
        CString text;
        UINT id;
        UINT msg;
    };
    const tagButtonSpec buttons[4] = {
        {&m_btnQuery, LoadLangText(kProductTextQuery), IDC_PRODUCT_QUERY, WM_PRODUCT_QUERY},
        {&m_btnPrev, LoadLangText(33547), IDC_PRODUCT_PREV, WM_PRODUCT_PREV},
        {&m_btnNext, LoadLangText(33548), IDC_PRODUCT_NEXT, WM_PRODUCT_NEXT},
        {&m_btnOk, CTextRes::GetInstance()->LoadStringW(23711), IDOK, WM_PRODUCT_OK},
    };
    for (const tagButtonSpec& b : buttons) {
        // The template's buttons only mark places: each is hidden and a PNG button with the same
        // id is put on its rectangle.
        if (CWnd* t = GetDlgItem(static_cast<int>(b.id))) t->ShowWindow(SW_HIDE);
        b.button->Create(b.text, ProductButtonRect(b.id), this, b.id, static_cast<int>(b.msg));
        b.button->m_image.SetImage(image, 3, 1, u"png");
        b.button->m_pTextFont = &m_font;
        b.button->m_crText = ProductColour(83);
    }

    ReadBlockList();

    const std::vector<tagPickerColumn> cols{{LoadLangText(kProductHeadCode), 80},
                                            {LoadLangText(kProductHeadName), 150},
                                            {LoadLangText(kProductHeadPinyin), 150}};
    m_grid.CreateList(CRect(11, 35, client.Width() - 11, client.Height() - 84), this, IDC_PRODUCT_GRID, cols, TRUE,
                      FALSE);
    m_grid.SetRowHeight(0, 26);

    if (CWnd* label = GetDlgItem(IDC_PRODUCT_LABEL)) label->SetWindowText(LoadLangText(kProductTextTitle));
    m_btnPrev.EnableAndRefresh(FALSE);
    m_btnNext.EnableAndRefresh(FALSE);
    SetWindowText(m_strCaption);
    ShowBlockPage();
    Layout();
    return TRUE;
}

void CDlgProduct::ReadBlockList()
{
    m_tabKeys.clear();
    CFenLei& fenLei = CData::GetInstance()->m_fenLei;
    // Blocks are numbered from 1 and the first missing or zero id ends the list, so an entry after
    // a gap is not read. Skipped blocks take no tab: with only block 2 hidden, block 3 gets index
    // 1 in m_tabKeys.
    for (int i = 1;; ++i) {
        CString idKey, showKey;
        idKey.Format(u"blockid%d", i);
        showKey.Format(u"blockshow%d", i);
        const int key = GetClientIniInt(u"SELECTBLOCK", idKey, 0);
        if (key == 0) break;
        if (GetClientIniInt(u"SELECTBLOCK", showKey, 1) == 0) continue;
        // Only the low 24 bits form the key: 0x01080301 becomes 0x080301. The two keys named in
        // the next test keep their tab even without tradable codes.
        const DWORD k = DWORD(key) & 0xFFFFFF;
        if (k != 0x080301 && k != 0x080302 && fenLei.CountTradableCodes(k) <= 0) continue;
        if (static_cast<int>(m_tabKeys.size()) >= kProductMaxTabs) {
            // The tab keys hold eleven blocks; later ones are left out.
            WriteLog(3, u"product picker: block %d left out, %d tabs at most", i, kProductMaxTabs);
            continue;
        }
        // Key and tab are added together, which lets a tab's index serve as the index of its key.
        m_tabKeys.push_back(k);
        if (m_tabs.GetSafeHwnd()) m_tabs.AddTab(GetSelectBlockName(i));
    }
}

// The dictionary lookup writes into item before the other checks run, so item is meant for use
// only when the answer is true.
bool CDlgProduct::AcceptProduct(DWORD code, tagDictItem& item)
{
    if (code == 0 || !CData::GetInstance()->m_dict.GetItem(code, item)) return false;
    if ((ProductCompanyMask() & int(item.attr[0])) == 0) return false;
    // Products of class 3 need a board product with a symbol; the others have to be tradable on
    // the board.
    if (item.cls[0] == 3) {
        const auto product = FindBoardProduct(code);
        return product && product->pSymbol;
    }
    return IsBoardProductTradable(code);
}

void CDlgProduct::FillPage()
{
    m_grid.DeleteAllRows();
    if (m_nCurTab < 0 || m_nCurTab >= static_cast<int>(m_tabKeys.size())) return;
    CFenLei& fenLei = CData::GetInstance()->m_fenLei;
    const DWORD key = m_tabKeys[size_t(m_nCurTab)];
    // Every page lists what the first page would: the same company and trade
    // checks wherever the user pages to.
    for (int i = m_nPageOffset; i < m_nPageOffset + kProductPageRows; ++i) {
        tagDictItem item;
        // The offset counts positions in the block, not rows shown. A refused product is not
        // replaced by a later one, so a page can list fewer than kProductPageRows rows.
        if (AcceptProduct(fenLei.GetCodeAt(key, i), item)) AddProductRow(item, ProductPinyinOf(item));
    }
    m_grid.Invalidate();
}

void CDlgProduct::ShowBlockPage()
{
    if (m_nCurTab != -1 && m_tabs.GetSafeHwnd() && m_tabs.GetCurSel() != m_nCurTab) {
        m_tabs.m_nCurSel = m_nCurTab;
        m_tabs.Invalidate();
    }
    const bool hasTab = m_nCurTab >= 0 && m_nCurTab < static_cast<int>(m_tabKeys.size());
    const int count = hasTab ? CData::GetInstance()->m_fenLei.GetCodeCount(m_tabKeys[size_t(m_nCurTab)]) : 0;
    // Next needs at least one position beyond this page: at offset 0, a block of exactly
    // kProductPageRows codes leaves it disabled.
    m_btnNext.EnableAndRefresh(m_nPageOffset + kProductPageRows < count ? TRUE : FALSE);
    m_btnPrev.EnableAndRefresh(m_nPageOffset > 0 ? TRUE : FALSE);
    FillPage();
}

void CDlgProduct::OnTabChanged(int nTab)
{
    if (nTab < 0 || nTab >= static_cast<int>(m_tabKeys.size())) return;
    m_nCurTab = nTab;
    // A new tab starts at its first page.
    m_nPageOffset = 0;
    ShowBlockPage();
}

void CDlgProduct::OnNextPage()
{
    if (m_nCurTab < 0 || m_nCurTab >= static_cast<int>(m_tabKeys.size())) return;
    const int count = CData::GetInstance()->m_fenLei.GetCodeCount(m_tabKeys[size_t(m_nCurTab)]);
    // The same limit as the Next button's, tested again so that a message arriving while the
    // button is disabled cannot page past the end.
    if (m_nPageOffset + kProductPageRows >= count) return;
    m_nPageOffset += kProductPageRows;
    ShowBlockPage();
}

void CDlgProduct::OnPrevPage()
{
    if (m_nPageOffset <= 0) return;
    m_nPageOffset = std::max(0, m_nPageOffset - kProductPageRows);
    ShowBlockPage();
}

void CDlgProduct::OnSearch()
{
    CString text;
    if (CWnd* e = GetDlgItem(IDC_PRODUCT_SEARCH)) e->GetWindowText(text);
    // Checked before the grid is touched, so a refused text leaves the current list standing.
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] >= 160) {
            ShowMessageBoxOwned(LoadLangText(kProductTextNoChinese), 0, nullptr);
            return;
        }
    // An empty text ends a search: the search changed neither tab nor offset, so the page shown
    // before it comes back.
    if (text.IsEmpty()) {
        ShowBlockPage();
        return;
    }
    m_grid.DeleteAllRows();
    std::map<int, std::unique_ptr<tagDictItem>> found;
    CData::GetInstance()->m_dict.SearchByPinyin(text, found);
    for (const auto& [order, item] : found) {
        (void)order;
        if (!item || (ProductCompanyMask() & int(item->attr[0])) == 0) continue;
        if (!FindBoardProduct(item->nCodeId)) continue;
        AddProductRow(*item, ProductPinyinOf(*item));
    }
    // Matches are listed in one go, without pages. ShowBlockPage sets both buttons again when the
    // user returns to a block.
    m_btnPrev.EnableAndRefresh(FALSE);
    m_btnNext.EnableAndRefresh(FALSE);
    m_grid.Invalidate();
}

void CDlgProduct::AddProductRow(const tagDictItem& item, const CString& pinyin)
{
    // The code column prefers the formatted contract name, then the text taken from the board
    // symbol's name. The dictionary's symbol stays when the board has no such product or neither
    // of the two is available.
    CString code = item.strSymbol;
    if (const auto product = FindBoardProduct(item.nCodeId)) {
        CString contract;
        if (FormatFuturesContractName(item.strNameEn, contract) && !contract.IsEmpty())
            code = contract;
        else if (product->pSymbol)
            code = GetTextAfterLastSlashW(product->pSymbol->Name);
    }
    // Held through unique_ptr, the copy keeps its address while m_rows grows, so the pointer given
    // to the grid stays valid.
    m_rows.push_back(std::make_unique<tagDictItem>(item));
    const int row = m_grid.InsertItem(-1, code, item.strName, LPARAM(m_rows.back().get()));
    // InsertItem's index leaves out the heading rows and SetItemText counts them: with one heading
    // row, index 0 is written at row 1.
    if (row >= 0) m_grid.SetItemText(row + m_grid.GetFixedRowCount(), 2, pinyin);
}

void CDlgProduct::OnConfirm()
{
    if (m_nMode == -1) {
        EndDialog(IDOK);
        return;
    }
    const int row = m_grid.GetFocusCell().row;
    // The focus cell counts heading rows and the item data does not: with one heading row, focus
    // on row 3 reads item 2. A heading or a negative row is turned away here.
    if (row < m_grid.GetFixedRowCount() || row >= m_grid.GetRowCount()) {
        ShowMessageBoxOwned(LoadLangText(kProductTextNoRow), 0, nullptr);
        return;
    }
    m_pResult = reinterpret_cast<const tagDictItem*>(m_grid.GetItemData(row - m_grid.GetFixedRowCount()));
    if (!m_pResult) return;
    EndDialog(IDOK);
}

LRESULT CDlgProduct::OnNotifyMsg(WPARAM wParam, LPARAM lParam)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (wParam == IDC_PRODUCT_GRID && hdr && hdr->code == NM_DBLCLK && m_nMode != -1) OnConfirm();
    return 0;
}

void CDlgProduct::Layout()
{
    CRect client;
    GetClientRect(&client);
    // Size messages can come before OnInitDialog has created the children, hence the test of each
    // window.
    if (m_tabs.GetSafeHwnd()) m_tabs.MoveWindow(10, 10, client.Width() - 20, 25);
    if (m_grid.GetSafeHwnd()) m_grid.MoveWindow(11, 35, client.Width() - 22, std::max(0, client.Height() - 84 - 35));
    const std::pair<UINT, CPngButtonEx*> buttons[4] = {
        {IDC_PRODUCT_QUERY, &m_btnQuery}, {IDC_PRODUCT_PREV, &m_btnPrev}, {IDOK, &m_btnOk}, {IDC_PRODUCT_NEXT, &m_btnNext}};
    for (const auto& [id, button] : buttons)
        if (button->GetSafeHwnd()) button->MoveWindow(ProductButtonRect(id));
}

void CDlgProduct::OnSize(UINT, int, int) { Layout(); }

void CDlgProduct::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(rc, ProductColour(42));
    if (m_grid.GetSafeHwnd()) {
        // One pixel just outside the list.
        const CRect g(10, 34, rc.Width() - 10, std::max(35, rc.Height() - 83));
        // The frame has to match the grid's place in Layout: at a client height of 400 the grid
        // runs from 35 to 316 and the frame from 34 to 317. Changing one set of offsets means
        // changing the other.
        const COLORREF line = ProductColour(160);
        mem.FillSolidRect(g.left, g.top, g.Width(), 1, line);
        mem.FillSolidRect(g.left, g.bottom - 1, g.Width(), 1, line);
        mem.FillSolidRect(g.left, g.top, 1, g.Height(), line);
        mem.FillSolidRect(g.right - 1, g.top, 1, g.Height(), line);
    }
}
