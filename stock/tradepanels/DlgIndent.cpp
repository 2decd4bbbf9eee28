// The positions panel: construction, child controls, layout, painting,
// mouse and the notifications of its grids.
#include "tradepanels/DlgIndent.h"
#include "tradepanels/TradePanelsState.h"
#include "tradepanels/ChiCangToolTip.h"

#include "tradepanels/DlgAccount.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "grid/GridAdapters.h"
#include "marketdata/State.h"
#include "platform/TextRes.h"
#include "tradepanels/IndentPane.h"
#include "tradepanels/TradePanelCommon.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeSettings.h"
#include "widgets/MemDCLy.h"
#include "widgets/SkinGrid.h"
#include "win/AppFolder.h"
#include "win/ControlMessages.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/ScrollBar.h"

#include <vector>

namespace {

// Win32 message numbers declared locally for the message map: 0x0024 is WM_GETMINMAXINFO and
// 0x0053 is WM_HELP.
constexpr UINT kWmGetMinMaxInfo = 0x0024;
constexpr UINT kWmHelp = 0x0053;
// The narrowest a floating panel can be tracked; the lists keep their width
// at it when a narrower frame docks the panel.
constexpr int kIndentMinTrackWidth = 1024;
// Hit-test codes as Windows returns them from WM_NCHITTEST. Top (12) and bottom (15) are left out
// because OnNcHitTest lets those two through.
constexpr LRESULT kHtLeft = 10, kHtRight = 11, kHtTopLeft = 13, kHtTopRight = 14, kHtBottomLeft = 16,
                  kHtBottomRight = 17;

// Mirrors the Win32 MINMAXINFO structure. OnGetMinMaxInfo casts the message's lParam to it, so the
// five points must keep this order and size.
struct tagMinMaxInfo
{
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// Colour roles of the panel.
constexpr int kRolePanelBack = 167;
constexpr int kRolePanelLine = 166;
constexpr int kRoleTabStrip = 61;
constexpr int kRoleTabSelected = 63;
constexpr int kRoleTabText = 66;
constexpr int kRoleHintText = 109;
constexpr int kRoleRowText = 98;
constexpr int kRoleStripeFirst = 97;
constexpr int kRoleStripeSecond = 99;

// Asks the colour manager on each call and keeps no copy here, so code that paints after a change
// of skin gets the new colours without a refresh step in this helper.
COLORREF PanelColor(int role) { return CColorManager::GetInstance()->GetColor(role); }

// Text ids of the header row, one per column from left to right. Positions matter: OnInitDialog
// overwrites the caption of column 7 here and of column 6 in kTodayWinHeaders, which is where id
// 31372 stands in each list. Moving that entry means changing those indexes too.
const std::vector<UINT> kDealHeaders = {30087, 30174, 30090, 30093, 30096, 30099, 30102, 31372, 30105, 30108, 61468};
const std::vector<UINT> kGuaDanHeaders = {30150, 30153, 30156, 30603, 30159, 30162, 30165, 30168, 30171, 30174};
const std::vector<UINT> kTodayWinHeaders = {30210, 30213, 30216, 30219, 30222, 30225,
                                            31372, 30228, 30234, 30237, 30240, 30243};
const std::vector<UINT> kTodayWinSumHeaders = {25300, 25203, 25306, 25309, 31372, 25312};
// Labels of the eight painted account rows. OnPaint uses the same index for the label, for
// m_strAccountValue and for the row's colour choice, so a reordering here must be carried through
// all three.
constexpr UINT kAccountLabels[8] = {16018, 16021, 16024, 46156, 16036, 16030, 16033, 46159};

// The height is passed as a positive number, which Windows takes as the cell height including
// internal leading, so the glyphs come out a little smaller than the number suggests.
void CreateIndentFont(CFont& font, int height, int weight)
{
    font.CreateFont(height, 0, 0, 0, weight, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    PROOF_QUALITY, FF_SWISS, u"宋体");
}

void InitSkin(CGridCtrl2& grid, int cols, UINT first)
{
    CGridSkinAdapter a(grid);
    InitSkinGrid(&a, 1, cols, first);
}

// The column count comes from the id list, so adding an id to a header list also adds a column.
// The adapter is a local wrapper that lives just for this call; the grid itself keeps the result.
void InitStriped(CGridCtrl2& grid, const std::vector<UINT>& ids)
{
    CGridSkinAdapter a(grid);
    InitStripedSkinGrid(&a, static_cast<int>(ids.size()), ids);
}

// Stands for the pointer held in the shared trade panel state, so it can be read and assigned like
// a variable. As a macro it ignores the namespace around it and holds to the end of the file.
#define g_pPanel (TradePanelsState().pPanel)

} // namespace

// The WM_INDENT_ codes are the ones OnInitDialog hands to the buttons when it creates them. A
// button given a new code needs an entry here as well, or its press reaches no handler.
BEGIN_MESSAGE_MAP(CDlgIndent, CWnd)
ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_SETCURSOR, OnSetCursorMsg)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(kWmHelp, OnHelpMsg)
ON_MESSAGE(kWmGetMinMaxInfo, OnGetMinMaxInfo)
ON_MESSAGE(WM_NOTIFY, OnNotify)
ON_MESSAGE(WM_COMMAND, OnCommandMsg)
ON_MESSAGE(WM_USER + 1, OnDataUpdate)
ON_MESSAGE(WM_INDENT_EXPAND, OnExpandButton)
ON_MESSAGE(WM_INDENT_CLOSEMODE, OnCloseModeButton)
ON_MESSAGE(WM_INDENT_BAND, OnBandSwitchButton)
ON_MESSAGE(WM_INDENT_GOFRONT, OnGoFrontButton)
ON_MESSAGE(WM_INDENT_ACCOUNTHIDE, OnToggleAccountHide)
ON_MESSAGE(WM_INDENT_RESTRIPE, OnRestripe)
ON_MESSAGE(WM_INDENT_CLOSEPOS, OnCloseSelectedPosition)
ON_MESSAGE(WM_INDENT_BATCHCLOSE, OnBatchClose)
ON_MESSAGE(WM_INDENT_MODIFYORDER, OnModifySelectedOrder)
ON_MESSAGE(WM_INDENT_CANCELORDER, OnCancelSelectedOrder)
ON_MESSAGE(WM_GRID2_TIP_ENTER, OnChiCangTipEnter)
ON_MESSAGE(WM_GRID2_TIP_LEAVE, OnChiCangTipLeave)
END_MESSAGE_MAP()

CDlgIndent::CDlgIndent()
{
    // OnPaint selects some of these fonts and several buttons are given pointers to them, so they
    // are members that live as long as the panel and are made before any child control.
    CreateIndentFont(m_fontTab, 14, FW_BOLD);
    CreateIndentFont(m_fontText, 14, FW_NORMAL);
    CreateIndentFont(m_fontButton, 13, FW_NORMAL);
    CreateIndentFont(m_fontAccountLabel, 13, FW_NORMAL);
    CreateIndentFont(m_fontAccountValue, 12, FW_BOLD);
    // No "DefaultIndent" section yet: the side summary starts expanded.
    CConfig* config = CConfig::GetInstance();
    // The saved flag is brought to exactly 0 or 1 and the effective state is written back to the
    // config, so the value saved at exit is right even if the user never presses the expand
    // button.
    m_bExpand = config->HasDefaultIndentSection() ? (config->IsIndentButtonExpanded() ? 1 : 0) : 1;
    config->m_nIndentBtnExpanded = m_bExpand;
    m_nHoverTab = -1;
    m_nCurTab = 0;
    m_bAccountHide = 0;
    LoadBitmapResource(m_bmpSkinButton, 507);
}

// Tooltips go first, while the panel object is still whole. The grids are cleared when they still
// have a window, and the shared pointer is reset when it still names this panel; a panel whose
// Create failed was never stored there.
CDlgIndent::~CDlgIndent()
{
    RemoveChiCangToolTip(this, nullptr);
    if (m_gridChiCang.GetSafeHwnd()) ClearAllGrids();
    if (g_pPanel == this) g_pPanel = nullptr;
}

// Without a parent the panel starts at 1130 by 320, otherwise at the parent's client size.
// OnInitDialog is called directly because this is a plain window that no dialog manager
// initialises. On FALSE the caller still owns the object and must delete it.
BOOL CDlgIndent::Create(CWnd* parent)
{
    CRect rc(0, 0, 1130, 320);
    if (parent) parent->GetClientRect(&rc);
    if (!CreateWnd(parent, rc, u"", true)) return FALSE;
    SetDlgCtrlID(IDD_INDENT);
    return OnInitDialog();
}

// The tip is switched on when the pointer enters the positions grid, and then just for a close
// mode other than 0; in mode 0 this message keeps it off. The mode is read at each entry, so a
// changed setting counts from the next one.
LRESULT CDlgIndent::OnChiCangTipEnter(WPARAM, LPARAM)
{
    if (const HWND tip = FindChiCangToolTip(m_gridChiCang.GetSafeHwnd()))
        ::SendMessage(tip, TTM_ACTIVATE, CTradeSettings::GetInstance()->GetCloseMode() != 0 ? 1 : 0, 0);
    return 0;
}

// Switches the tip off whatever the close mode is, so a mode changed while the pointer was inside
// cannot leave it active.
LRESULT CDlgIndent::OnChiCangTipLeave(WPARAM, LPARAM)
{
    if (const HWND tip = FindChiCangToolTip(m_gridChiCang.GetSafeHwnd())) ::SendMessage(tip, TTM_ACTIVATE, 0, 0);
    return 0;
}

// Builds the panel in an order that matters: grids before their headers and captions, buttons
// before ShowTabControls, and sizing last. Controls are created with an empty rectangle;
// RecalcLayout gives them their places and ShowTabControls decides which are seen.
BOOL CDlgIndent::OnInitDialog()
{
    CConfig::GetInstance()->AddObserver(m_hWnd);
    CUserUsageHabit::GetInstance()->AddObserver(m_hWnd);
    // The callback captures this, so the registration is held in a member rather than a local. The
    // handle test covers a change that arrives before the close mode button has been created
    // further down.
    m_tradeSettingsNotice = CTradeSettings::GetInstance()->Listen([this](const tagTradeSettingChange& change) {
        if (change.kind == TS_CLOSE_MODE && m_btnCloseMode.GetSafeHwnd()) ShowCloseMode();
    });

    const CRect empty;
    m_gridChiCang.Create(empty, this, IDC_GRID_CHICANG, u"ChiCang", 0x56002800);
    m_gridTodayDeal.Create(empty, this, IDC_GRID_TODAYDEAL, u"TodayDeal", 0x56002800);
    m_gridGuaDan.Create(empty, this, IDC_GRID_GUADAN, u"GuaDan", 0x56002800);
    m_gridTodayWin.Create(empty, this, IDC_GRID_TODAYWIN, u"TodayWin", 0x56002800);
    m_gridRealInfo.Create(empty, this, IDC_GRID_REALINFO, u"RealInfo", 0x56002800);
    m_gridAccount.Create(empty, this, IDC_GRID_ACCOUNT, u"", 0x56002800);
    // The account grid is left out because SetupAccountGrid gives it its own options: no editing
    // and no selection at all.
    for (CGridCtrl2* g : {&m_gridChiCang, &m_gridTodayDeal, &m_gridGuaDan, &m_gridTodayWin, &m_gridRealInfo}) {
        g->SetEditable(FALSE);
        g->SetSingleRowSelection(TRUE);
        // Twelve columns do not fit: the grids scroll sideways themselves.
        g->SetOwnHorzScrollBar(TRUE);
    }

    InitSkin(m_gridChiCang, 12, 29264);
    InitStriped(m_gridTodayDeal, kDealHeaders);
    InitStriped(m_gridGuaDan, kGuaDanHeaders);
    InitStriped(m_gridTodayWin, kTodayWinHeaders);
    InitSkin(m_gridRealInfo, 3, 30060);

    SetupAccountGrid();
    CreateSummaryGrids();

    // A non-empty client text replaces the header caption in row 0 of three grids; an empty one
    // leaves the language text. This has to follow the Init calls above, which fill the header
    // rows.
    const CString commission = CClientConfig::GetInstance()->GetText(6);
    if (!commission.IsEmpty()) {
        m_gridChiCang.SetItemText(0, 7, commission);
        m_gridTodayDeal.SetItemText(0, 7, commission);
        m_gridTodayWin.SetItemText(0, 6, commission);
    }

    tagGridTipRecord tip;
    tip.bEnable = 1;
    tip.n[0] = 1;
    tip.n[1] = 4;
    tip.n[2] = -1;
    tip.n[3] = 4;
    tip.strText = LoadLangText(63507);
    m_gridChiCang.m_listTips.push_back(tip);

    CBitmap* skinBitmap = &m_bmpSkinButton;

    m_btnClosePos.Create(LoadLangText(23340), empty, this, IDC_BTN_CLOSEPOS, WM_INDENT_CLOSEPOS);
    m_btnClosePos.m_pImage = skinBitmap;
    m_btnClosePos.m_crText = 0xFFFFFF;
    m_btnClosePos.m_pTextFont = &m_fontTab;
    m_btnClosePos.SetTooltipText(LoadLangText(23340));
    m_btnClosePos.ShowWindow(SW_HIDE);

    // The caption here is a placeholder: UpdateExpandButtonText replaces it before this method
    // returns, once the current tab and expand state are known.
    m_btnExpand.Create(u"<<", empty, this, IDC_BTN_EXPAND, WM_INDENT_EXPAND);
    m_btnExpand.m_pImage = skinBitmap;
    m_btnExpand.m_crText = 0xFFFFFF;
    m_btnExpand.m_crTextDisabled = 0x646464;
    m_btnExpand.m_bVerticalText = 1;
    m_btnExpand.ShowWindow(SW_HIDE);

    m_btnBatchClose.Create(LoadLangText(46111), empty, this, IDC_BTN_BATCHCLOSE, WM_INDENT_BATCHCLOSE);
    m_btnBatchClose.m_pImage = skinBitmap;
    m_btnBatchClose.m_crText = 0xFFFFFF;
    m_btnBatchClose.m_pTextFont = &m_fontText;
    m_btnBatchClose.ShowWindow(SW_HIDE);

    const CString yellow = GetAppFolder() + u"img/button-yellow.png";
    const int mode = CTradeSettings::GetInstance()->GetCloseMode();
    // Mode 0 gives text 63505, mode 1 gives 63507 and every other value 64103. The same choice
    // labels the button and the positions grid's tip, so the two agree at the start.
    const UINT closeModeText = mode == 0 ? 63505 : (mode == 1 ? 63507 : 64103);
    // The three yellow buttons differ in id, message and text alone, so one loop sets them up from
    // this table.
    struct
    {
        CPngButtonEx* b;
        UINT id, msg, text;
    } pngs[] = {{&m_btnModifyOrder, IDC_BTN_MODIFYORDER, WM_INDENT_MODIFYORDER, 46114},
                {&m_btnCancelOrder, IDC_BTN_CANCELORDER, WM_INDENT_CANCELORDER, 46117},
                {&m_btnCloseMode, IDC_BTN_CLOSEMODE, WM_INDENT_CLOSEMODE, closeModeText}};
    for (auto& p : pngs) {
        p.b->Create(LoadLangText(p.text), empty, this, p.id, static_cast<int>(p.msg));
        p.b->m_image.SetImage(yellow, 2, 0, u"png");
        p.b->m_crText = 0xFFFFFF;
        p.b->m_pTextFont = &m_fontButton;
        p.b->ShowWindow(SW_HIDE);
    }
    m_btnBand.Create(LoadLangText(7678), empty, this, IDC_BTN_BAND, WM_INDENT_BAND);
    m_btnBand.m_crText = 0x000000;
    m_btnBand.m_crTextDisabled = 0x646464;
    m_btnBand.m_pTextFont = &m_fontButton;
    m_btnAccountHide.Create(u"", empty, this, IDC_BTN_ACCOUNTHIDE, WM_INDENT_ACCOUNTHIDE);
    m_btnAccountHide.m_image.SetImage(654, 4, 0, u"png");
    m_btnGoFront.Create(u"", empty, this, IDC_BTN_GOFRONT, WM_INDENT_GOFRONT);
    SkinAccountButtons(false);

    // The positions grid's tip names the close mode that a click on a row uses.
    CreateChiCangToolTip(this, nullptr, LoadLangText(closeModeText));

    ShowTabControls();
    UpdateTabTitles();
    m_strTabTitle[4] = LoadLangText(16012);

    m_top.Create(this);
    m_top.ShowWindow(SW_HIDE);

    // Registered after the grids and buttons exist, so an update that follows finds the controls
    // it has to fill.
    CTradeData::GetInstance()->AddObserver(m_hWnd);

    m_bAccountHide = GetUserSettingInt(u"IndentInfo", u"AccountHide", 0) != 0 ? 1 : 0;
    ApplySkin();
    // A panel starts at its floating size, centred; a dock then gives it the
    // pane's size.
    ApplyFloatSize();
    // Set after ApplyFloatSize on purpose. Its MoveWindow calls already bring WM_SIZE, and until
    // this flag is set OnSize places the event line and stops. The full layout then runs here with
    // the settled size and all controls present.
    m_bInitDone = true;
    RecalcLayout();
    UpdateTabTitles();
    UpdateExpandButtonText();
    UpdateAccountLine();
    return TRUE;
}

// The four sums belong to tabs 0 to 3, but RecalcLayout gives a place to the first and the last
// alone, as those two tabs have the side summary and its expand button.
void CDlgIndent::CreateSummaryGrids()
{
    const CRect empty;
    m_gridChiCangSum.Create(empty, this, IDC_GRID_CHICANGSUM, u"", 0x56002800);
    m_gridGuaDanSum.Create(empty, this, IDC_GRID_GUADANSUM, u"", 0x56002800);
    m_gridDealSum.Create(empty, this, IDC_GRID_DEALSUM, u"", 0x56002800);
    m_gridTodayWinSum.Create(empty, this, IDC_GRID_TODAYWINSUM, u"", 0x56002800);
    InitSkin(m_gridChiCangSum, 5, 25003);
    InitSkin(m_gridGuaDanSum, 4, 25100);
    InitSkin(m_gridDealSum, 3, 25200);
    InitStriped(m_gridTodayWinSum, kTodayWinSumHeaders);
    for (CGridCtrl2* g : {&m_gridChiCangSum, &m_gridGuaDanSum, &m_gridDealSum, &m_gridTodayWinSum}) g->SetEditable(FALSE);
}

// Saved sizes are raised to the minimum but not capped: 900 by 500 becomes 1130 by 500. The result
// goes into the shared usage habit object, where ApplyFloatSize reads it back.
void CDlgIndent::LoadFloatSize()
{
    int width = GetUserSettingInt(u"IndentInfo", u"FloatWidth", 1130);
    int height = GetUserSettingInt(u"IndentInfo", u"FloatHeight", 320);
    if (width < 1130) width = 1130;
    if (height < 320) height = 320;
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    habit->m_nFloatWidth = width;
    habit->m_nFloatHeight = height;
}

// The sizes are loaded before the window test, so the shared float size is filled in even when
// there is no window to move.
void CDlgIndent::ApplyFloatSize()
{
    int extraW = 0, extraH = 0;
    GetIndentFloatFrameExtra(extraW, extraH);
    LoadFloatSize();
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int width = habit->m_nFloatWidth, height = habit->m_nFloatHeight;
    if (!m_hWnd) return;
    // The frame's extra height is added, not taken away: the panel keeps the
    // height it was given.
    MoveWindow(0, 0, width + extraW, height + extraH);
    // The window's real size is read back before centring. An offset below zero becomes 0: a panel
    // 1130 wide in a parent of 1000 gives x = -65, which would cut off the account figures at the
    // left edge, so it is placed at 0.
    if (CWnd* parent = GetParent()) {
        CRect pr, wr;
        parent->GetClientRect(&pr);
        GetWindowRect(&wr);
        const int x = (pr.Width() - wr.Width()) / 2;
        const int y = (pr.Height() - wr.Height()) / 2;
        MoveWindow(x > 0 ? x : 0, y > 0 ? y : 0, wr.Width(), wr.Height());
    }
}

// Empties the lists and sums but leaves the account grid alone, since its rows are fixed labels
// and not data.
void CDlgIndent::ClearAllGrids()
{
    for (CGridCtrl2* g : {&m_gridChiCang, &m_gridTodayDeal, &m_gridGuaDan, &m_gridRealInfo, &m_gridTodayWin,
                          &m_gridChiCangSum, &m_gridGuaDanSum, &m_gridDealSum, &m_gridTodayWinSum}) {
        // Drawing is off while the rows go, so the user does not see them vanish one by one. Each
        // grid must get it back before the loop moves on.
        g->SetRedraw(FALSE);
        g->DeleteNonFixedRows();
        g->SetRedraw(TRUE);
    }
    // These two are emptied together with the rows, so that nothing is left behind that refers to
    // a row already deleted.
    m_rowRecords.clear();
    m_sumKeys.clear();
    WriteLog(1, u"Clear Indent List.");
    // The emptied grids no longer need their quotes: their counts go now.
    UpdateQuoteSubscriptions(0);
    UpdateQuoteSubscriptions(1);
    // The destructor also calls this method, so the window may be gone by now; the titles are
    // refreshed just while it exists.
    if (m_hWnd) UpdateTabTitles();
}

// ---------------------------------------------------------------------------
// layout

void CDlgIndent::RecalcLayout()
{
    // Works out all rectangles from the client size and the docking mode, then moves the child
    // windows. OnPaint and the mouse handlers read the stored rectangles, so what is drawn and
    // what reacts to a click stay in step.
    if (!m_hWnd) return;
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width();
    const int Hc = rc.Height();
    // Docked, the top 25 pixels belong to m_top and everything else moves down by H; floating, H
    // is 0 and m_top is hidden.
    const int H = GetIndentPaneMode() == PANE_MODE_DOCKED ? 25 : 0;
    const bool english = CTextRes::GetInstance()->GetLangType() == 2;
    const int widths[5] = {65, 80, 65, 65, 65};
    const int widthsEn[5] = {120, 130, 120, 140, 140};
    // Tabs start at 240, right of the account column, and follow each other without gaps. With the
    // narrower widths the first spans 240 to 305 and the second 305 to 385; language type 2 uses
    // the wider set.
    int x = 240;
    for (int i = 0; i < 5; ++i) {
        const int w = english ? widthsEn[i] : widths[i];
        m_rcTab[i] = CRect(x, H, x + w, H + 22);
        x += w;
    }
    if (m_top.GetSafeHwnd()) {
        m_top.MoveWindow(0, 0, W, H);
        m_top.ShowWindow(H == 25 ? SW_SHOW : SW_HIDE);
    }
    if (m_gridChiCang.GetSafeHwnd()) {
        m_rcSeparator = CRect(0, H + 1, 240, Hc - 1);
        // Each row is 24 pixels high, with its label at the even index and its value at the odd
        // one. Docked (H = 25), row 3 runs from 98 to 122, its label in item 6 and its value in
        // item 7.
        for (int k = 0; k < 8; ++k) {
            m_rcAccountItem[2 * k] = CRect(7, H + 1 + 24 * k, 97, H + 25 + 24 * k);
            m_rcAccountItem[2 * k + 1] = CRect(97, H + 1 + 24 * k, 219, H + 25 + 24 * k);
        }
        // Items 16 and 17 are 20-pixel squares at the right of rows 0 and 1, each centred in its
        // row, for the hide and go-front buttons.
        m_rcAccountItem[16] = CRect(219, H + 3, 239, H + 23);
        m_rcAccountItem[17] = CRect(219, H + 27, 239, H + 47);
        if (m_btnAccountHide.GetSafeHwnd()) m_btnAccountHide.MoveWindow(m_rcAccountItem[16]);
        if (m_btnGoFront.GetSafeHwnd()) m_btnGoFront.MoveWindow(m_rcAccountItem[17]);

        // The side summary takes the panel's right 500 pixels. A panel docked
        // in a frame narrower than the panel's own minimum width would leave
        // the lists a sliver whose last columns no scrolling brings into view:
        // there the summary gives way and the lists keep the width they have
        // at that minimum.
        const int expandedRight = std::max(W, kIndentMinTrackWidth) - 500;
        // A is the list area. At 1130 by 320, floating and expanded, expandedRight is 630 and A
        // shrinks to 250, 30, 620, 310; collapsed, its right edge is 1090. The strip left free on
        // the right holds the expand button and, if expanded, the side summary.
        CRect A(240, H + 20, m_bExpand ? expandedRight : W - 30, Hc);
        A.DeflateRect(10, 10);
        // The latest event's line runs along the bottom, below the account
        // rows and the lists. A panel too low for it under the rows leaves it
        // out rather than writing it over the last row and the lists: the
        // status bar shows the same event.
        const int rowsBottom = m_rcAccountItem[15].bottom;
        if (Hc - 25 >= rowsBottom) {
            // Keeps the lists two pixels clear of the event line. At a height of 320 the line
            // starts at 295, so the bottom moves from 310 to 293.
            A.bottom = std::min<LONG>(A.bottom, Hc - 27);
            m_rcEventTime = CRect(40, Hc - 25, 190, Hc - 7);
            m_rcEventText = CRect(190, Hc - 25, W - 2, Hc - 7);
            m_rcEventIcon = CRect(12, Hc - 20, 24, Hc - 8);
        } else {
            // Empty rectangles switch the line off everywhere at once: OnPaint skips the text and
            // OnLButtonUp finds no point inside them.
            m_rcEventTime = m_rcEventText = m_rcEventIcon = RECT{};
        }
        m_rcLayout[0] = CRect(250, H + 30, expandedRight - 10, Hc - 10);
        m_rcLayout[1] = CRect(250, H + 30, W - 40, Hc - 10);
        m_gridAccount.ShowWindow(SW_HIDE);
        m_gridChiCang.MoveWindow(A);
        m_gridTodayWin.MoveWindow(A);
        // These three lists have no side summary, so they run to the right edge whether the panel
        // is expanded or not.
        const CRect wide(A.left, A.top, W - 5, A.bottom);
        m_gridTodayDeal.MoveWindow(wide);
        m_gridGuaDan.MoveWindow(wide);
        m_gridRealInfo.MoveWindow(wide);
        for (CGridCtrl2* g : {&m_gridChiCang, &m_gridTodayDeal, &m_gridGuaDan, &m_gridTodayWin}) g->AutoSizeColumns(0, 20);
        // Must follow the automatic sizing above, which would otherwise overwrite these three
        // fixed widths.
        for (int c = 7; c <= 9; ++c) m_gridTodayWin.SetColumnWidth(c, 100);
        if (m_btnExpand.GetSafeHwnd()) {
            if (m_bExpand)
                m_btnExpand.MoveWindow(CRect(A.right + 10, A.top, A.right + 37, A.bottom));
            else
                m_btnExpand.MoveWindow(CRect(W - 27, A.top, W, A.bottom));
        }
        // The buttons sit on the tab strip, measured from the right edge. Some places overlap on
        // purpose-built offsets, such as close position and cancel order at W - 90, so two that
        // share a place must not be shown on the same tab.
        struct
        {
            CWnd* b;
            int l, r;
        } row[] = {{&m_btnClosePos, W - 90, W - 20},     {&m_btnBatchClose, W - 90, W - 10},
                   {&m_btnModifyOrder, W - 170, W - 100}, {&m_btnCancelOrder, W - 90, W - 20},
                   {&m_btnCloseMode, W - 260, W - 190},   {&m_btnBand, W - 180, W - 110}};
        for (auto& b : row)
            if (b.b->GetSafeHwnd()) b.b->MoveWindow(CRect(b.l, H + 1, b.r, H + 21));
        m_rcCloseModeHint[0] = CRect(W - 100, H + 1, W - 20, H + 21);
        if (m_btnBand.GetSafeHwnd()) m_rcCloseModeHint[1] = CRect(W - 170, H + 1, W - 100, H + 21);
        // Expanded at a width of 1130 this spans 657 to 1125. Collapsed, or with no room right of
        // the expand button, it is empty. Both sums get the same rectangle, and ShowTabControls
        // shows the one that fits the tab.
        const CRect side = m_bExpand && W - 5 > A.right + 37 ? CRect(A.right + 37, A.top, W - 5, A.bottom) : CRect(0, 0, 0, 0);
        m_gridChiCangSum.MoveWindow(side);
        m_gridTodayWinSum.MoveWindow(side);
    }
    // Every new layout sends the lists back to their top left corner. The messages are posted, not
    // sent, so they are handled after this method has finished moving the windows. Callers that
    // want to keep the scroll position must not come through here.
    for (CGridCtrl2* g :
         {&m_gridChiCang, &m_gridTodayDeal, &m_gridGuaDan, &m_gridTodayWin, &m_gridRealInfo, &m_gridAccount}) {
        if (!g->GetSafeHwnd()) continue;
        g->PostMessage(WM_HSCROLL, SB_LEFT, 0);
        g->PostMessage(WM_VSCROLL, SB_TOP, 0);
    }
    // No erase is needed because OnPaint fills the whole client area itself.
    Invalidate(FALSE);
}

void CDlgIndent::SetupAccountGrid()
{
    m_gridAccount.SetGridBkColor(PanelColor(kRoleStripeFirst));
    m_gridAccount.SetGridLines(0);
    m_gridAccount.EnableSelection(FALSE);
    m_gridAccount.SetEditable(FALSE);
    // If the rows or columns cannot be made there are no cells to fill, so the rest is skipped.
    if (!m_gridAccount.SetRowCount(9) || !m_gridAccount.SetColumnCount(3)) return;
    m_gridAccount.SetRowHeight(0, 0);
    for (int r = 1; r <= 8; ++r) {
        // Rows 1 to 6 step through the ids by three, from 16018 to 16033; rows 7 and 8 have ids of
        // their own. Row 0 is the header, hidden by its height of 0.
        const UINT text = r <= 6 ? 16015 + 3 * static_cast<UINT>(r) : (r == 7 ? 46156 : 46159);
        m_gridAccount.SetItemText(r, 0, LoadLangText(text));
        m_gridAccount.SetRowHeight(r, 24);
        for (int c = 0; c < 3; ++c) m_gridAccount.SetItemFormat(r, c, DT_VCENTER | DT_SINGLELINE);
    }
    m_gridAccount.SetItemText(0, 1, u"             ");
    // The three widths add up to 240, the width of the account column.
    m_gridAccount.SetColumnWidth(0, 80);
    m_gridAccount.SetColumnWidth(1, 138);
    m_gridAccount.SetColumnWidth(2, 22);
    m_gridAccount.SetItemUserData(1, 2, 4, 0);
    m_gridAccount.SetItemUserData(2, 2, 4, 0);
    m_gridAccount.SetCellImage(1, 2, 654, 4, 0);
    m_gridAccount.SetCellImage(2, 2, 653, 4, 0);
}

// The layout comes after the flip, as the list width and the side rectangle depend on m_bExpand.
LRESULT CDlgIndent::OnExpandButton(WPARAM, LPARAM)
{
    m_bExpand = m_bExpand ? 0 : 1;
    RecalcLayout();
    UpdateTabTitles();
    if (m_bExpand) {
        // Both sums are shown and sized here whatever the tab is; ShowTabControls below then hides
        // those that the current tab does not use.
        m_gridChiCangSum.ShowWindow(SW_SHOW);
        m_gridTodayWinSum.ShowWindow(SW_SHOW);
        m_gridChiCangSum.AutoSizeColumns(0, 20);
        m_gridTodayWinSum.AutoSizeColumns(0, 20);
    } else {
        // ShowTabControls leaves the sums alone while the panel is collapsed, so they have to be
        // hidden here.
        for (CGridCtrl2* g : {&m_gridChiCangSum, &m_gridGuaDanSum, &m_gridDealSum, &m_gridTodayWinSum})
            g->ShowWindow(SW_HIDE);
    }
    ShowTabControls();
    UpdateExpandButtonText();
    // Saved with the user's settings at exit, not here.
    CConfig::GetInstance()->m_nIndentBtnExpanded = m_bExpand;
    return 0;
}

// Sets the smallest tracking size and leaves the other fields as Windows filled them in.
LRESULT CDlgIndent::OnGetMinMaxInfo(WPARAM, LPARAM lParam)
{
    if (auto* info = reinterpret_cast<tagMinMaxInfo*>(lParam)) {
        info->ptMinTrackSize.x = kIndentMinTrackWidth;
        info->ptMinTrackSize.y = 22;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// tabs

CGridCtrl2* CDlgIndent::GridOfTab(int tab)
{
    // Defines the tab numbers used by m_nCurTab, m_rcTab and m_strTabTitle. The pending orders are
    // tab 1 and the deals tab 2, unlike the order in which the grids are created. Any other number
    // gives null, so callers must test the result.
    switch (tab) {
    case 0: return &m_gridChiCang;
    case 1: return &m_gridGuaDan;
    case 2: return &m_gridTodayDeal;
    case 3: return &m_gridTodayWin;
    case 4: return &m_gridRealInfo;
    default: return nullptr;
    }
}

// Brings visibility into line with m_nCurTab and m_bExpand. It moves nothing, so a caller that has
// changed m_bExpand must run RecalcLayout first.
void CDlgIndent::ShowTabControls()
{
    for (int t = 0; t < 5; ++t)
        if (CGridCtrl2* g = GridOfTab(t); g && g->GetSafeHwnd()) g->ShowWindow(t == m_nCurTab ? SW_SHOW : SW_HIDE);
    if (m_bExpand) {
        switch (m_nCurTab) {
        case 0:
            m_gridChiCangSum.ShowWindow(SW_SHOW);
            m_gridGuaDanSum.ShowWindow(SW_HIDE);
            m_gridDealSum.ShowWindow(SW_HIDE);
            m_gridTodayWinSum.ShowWindow(SW_HIDE);
            break;
        case 1:
            m_gridChiCangSum.ShowWindow(SW_HIDE);
            m_gridDealSum.ShowWindow(SW_HIDE);
            m_gridTodayWinSum.ShowWindow(SW_HIDE);
            break;
        case 2:
            m_gridChiCangSum.ShowWindow(SW_HIDE);
            m_gridGuaDanSum.ShowWindow(SW_HIDE);
            m_gridTodayWinSum.ShowWindow(SW_HIDE);
            break;
        case 3:
            m_gridTodayWinSum.ShowWindow(SW_SHOW);
            m_gridChiCangSum.ShowWindow(SW_HIDE);
            m_gridGuaDanSum.ShowWindow(SW_HIDE);
            m_gridDealSum.ShowWindow(SW_HIDE);
            break;
        default:
            for (CGridCtrl2* g : {&m_gridChiCangSum, &m_gridGuaDanSum, &m_gridDealSum, &m_gridTodayWinSum})
                g->ShowWindow(SW_HIDE);
            break;
        }
    }
    m_gridAccount.ShowWindow(SW_SHOW);
    // Tabs 0 and 3 are the ones with a side summary to open or close.
    m_btnExpand.ShowWindow(m_nCurTab == 0 || m_nCurTab == 3 ? SW_SHOW : SW_HIDE);
    m_btnCloseMode.ShowWindow(m_nCurTab == 0 ? SW_SHOW : SW_HIDE);
    m_btnModifyOrder.ShowWindow(m_nCurTab == 1 ? SW_SHOW : SW_HIDE);
    m_btnCancelOrder.ShowWindow(m_nCurTab == 1 ? SW_SHOW : SW_HIDE);
    m_btnBand.ShowWindow(SW_HIDE);
    m_btnBatchClose.ShowWindow(SW_HIDE);
    m_btnClosePos.ShowWindow(SW_HIDE);
}

// The arrow shows the expand state and the text depends on the tab, so this must be called after a
// change of either.
void CDlgIndent::UpdateExpandButtonText()
{
    CString caption;
    caption.Format(m_bExpand ? u"%s》" : u"%s《", LoadLangText(m_nCurTab == 3 ? 60903 : 60900));
    m_btnExpand.SetText(caption);
    m_btnExpand.Invalidate();
}

// Leaves out RecalcLayout, so the lists keep their scroll position; ShowPendingOrdersTab does run
// it and sends them back to the top.
void CDlgIndent::ShowPositionsTab()
{
    m_nCurTab = 0;
    UpdateExpandButtonText();
    ShowTabControls();
    Invalidate();
}

void CDlgIndent::ShowPendingOrdersTab()
{
    m_nCurTab = 1;
    RecalcLayout();
    UpdateTabTitles();
    ShowTabControls();
    UpdateExpandButtonText();
    Invalidate();
}

void CDlgIndent::ShowTodayWinTab()
{
    m_nCurTab = 3;
    UpdateExpandButtonText();
    ShowTabControls();
    Invalidate();
}

// The expand button is hidden on this tab, so its caption is not updated here.
void CDlgIndent::ShowRealInfoTab()
{
    m_nCurTab = 4;
    ShowTabControls();
    Invalidate();
}

// ---------------------------------------------------------------------------
// mouse

void CDlgIndent::OnMouseMove(UINT, CPoint point)
{
    // The hover value is one-based: 3 stands for m_rcTab[2], and -1 means the pointer is over no
    // tab. OnSetCursorMsg and OnLButtonUp both rely on it.
    m_nHoverTab = -1;
    for (int i = 0; i < 5; ++i)
        if (CRect(m_rcTab[i]).PtInRect(point)) {
            m_nHoverTab = i + 1;
            break;
        }
}

LRESULT CDlgIndent::OnSetCursorMsg(WPARAM, LPARAM)
{
    if (m_nHoverTab >= 1 && m_nHoverTab <= 5) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        // TRUE tells Windows that the cursor has been set, so it does not put the default arrow
        // back.
        return TRUE;
    }
    return FALSE;
}

void CDlgIndent::OnLButtonUp(UINT, CPoint point)
{
    // The tab comes from the hover value left by the last mouse move, not from the click point. A
    // click on the current tab leaves changed false, which avoids a new layout and so keeps the
    // lists' scroll position.
    bool changed = false;
    if (m_nHoverTab >= 1 && m_nHoverTab <= 5) {
        changed = m_nCurTab != m_nHoverTab - 1;
        m_nCurTab = m_nHoverTab - 1;
    } else if ((CRect(m_rcEventIcon).PtInRect(point) || CRect(m_rcEventTime).PtInRect(point) ||
                CRect(m_rcEventText).PtInRect(point)) &&
               !m_strLastEvent.IsEmpty()) {
        // A session that has logged out keeps its last event on the line,
        // but the events tab would list nothing current.
        if (!IsTradeSessionLoggedOut()) ShowRealInfoTab();
    }
    if (changed) {
        RecalcLayout();
        UpdateTabTitles();
        ShowTabControls();
    }
    UpdateExpandButtonText();
    Invalidate();
}

// The default procedure classifies the point first. Sides and corners are then turned into
// HTNOWHERE, so no resize starts there, while every other result passes unchanged.
LRESULT CDlgIndent::OnNcHitTest(WPARAM wParam, LPARAM lParam)
{
    // A floating panel is resized by its top and bottom edges only.
    const LRESULT hit = DefWindowProc(WM_NCHITTEST, wParam, lParam);
    switch (hit) {
    case kHtLeft:
    case kHtRight:
    case kHtTopLeft:
    case kHtTopRight:
    case kHtBottomLeft:
    case kHtBottomRight: return HTNOWHERE;
    default: return hit;
    }
}

void CDlgIndent::OnSize(UINT, int, int)
{
    CRect rc;
    GetClientRect(&rc);
    const int R = rc.right, B = rc.bottom;
    m_rcEventTime = CRect(40, B - 25, 190, B - 7);
    m_rcEventText = CRect(190, B - 25, R - 2, B - 7);
    m_rcEventIcon = CRect(12, B - 20, 24, B - 8);
    // The event line above is placed from the client size alone and needs no child controls. Once
    // the panel is ready, RecalcLayout sets the same rectangles again and may empty them if the
    // panel is too low.
    if (!m_bInitDone) return;
    RecalcLayout();
    UpdateTabTitles();
}

// ---------------------------------------------------------------------------
// painting

void CDlgIndent::OnPaint()
{
    // Everything is drawn into a memory DC covering the client area, in layers: background, strip
    // and tabs, account stripes, texts, and the border lines last so that no fill covers them.
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, PanelColor(kRolePanelBack));
    const CRect first(m_rcTab[0]);
    mem.FillSolidRect(CRect(240, first.top, rc.right, first.bottom), PanelColor(kRoleTabStrip));
    if (m_nCurTab >= 0 && m_nCurTab < 5) mem.FillSolidRect(&m_rcTab[m_nCurTab], PanelColor(kRoleTabSelected));

    mem.SetBkMode(TRANSPARENT);
    CFont* oldFont = mem.SelectObject(&m_fontButton);
    if (m_nCurTab == 0) {
        mem.SetTextColor(PanelColor(kRoleHintText));
        CRect h0(m_rcCloseModeHint[0]), h1(m_rcCloseModeHint[1]);
        mem.DrawText(LoadLangText(63509), &h0, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        mem.DrawText(LoadLangText(7678), &h1, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    mem.SetTextColor(PanelColor(kRoleTabText));
    for (int i = 0; i < 5; ++i) {
        CRect t(m_rcTab[i]);
        mem.DrawText(m_strTabTitle[i], &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }

    PaintAccountStripes(&mem);
    const COLORREF rowText = PanelColor(kRoleRowText);
    const bool guest = CState::s_bGuestLogin.load();
    for (int k = 0; k < 8; ++k) {
        CRect label(m_rcAccountItem[2 * k]), value(m_rcAccountItem[2 * k + 1]);
        mem.SelectObject(&m_fontAccountLabel);
        mem.SetTextColor(rowText);
        const CString labelText = (k == 0 && guest) ? LoadLangText(kTextGuestLabel) : LoadLangText(kAccountLabels[k]);
        mem.DrawText(labelText, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        mem.SelectObject(&m_fontAccountValue);
        // Rows 2, 3 and 6 have their own colours, stored in m_clrValue as 0, 2 and 1, which is not
        // the row order. The other rows use the common text colour.
        COLORREF color = rowText;
        if (k == 2) color = m_clrValue[0];
        if (k == 3) color = m_clrValue[2];
        if (k == 6) color = m_clrValue[1];
        CString text = m_strAccountValue[k];
        // Comes after the colour choice so that it replaces both: a coloured row would otherwise
        // still hint at the figure behind the stars.
        if (m_bAccountHide) {
            text = u"******";
            color = 0x999999;
        }
        mem.SetTextColor(color);
        mem.DrawText(text, &value, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    if (!m_strLastEvent.IsEmpty() && !CRect(m_rcEventText).IsRectEmpty()) {
        mem.SelectObject(&m_fontButton);
        mem.SetTextColor(rowText);
        CRect t(m_rcEventTime), e(m_rcEventText);
        mem.DrawText(m_strLastEventTime, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        mem.DrawText(m_strLastEvent, &e, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    // The DC's first font goes back in, so none of the member fonts is still selected when the DC
    // ends.
    if (oldFont) mem.SelectObject(oldFont);

    const COLORREF line = PanelColor(kRolePanelLine);
    mem.FillSolidRect(rc.left, rc.top, rc.Width(), 1, line);
    mem.FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, line);
    mem.FillSolidRect(rc.left, rc.top, 1, rc.Height(), line);
    mem.FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), line);
    mem.FillSolidRect(first.left, first.bottom, rc.right - first.left, 1, line);
    const CRect sep(m_rcSeparator);
    mem.FillSolidRect(sep.right, sep.top - 2, 1, sep.bottom - sep.top + 2, line);
    for (int i = 0; i < 5; ++i) mem.FillSolidRect(m_rcTab[i].right, m_rcTab[i].top, 1, m_rcTab[i].bottom - m_rcTab[i].top, line);
}

// Each button takes the colour of the stripe it lies on: the hide button in row 0, the go-front
// button in row 1. If the stripes change, this must follow PaintAccountStripes.
void CDlgIndent::SkinAccountButtons(bool white)
{
    m_btnAccountHide.m_crBack = PanelColor(kRoleStripeFirst);
    m_btnGoFront.m_crBack = PanelColor(kRoleStripeSecond);
    m_btnGoFront.m_image.SetImage(white ? GetIndentGoFrontImageWhite() : GetIndentGoFrontImageBlack(), 4, 0, u"png");
    // When no picture could be loaded the button is hidden instead of leaving a blank square that
    // can be clicked.
    if (m_btnGoFront.GetSafeHwnd()) m_btnGoFront.ShowWindow(m_btnGoFront.m_image.IsEmpty() ? SW_HIDE : SW_SHOW);
    m_btnAccountHide.Invalidate(FALSE);
    m_btnGoFront.Invalidate(FALSE);
}

// Even rows get the first colour and odd rows the second, across the full 240 pixels. OnPaint must
// call this before it writes the labels and values, or the fills would cover them.
void CDlgIndent::PaintAccountStripes(CDC* dc)
{
    const CRect area(m_rcSeparator);
    for (int k = 0; k < 8; ++k) {
        const CRect row(area.left, m_rcAccountItem[2 * k].top, area.right, m_rcAccountItem[2 * k].bottom);
        dc->FillSolidRect(&row, PanelColor(k % 2 == 0 ? kRoleStripeFirst : kRoleStripeSecond));
    }
}

// ---------------------------------------------------------------------------
// notifications

LRESULT CDlgIndent::OnNotify(WPARAM, LPARAM lParam)
{
    const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    if (!nm) return 0;
    const UINT id = static_cast<UINT>(nm->hdr.idFrom);
    const UINT code = nm->hdr.code;
    const int row = nm->iRow, col = nm->iColumn;
    if (code == GVN_CELLBUTTON) {
        // The account grid sends both cell button presses and plain clicks to one handler, so
        // either kind of click has the same effect there.
        if (id == IDC_GRID_CHICANG) OnChiCangCellNotify(row, col);
        if (id == IDC_GRID_GUADAN) OnGuaDanCellNotify(row, col);
        if (id == IDC_GRID_ACCOUNT) OnAccountGridClick(row, col);
    } else if (code == NM_DBLCLK) {
        if (id == IDC_GRID_CHICANG) OnChiCangDblClk(row, col);
        if (id == IDC_GRID_GUADAN) OnGuaDanDblClk(row, col);
    } else if (code == NM_RCLICK) {
        if (id == IDC_GRID_CHICANG) OnChiCangRClick(row, col);
        if (id == IDC_GRID_GUADAN) OnGuaDanRClick(row, col);
    } else if (code == NM_CLICK) {
        switch (id) {
        case IDC_GRID_CHICANG: OnChiCangClick(row, col); break;
        case IDC_GRID_GUADAN: OnGuaDanClick(row, col); break;
        case IDC_GRID_TODAYDEAL: OnTodayDealClick(row, col); break;
        case IDC_GRID_TODAYWIN: OnTodayWinClick(row, col); break;
        case IDC_GRID_ACCOUNT: OnAccountGridClick(row, col); break;
        default: break;
        }
    }
    return 0;
}

LRESULT CDlgIndent::OnCommandMsg(WPARAM wParam, LPARAM)
{
    // The command id is in the low word of wParam; the high word carries the source and must be
    // cut off before comparing. Ids outside the panel's own menu set are ignored.
    const UINT id = LOWORD(static_cast<uintptr_t>(wParam));
    if ((id >= 1377 && id <= 1381) || id == 1478) OnMenuCommand(id);
    return 0;
}

// ---------------------------------------------------------------------------
// the program's one panel

CDlgIndent* GetPositionsPanel() { return g_pPanel; }

// With a panel already there, that one is returned and the parent argument is ignored. The shared
// pointer is set after Create succeeds, so GetPositionsPanel still gives null to code that runs
// during OnInitDialog.
CDlgIndent* CreatePositionsPanel(CWnd* parent)
{
    if (g_pPanel) return g_pPanel;
    auto* panel = new CDlgIndent;
    if (!panel->Create(parent)) {
        delete panel;
        return nullptr;
    }
    g_pPanel = panel;
    return panel;
}

// The shared pointer is cleared before the window is destroyed, so code that runs during teardown
// and asks for the panel gets null, not an object about to be deleted. With no panel, just the
// account summary is taken down.
void DestroyPositionsPanel()
{
    // The account summary goes with the trade panes, while windows still exist.
    DestroyAccountSummaryWindow();
    CDlgIndent* panel = g_pPanel;
    g_pPanel = nullptr;
    if (!panel) return;
    panel->DestroyWindow();
    delete panel;
}
