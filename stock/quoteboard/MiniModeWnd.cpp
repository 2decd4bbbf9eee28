// The mini-mode window: creation, buttons, layout, painting, entering and
// leaving, docking at a screen edge and sliding, and its host for the shell.
#include "quoteboard/MiniModeWnd.h"
#include "quoteboard/QuoteBoardState.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/State.h"
#include "platform/TextRes.h"
#include "quoteboard/MiniProductDlg.h"
#include "shell/MainFrm.h"
#include "shell/MiniModeHost.h"
#include "tradesession/AccountSwitchFlows.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "widgets/MemDCLy.h"
#include "win/AppFolder.h"
#include "win/ControlMessages.h"
#include "win/GdiplusImage.h"
#include "win/PopupWindow.h"
#include "win/QtString.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QWidget>

namespace {

// The pictures' frames stand side by side, except the positions button's:
// that picture is the main frame's positions button, its frames stacked.
int ImageDirection(UINT png) { return png == 688 || png == 687 ? 1 : 0; }

// The two command codes are the system's minimise and restore values; WindowProc compares them
// after masking wParam with 0xFFF0.
constexpr UINT IDS_MINI_PRODUCTS = 64100;
constexpr WPARAM kMiniScMinimize = 0xF020, kMiniScRestore = 0xF120;
// The watch timer waits for the pointer to leave a docked window that is out, and the slide timer
// moves the window one step per tick. Both ids are told apart in OnTimerTick.
constexpr UINT_PTR kMiniTimerWatch = 1, kMiniTimerSlide = 2;
// These minimums are enforced in OnSizingRect, which sees proposals from a size drag. A plain
// MoveWindow does not go through it.
constexpr int kMiniMinWidth = 200, kMiniMinHeight = 400;
constexpr int kMiniInitialWidth = 240, kMiniInitialHeight = 560;

const DialogTemplate kMiniModeTemplate = {IDD_MINI_MODE, 188, 94, u"", 8, false, {}};
RAVN5_DIALOG_TEMPLATE(kMiniModeTemplate);

// A window of the frame, ended with the frame's windows or the context.
#define g_pMiniMode (QuoteBoardState().pMiniMode)
// True until the window has been placed once. ShowMiniWindow centres the window while it is true,
// and Destroy sets it again so that the next window is centred too.
#define g_bMiniFirstDisplay (QuoteBoardState().bMiniFirstDisplay)

// The pictures follow the skin that CConfig reports, while MiniSkinColour asks CColorManager, so
// both must report the same skin for pictures and colours to match.
bool MiniIsWhite() { return CConfig::GetInstance()->IsWhiteSkin(); }
COLORREF MiniRoleColour(int role) { return MiniSkinColour(role); }

struct tagMiniSkinPair
{
    // Colours are COLORREF values, blue in the high byte: 0xF9F6F1 is red F1, green F6, blue F9.
    int role;
    COLORREF black, white;
};
// Searched from the start by MiniSkinColour, so a role should stand here once. For role 89 the
// black skin gives 0x1A1A1A and the white skin 0xFFFFFF; a role without an entry, say 100, goes to
// the colour manager.
constexpr tagMiniSkinPair kMiniSkin[] = {
    {0, 0x3D3D3D, 0xF9F6F1},   {42, 0x1A1A1A, 0xFBFBFB},  {83, 0xDDDDDD, 0x333333},  {84, 0x2F2F2F, 0xE6E3DD},
    {85, 0x1A1A1A, 0xFFFFFF},  {88, 0x1A1A1A, 0xFFFFFF},  {89, 0x1A1A1A, 0xFFFFFF},  {90, 0x7C7677, 0x333333},
    {91, 0x1E1E1E, 0xF1EFEB},  {92, 0xD6D6D6, 0x333333},  {94, 0x424242, 0xEDDCB9},  {95, 0xD6D6D6, 0xFFFFFF},
    {99, 0xFFFFFF, 0xFFFFFF},  {102, 0x2E2E2E, 0xEFE7DA}, {141, 0xD6D6D6, 0x333333}, {142, 0x111111, 0xFFFFFF},
    {145, 0x999999, 0x666666}, {146, 0xFFFFFF, 0x333333}, {160, 0x505050, 0xCBC4B9}, {168, 0xD7D1C7, 0x333333},
};

// The big icon: the client ini's picture, else the program's icon file.
void SetMiniWindowIcon(QWidget* w)
{
    // A picture that gives a null icon leaves the window with the icon it already has.
    if (!w) return;
    CString path = CClientConfig::GetInstance()->GetPicturePath(PIC_MAIN_ICO);
    if (path.IsEmpty()) path = GetAppFolder() + u"img/main.ico";
    const QIcon icon(ToQString(path));
    if (!icon.isNull()) w->setWindowIcon(icon);
}

} // namespace

// WindowProc sees each message before this map. A case that returns there, such as WM_CLOSE or
// Enter's WM_COMMAND, does not get to the handlers listed here, while other commands still go on
// to OnCommandMsg.
BEGIN_MESSAGE_MAP(CDlgMiniMode, CDialog)
ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_DATA_CHANGED, OnDataUpdate)
ON_MESSAGE(WM_MINI_CLOSE, OnCloseButton)
ON_MESSAGE(WM_MINI_MINIMIZE, OnMinimizeButton)
ON_MESSAGE(WM_MINI_LEAVE, OnLeaveButton)
ON_MESSAGE(WM_MINI_HIDE_ACCOUNT, OnHideAccountButton)
ON_MESSAGE(WM_MINI_FUND, OnFundButton)
ON_MESSAGE(WM_MINI_EXPAND, OnExpandButton)
ON_MESSAGE(WM_MINI_PRODUCTS, OnProductsButton)
ON_MESSAGE(WM_MINI_POSITIONS, OnPositionsButton)
ON_MESSAGE(WM_NOTIFY, OnGridNotify)
ON_MESSAGE(WM_COMMAND, OnCommandMsg)
END_MESSAGE_MAP()

CDlgMiniMode::CDlgMiniMode() : CDialog(IDD_MINI_MODE), m_rowQuotes(std::make_unique<std::array<tagQuote, 500>>())
{
    // The colours for rows 2 and 6 of the account area; PaintAccountArea uses role 92 for the
    // other rows.
    m_clrValue[0] = m_clrValue[1] = MiniRoleColour(141);
    // Only a first picture: CreateButtons later runs SetSkinImages, which loads the logo of the
    // skin in effect. LoadLogo frees the earlier one, so loading twice does not leak.
    LoadLogo(true);
    m_bShowLogo = GetFuncCtlSwitch(FUNCCTL_MINILOGO_SHOW) ? 1 : 0;
    m_fontTitle.CreateFont(12, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    m_fontLabel.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    m_fontValue.CreateFont(12, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    m_fontRow.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    m_fontTitle.GetLogFont(&m_lfTitle);
    m_fontRow.GetLogFont(&m_lfRow);
    m_cursor = [] {
        POINT p{0, 0};
        ::GetCursorPos(&p);
        return CPoint(p.x, p.y);
    };
}

CDlgMiniMode::~CDlgMiniMode()
{
    // The window goes first, while the grid, buttons and fonts it uses are still alive as members.
    // The logo is a raw pointer owned by this object, so it is deleted by hand.
    DestroyWindow();
    delete m_pLogo;
}

CDlgMiniMode* CDlgMiniMode::GetInstance() { return g_pMiniMode.get(); }

CDlgMiniMode* CDlgMiniMode::Create()
{
    // A second call returns the window already made, so callers may use Create as "get or make".
    if (g_pMiniMode) return g_pMiniMode.get();
    auto dlg = std::make_unique<CDlgMiniMode>();
    // If creation fails, the unique_ptr deletes the object and the shared pointer stays empty, so
    // a later call tries again. The shared pointer is set only after success, which means
    // GetInstance still returns null while OnInitDialog runs.
    if (!dlg->CDialog::Create(IDD_MINI_MODE, nullptr)) return nullptr;
    dlg->ShowWindow(SW_HIDE);
    g_pMiniMode = std::move(dlg);
    return g_pMiniMode.get();
}

void CDlgMiniMode::Destroy()
{
    if (!g_pMiniMode) return;
    // The pointer is moved out first, so GetInstance returns null during the teardown and code
    // called from it cannot reach the half-ended window. The local dlg deletes the object on
    // return.
    std::unique_ptr<CDlgMiniMode> dlg = std::move(g_pMiniMode);
    if (!dlg->m_subscribed.empty()) {
        CDataInterface* di = CDataInterface::GetInstance();
        // The quote subscription is given back with the same code list that is then cleared, so
        // the removal has to come before the clear.
        di->m_subscription.RemoveCodes(false, 0, dlg->m_subscribed);
        dlg->m_subscribed.clear();
    }
    dlg->DestroyWindow();
    g_bMiniFirstDisplay = true;
}

void CDlgMiniMode::LoadLogo(bool white)
{
    // Freed and set to null before loading, so the old picture is not kept when the new one fails
    // to load. OnPaint then leaves the logo's place empty.
    delete m_pLogo;
    m_pLogo = nullptr;
    CString path = CClientConfig::GetInstance()->GetPicturePath(white ? PIC_MINI_LOGO_WHITE : PIC_MINI_LOGO);
    if (path.IsEmpty()) path = GetAppFolder() + (white ? u"img/mini-logo-white.png" : u"img/mini-logo.png");
    if (!LoadImageFromFile(path, &m_pLogo)) m_pLogo = nullptr;
}

void CDlgMiniMode::ReadScreenMetrics()
{
    QScreen* s = QGuiApplication::primaryScreen();
    if (s) {
        const QRect g = s->geometry();
        m_nScreenCx = g.width();
        m_nScreenCy = g.height();
        // The panel along the bottom of the desktop stands for the task bar.
        const int gap = g.bottom() - s->availableGeometry().bottom();
        // With a screen of 1920 x 1080 whose usable area ends 40 pixels higher, the bottoms are
        // 1079 and 1039 and the gap is 40. Without a gap the member keeps its default of 30.
        if (gap > 0) m_nTaskbarHeight = gap;
    }
    // Without a primary screen the docking code still needs a size to compute with, so 1024 x 768
    // is assumed.
    if (m_nScreenCx <= 0) m_nScreenCx = 1024;
    if (m_nScreenCy <= 0) m_nScreenCy = 768;
    m_nTopInset = 2; // the window edge's thickness
    // The pixels left visible when a docked window has slid away; the pointer must be able to hit
    // them to bring the window back.
    m_nStrip = 2;
}

BOOL CDlgMiniMode::OnInitDialog()
{
    CDialog::OnInitDialog();
    ReadScreenMetrics();
    // Observers are registered by window handle, so this has to follow the base call, when m_hWnd
    // exists.
    CConfig::GetInstance()->AddObserver(m_hWnd);
    CUserUsageHabit::GetInstance()->AddObserver(m_hWnd);
    CLangPublic::GetInstance()->AddObserver(m_hWnd);
    CTradeData::GetInstance()->AddObserver(m_hWnd);
    CData* data = CData::GetInstance();
    data->m_marketData.AddObserver(m_hWnd);
    data->m_ziXuan.AddObserver(m_hWnd);
    data->m_dict.AddObserver(m_hWnd);
    CState::GetInstance()->AddObserver(m_hWnd);
    data->AddObserver(m_hWnd);

    // Out of the task bar until the mini mode is entered; always on top.
    if (QWidget* w = GetWidget()) {
        w->setWindowFlag(Qt::Tool, true);
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        SetMiniWindowIcon(w);
    }
    // The grid starts empty in size; LayoutChildren gives it its place. Row 0 is the fixed heading
    // row, so products begin at row 1.
    m_grid.Create(CRect(0, 0, 0, 0), this, IDC_MINI_GRID);
    m_grid.SetColumnCount(4);
    m_grid.SetRowCount(1);
    m_grid.SetFixedRowCount(1);
    CTextRes* texts = CTextRes::GetInstance();
    // The heading texts are three ids apart: 40609, 40612, 40615 and 40618 for columns 0 to 3.
    for (int c = 0; c < 4; ++c) m_grid.SetItemText(0, c, texts->LoadStringW(40609 + 3 * UINT(c)));

    // Read before CreateButtons, because SetSkinImages chooses the hide button's picture by
    // m_bHidden.
    m_bHidden = GetUserSettingInt(u"IndentInfo", u"AccountHide", 0) != 0 ? 1 : 0;
    CreateButtons();
    StyleList();
    SetWindowText(CClientConfig::GetInstance()->GetText(TEXT_MAIN_TITLE));
    CRect wr;
    GetWindowRect(&wr);
    // Comes last, when grid and buttons exist, so the resulting size message lays them out through
    // LayoutChildren. The template's own size is only a placeholder for this one.
    MoveWindow(wr.left, wr.top, kMiniInitialWidth, kMiniInitialHeight);
    return TRUE;
}

void CDlgMiniMode::CreateButtons()
{
    // Each button gets the message number it reports with, and the message map ties that number to
    // a handler. A new button needs an entry here, one in the map and a place in LayoutChildren.
    struct Spec
    {
        CPngButtonEx* button;
        UINT id;
        UINT message;
    } specs[] = {{&m_btnClose, IDC_MINI_CLOSE, WM_MINI_CLOSE},
                 {&m_btnMinimize, IDC_MINI_MINIMIZE, WM_MINI_MINIMIZE},
                 {&m_btnLeave, IDC_MINI_LEAVE, WM_MINI_LEAVE},
                 {&m_btnPositions, IDC_MINI_POSITIONS, WM_MINI_POSITIONS},
                 {&m_btnHideAccount, IDC_MINI_HIDE_ACCOUNT, WM_MINI_HIDE_ACCOUNT},
                 {&m_btnFund, IDC_MINI_FUND, WM_MINI_FUND},
                 {&m_btnExpand, IDC_MINI_EXPAND, WM_MINI_EXPAND}};
    const CRect empty(0, 0, 0, 0);
    // Created with an empty rectangle and no text: the picture is set below and the place comes
    // with the first layout.
    for (const Spec& s : specs) s.button->Create(u"", empty, this, s.id, int(s.message));
    m_btnProducts.Create(CTextRes::GetInstance()->LoadStringW(IDS_MINI_PRODUCTS), empty, this, IDC_MINI_PRODUCTS,
                         int(WM_MINI_PRODUCTS));
    // The window is made while the user's skin is already in effect (the
    // black one by default): its pictures and colours are that skin's from
    // the first showing on, not the white skin's until the next change.
    SetSkinImages();
}

void CDlgMiniMode::SetButtonGrounds()
{
    // Each button paints its own background, so the colour must equal what OnPaint puts behind it;
    // role 0 is the title strip.
    for (CPngButtonEx* b : {&m_btnClose, &m_btnMinimize, &m_btnLeave, &m_btnPositions}) b->m_crBack = MiniRoleColour(0);
    // The side buttons stand on the bands of the first three account lines.
    m_btnHideAccount.m_crBack = MiniRoleColour(89);
    // PaintAccountArea gives even rows role 89 and odd rows role 91. The fund button stands at y
    // 59 to 79 inside row 1 (57 to 81), hence 91; its two neighbours stand in rows 0 and 2. Moving
    // a button to another row means changing its colour here.
    m_btnFund.m_crBack = MiniRoleColour(91);
    m_btnExpand.m_crBack = MiniRoleColour(89);
}

// ---- layout -----------------------------------------------------------------------

void CDlgMiniMode::OnSize(UINT, int cx, int cy) { LayoutChildren(cx, cy); }

void CDlgMiniMode::LayoutChildren(int W, int H)
{
    // All places are computed from the client size and kept in members, which OnPaint and
    // PaintAccountArea read. A change of m_bExpanded therefore needs a new layout before the
    // picture is right.
    m_rcCaption.SetRect(0, 0, W - 81, 32);
    struct Place
    {
        // The title buttons are anchored to the right edge. At a width of 240 close covers x 213
        // to 238, minimise 188 to 213, leave 163 to 188 and positions 135 to 160.
        CPngButtonEx* button;
        CRect rect;
    } places[] = {{&m_btnClose, CRect(W - 27, 1, W - 2, 26)},        {&m_btnMinimize, CRect(W - 52, 1, W - 27, 26)},
                  {&m_btnLeave, CRect(W - 77, 1, W - 52, 26)},       {&m_btnPositions, CRect(W - 105, 1, W - 80, 26)},
                  {&m_btnHideAccount, CRect(W - 23, 35, W - 3, 55)}, {&m_btnFund, CRect(W - 23, 59, W - 3, 79)},
                  {&m_btnExpand, CRect(W - 23, 83, W - 3, 103)},     {&m_btnProducts, CRect(2, H - 31, W - 2, H - 2)}};
    for (int k = 0; k < 8; ++k) {
        // Rows are 24 pixels high and start at 33, just below the separator at y 32: row 2 spans
        // 81 to 105 and row 7 spans 201 to 225. All eight are set even when collapsed; painting
        // stops after the third.
        m_rcLabel[k].SetRect(8, 33 + 24 * k, 93, 57 + 24 * k);
        m_rcValue[k].SetRect(93, 33 + 24 * k, W - 27, 57 + 24 * k);
    }
    // The grid starts 2 pixels below the last row shown: at 227 when expanded, at 107 when
    // collapsed. With a height of 560 it ends at 529, so collapsing raises its height from 302 to
    // 422. OnPaint draws a separator in the 2-pixel gap.
    const int top = 2 + (m_bExpanded ? m_rcLabel[7].bottom : m_rcLabel[2].bottom);
    m_rcGrid.SetRect(2, top, W - 2, H - 31);
    m_rcBottom.SetRect(2, H - 31, W - 2, H - 2);
    for (const Place& p : places)
        if (p.button->GetSafeHwnd()) {
            p.button->MoveWindow(p.rect);
            p.button->ShowWindow(SW_SHOW);
        }
    // A size message can arrive before OnInitDialog has made the children, hence the handle checks
    // here and for the buttons.
    if (m_grid.GetSafeHwnd()) {
        m_grid.MoveWindow(m_rcGrid);
        m_grid.ShowWindow(SW_SHOW);
        // Columns are fitted first, since the scroll bars depend on their total width.
        for (int c = 0; c < m_grid.GetColumnCount(); ++c) m_grid.AutoSizeColumn(c, 0, FALSE);
        m_grid.ResetScrollBars();
    }
    Invalidate(FALSE);
}

// ---- painting ---------------------------------------------------------------------

void CDlgMiniMode::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    const int W = rc.Width(), H = rc.Height();
    mem.FillSolidRect(CRect(1, 1, W - 1, 32), MiniRoleColour(0));
    mem.FillSolidRect(CRect(0, 32, W, H), MiniRoleColour(88));
    if (m_bShowLogo) {
        // A missing logo picture leaves the strip blank; the title text is drawn only when the
        // logo is switched off.
        if (m_pLogo) DrawImageAt(&mem, m_pLogo, 5, 5);
    } else {
        CFont* old = mem.SelectObject(&m_fontTitle);
        mem.SetBkMode(TRANSPARENT);
        mem.SetTextColor(MiniRoleColour(92));
        CRect title(5, 5, 140, 32);
        mem.DrawText(CClientConfig::GetInstance()->GetText(TEXT_MINIDLG_TITLE), &title,
                     DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        mem.SelectObject(old);
    }
    const COLORREF line = MiniRoleColour(160);
    CPen pen(PS_SOLID, 1, line);
    CPen* oldPen = mem.SelectObject(&pen);
    // The empty brush makes Rectangle draw just the frame line; a filled one would paint over the
    // strip and background drawn above.
    CGdiObject* oldBrush = mem.SelectStockObject(NULL_BRUSH);
    mem.Rectangle(&rc);
    // The pen is a local object, so it must be out of the device context before it is destroyed at
    // the end of the function.
    mem.SelectObject(oldPen);
    mem.SelectObject(oldBrush);
    mem.FillSolidRect(&m_rcGrid, MiniRoleColour(91));
    // The separators lie where the account bands do not reach: the bands start at y 33, and the
    // last one ends a pixel above the line over the grid. That is why painting the account area
    // afterwards leaves both lines intact.
    for (int y : {32, int(m_rcGrid.top) - 1, H - 30}) mem.FillSolidRect(CRect(1, y, W - 1, y + 1), line);
    PaintAccountArea(mem, W);
}

void CDlgMiniMode::PaintAccountArea(CDC& dc, int width)
{
    // Label text ids in row order. m_strValue uses the same index, so reordering one without the
    // other would put figures beside the wrong labels.
    static const UINT kLabels[8] = {16018, 16021, 16024, 46156, 16036, 16030, 16033, 46159};
    // Must agree with the row LayoutChildren measures the grid's top from: row 7 when expanded,
    // row 2 when collapsed.
    const int rows = m_bExpanded ? 8 : 3;
    CTextRes* texts = CTextRes::GetInstance();
    dc.SetBkMode(TRANSPARENT);
    for (int k = 0; k < rows; ++k) {
        const CRect& label = m_rcLabel[k];
        // The band runs across the whole width inside the frame line, not just under the label, so
        // it also lies behind the side buttons.
        dc.FillSolidRect(CRect(1, label.top, width - 1, label.bottom), MiniRoleColour(k % 2 == 0 ? 89 : 91));
        CFont* old = dc.SelectObject(&m_fontLabel);
        dc.SetTextColor(MiniRoleColour(92));
        CRect r = label;
        dc.DrawText(texts->LoadStringW(kLabels[k]), &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        dc.SelectObject(&m_fontValue);
        COLORREF colour = MiniRoleColour(92);
        if (k == 2) colour = m_clrValue[0];
        if (k == 6) colour = m_clrValue[1];
        CString value = m_strValue[k];
        // Hiding replaces only what is drawn. m_strValue keeps the real figures, so showing them
        // again takes no new calculation. The grey also overrides the row colours chosen above, so
        // a coloured row does not stand out behind the asterisks.
        if (m_bHidden) {
            value = u"******";
            colour = 0x999999;
        }
        dc.SetTextColor(colour);
        r = m_rcValue[k];
        dc.DrawText(value, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        // Restores the font found on entry to the row; the later selection of m_fontValue did not
        // overwrite old.
        dc.SelectObject(old);
    }
}

// ---- entering and leaving ---------------------------------------------------------

void CDlgMiniMode::ShowMiniModeWindow(bool enter)
{
    if (QWidget* w = GetWidget()) {
        // In the task bar while it stands in for the frame.
        const bool visible = w->isVisible();
        w->setWindowFlag(Qt::Tool, false);
        // Qt hides a widget when its window flags change, so a window that was visible has to be
        // shown again. One that was hidden stays hidden until ShowMiniWindow decides.
        if (visible) w->show();
        SetMiniWindowIcon(w);
    }
    ShowMiniWindow(enter);
    UpdateAccountLine();
    RefreshCustomProductList();
}

void CDlgMiniMode::ShowMiniWindow(bool enter)
{
    CMainFrame* frame = CMainFrame::GetMainFrame();
    // Frame and mini window trade places: the frame is hidden on entering and shown on leaving.
    if (frame && frame->GetSafeHwnd()) frame->ShowWindow(enter ? SW_HIDE : SW_SHOW);
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    // The controller is switched only when its mode differs from the wanted one. With the flag at
    // 1 and enter true the two sides are equal and the call is skipped, so entering twice switches
    // once.
    if (controller && controller->GetSafeHwnd() && (GetMiniModeFlag() != 0) != enter)
        controller->SwitchMiniMode(enter ? 1 : 0);
    // The window is centred once; later entries keep the place the user dragged it to. On a usable
    // area of 1920 x 1040 the centre is (959, 519), so a 240 x 560 window goes to (839, 239).
    if (g_bMiniFirstDisplay) {
        g_bMiniFirstDisplay = false;
        if (QWidget* w = GetWidget())
            if (QScreen* s = QGuiApplication::primaryScreen())
                w->move(s->availableGeometry().center() - QPoint(w->width() / 2, w->height() / 2));
    }
    if (QWidget* w = GetWidget()) {
        // Restored first, because show() alone would leave a minimised window minimised.
        if (w->isMinimized()) w->showNormal();
        if (enter) {
            // Has to be set before show(), so that the window appears without taking the keyboard
            // focus from the active window.
            w->setAttribute(Qt::WA_ShowWithoutActivating, true);
            w->show();
            w->raise();
        } else {
            w->hide();
        }
    }
}

void CDlgMiniMode::Leave()
{
    // Unlike ShowMiniWindow(false), this switches the controller back without looking at the
    // current mode and also resets the frame's own flags. The mini window is only hidden: its dock
    // edge, size and subscriptions stay for the next entry.
    CMainFrame* frame = CMainFrame::GetMainFrame();
    if (frame && frame->GetSafeHwnd()) frame->ShowWindow(SW_SHOW);
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    if (controller && controller->GetSafeHwnd()) controller->SwitchMiniMode(0);
    // Leaving counts as the first display, so the next entry does not centre the window.
    if (g_bMiniFirstDisplay) g_bMiniFirstDisplay = false;
    if (QWidget* w = GetWidget()) {
        if (w->isMinimized()) w->showNormal();
        w->hide();
    }
    if (frame) {
        frame->m_bMiniModeFlag = 0;
        frame->m_bMainShownFlag = 1;
    }
}

void CDlgMiniMode::SetSkinImages()
{
    const bool white = MiniIsWhite();
    const bool demo = CConfig::GetInstance()->IsDemo();
    m_btnClose.m_image.SetImage(white ? 651u : 658u, 3, 0, u"png");
    m_btnMinimize.m_image.SetImage(white ? 650u : 648u, 3, 0, u"png");
    m_btnLeave.m_image.SetImage(white ? 652u : 5642u, 3, 0, u"png");
    // Both positions pictures have stacked frames, so asking ImageDirection about 688 gives 1,
    // which is right for 687 too.
    m_btnPositions.m_image.SetImage(white ? 688u : 687u, 3, ImageDirection(688), u"png");
    // The white skin has its own picture for hidden figures, with 3 as its count instead of 4. The
    // black skin uses 659 in either state.
    if (white && m_bHidden)
        m_btnHideAccount.m_image.SetImage(662, 3, 0, u"png");
    else
        m_btnHideAccount.m_image.SetImage(white ? 654u : 659u, 4, 0, u"png");
    // Demo accounts get another picture because the button acts differently for them: OnFundButton
    // tests the same IsDemo. White gives 699 for demo and 653 for real, black 698 and 657.
    m_btnFund.m_image.SetImage(white ? (demo ? 699u : 653u) : (demo ? 698u : 657u), 4, 0, u"png");
    m_btnExpand.m_image.SetImage(white ? 655u : 660u, 3, 0, u"png");
    LoadLogo(white);
    m_btnProducts.m_crBack = MiniRoleColour(102);
    m_btnProducts.m_crText = MiniRoleColour(83);
    SetButtonGrounds();
}

void CDlgMiniMode::ApplySkin()
{
    // Pictures and colours come first, as the repaints requested below must already find the new
    // ones. The buttons are windows of their own and are invalidated one by one.
    SetSkinImages();
    for (CPngButtonEx* b : {&m_btnClose, &m_btnMinimize, &m_btnLeave, &m_btnPositions, &m_btnHideAccount, &m_btnFund,
                            &m_btnExpand})
        if (b->GetSafeHwnd()) b->Invalidate(FALSE);
    RefreshCustomProductList();
    Invalidate(FALSE);
}

// ---- buttons ----------------------------------------------------------------------

LRESULT CDlgMiniMode::OnCloseButton(WPARAM, LPARAM)
{
    // Shared by the close button and WM_CLOSE in WindowProc. SendMessage returns only when the
    // frame has dealt with the close; without a frame the request is dropped.
    if (CMainFrame* frame = CMainFrame::GetMainFrame())
        if (frame->GetSafeHwnd()) frame->SendMessage(WM_CLOSE, 0, 0);
    return 0;
}

LRESULT CDlgMiniMode::OnMinimizeButton(WPARAM, LPARAM)
{
    // Goes through WM_SYSCOMMAND, so the button and a minimise command from the system take the
    // same path in WindowProc.
    SendMessage(WM_SYSCOMMAND, kMiniScMinimize, 0);
    return 0;
}

LRESULT CDlgMiniMode::OnLeaveButton(WPARAM, LPARAM)
{
    Leave();
    return 0;
}

LRESULT CDlgMiniMode::OnHideAccountButton(WPARAM, LPARAM)
{
    ToggleAccountHide();
    return 0;
}

LRESULT CDlgMiniMode::OnFundButton(WPARAM, LPARAM)
{
    // A demo account has no deposit page to open here: the button starts the change to a real
    // account instead and returns before the menu command below.
    if (CConfig::GetInstance()->IsDemo()) {
        WriteLog(1, u"[realdemo] maindlg::switchaccountlogin 'demo->real' start");
        if (IAccountSwitchFlows* flows = GetAccountSwitchFlows()) flows->SwitchDemoToReal();
        return 0;
    }
    // The deposit page, as the account menu opens it.
    if (CMainFrame* frame = CMainFrame::GetMainFrame())
        if (frame->GetSafeHwnd()) frame->PostMessage(WM_COMMAND, 33712, 0);
    return 0;
}

LRESULT CDlgMiniMode::OnExpandButton(WPARAM, LPARAM)
{
    ToggleExpanded();
    return 0;
}

LRESULT CDlgMiniMode::OnProductsButton(WPARAM, LPARAM)
{
    // DoModal returns once the picker is closed, and its result is not used here.
    CDlgMiniProduct picker;
    picker.DoModal();
    return 0;
}

LRESULT CDlgMiniMode::OnPositionsButton(WPARAM, LPARAM)
{
    if (CGoldTraderDlg* c = GetGoldTraderDlg()) c->ShowIndentPositionsTab();
    return 1;
}

// ---- messages: keys, close, system commands, dragging, timers ----------------------

LRESULT CDlgMiniMode::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // Enter and Escape reach a dialog as OK and Cancel: neither closes this one.
        if (lParam == 0 && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) return 0;
        break;
    case WM_CLOSE:
        // Closing runs the main frame's close; the window itself stays.
        OnCloseButton(0, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command belong to the system and must be masked off:
        // 0xF022 & 0xFFF0 gives 0xF020, the minimise code.
        if ((wParam & 0xFFF0) == kMiniScMinimize) {
            if (QWidget* w = GetWidget()) w->showMinimized();
            return 0;
        }
        if ((wParam & 0xFFF0) == kMiniScRestore) {
            if (QWidget* w = GetWidget())
                if (w->isMinimized()) w->showNormal();
            return 0;
        }
        // Every other system command is swallowed, so the base class does not start its own move,
        // size or close from one.
        return 0;
    // The signed macros matter: screen coordinates can be negative, as with a docked window whose
    // top is at -2.
    case WM_NCHITTEST: return HitTestPoint(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    case WM_MOVING:
        // The handler edits the caller's rectangle in place, and the sender then uses the changed
        // one. A null lParam is ignored.
        if (lParam) OnMovingRect(*reinterpret_cast<CRect*>(lParam));
        return TRUE;
    case WM_SIZING:
        if (lParam) OnSizingRect(wParam, *reinterpret_cast<CRect*>(lParam));
        return TRUE;
    case WM_TIMER: OnTimerTick(wParam); return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        // True means that the message belonged to a drag. Anything else, such as a click outside
        // the caption and grips, goes on to the base class.
        if (MouseDrag(message, CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))) return 0;
        break;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// The caption drags the window and the grips size it; every proposal goes
// through WM_MOVING or WM_SIZING first, so docking and the minimum size apply.
bool CDlgMiniMode::MouseDrag(UINT message, CPoint client)
{
    CPoint screen = client;
    // For WM_CAPTURECHANGED lParam holds no point, so the coordinates are meaningless and are not
    // converted or used.
    if (message != WM_CAPTURECHANGED) ClientToScreen(&screen);
    if (message == WM_LBUTTONDOWN && !m_nDragHit) {
        const LRESULT hit = HitTestPoint(screen);
        if (hit != HTCAPTION && hit != HTRIGHT && hit != HTBOTTOM && hit != HTBOTTOMRIGHT) return false;
        m_nDragHit = hit;
        // Pointer and window rectangle are kept from the start of the drag, and each move is
        // computed from them. Adjustments made by docking or the minimum size thus do not add up
        // from one move to the next.
        m_ptDragStart = screen;
        GetWindowRect(&m_rcDragStart);
        // With the capture, moves keep arriving while the pointer is outside the window, which a
        // fast drag or a shrinking window brings about.
        SetCapture();
        return true;
    }
    if (message == WM_MOUSEMOVE && !m_nDragHit) {
        // The pointer over the docked strip slides the window out.
        HitTestPoint(screen);
        return false;
    }
    if (!m_nDragHit) return false;
    if (message == WM_MOUSEMOVE) {
        const CPoint d(screen.x - m_ptDragStart.x, screen.y - m_ptDragStart.y);
        CRect r = m_rcDragStart;
        if (m_nDragHit == HTCAPTION) {
            r.OffsetRect(d.x, d.y);
            // Sent to this window itself: WindowProc hands r to OnMovingRect, which may snap it to
            // an edge before MoveWindow below applies it.
            SendMessage(WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
        } else {
            WPARAM side = WMSZ_BOTTOMRIGHT;
            // The tests exclude the opposite grip, so the corner passes both and changes width and
            // height together. Dragging the right grip by 30 pixels changes r.right only.
            if (m_nDragHit != HTBOTTOM) r.right += d.x;
            if (m_nDragHit != HTRIGHT) r.bottom += d.y;
            if (m_nDragHit == HTRIGHT) side = WMSZ_RIGHT;
            if (m_nDragHit == HTBOTTOM) side = WMSZ_BOTTOM;
            SendMessage(WM_SIZING, side, reinterpret_cast<LPARAM>(&r));
        }
        MoveWindow(r);
        return true;
    }
    // Cleared before ReleaseCapture, which itself causes WM_CAPTURECHANGED: that nested call then
    // finds no drag and returns false. Losing the capture to another window ends the drag here as
    // well, with the window left where it is.
    m_nDragHit = 0;
    if (message == WM_LBUTTONUP) ::ReleaseCapture();
    return true;
}

LRESULT CDlgMiniMode::HitTestPoint(CPoint screen)
{
    // More than a query: with a docked window that is not marked as out, any hit test starts the
    // slide out and the watch timer. This also covers a window just docked by a drag, which is
    // still fully visible: the next mouse move arms the watch, and the window slides away once the
    // pointer leaves.
    if (m_nDockEdge != MINI_DOCK_NONE && !m_bSlidOut) {
        SetTimer(kMiniTimerWatch, 30);
        m_bSlidOut = 1;
        // While this is 0 the tests below give neither caption nor grips, so a new drag cannot
        // start in the middle of a slide.
        m_bSlideDone = 0;
        m_nSlideDirection = 0;
        SetTimer(kMiniTimerSlide, 5);
    }
    CPoint pt = screen;
    ScreenToClient(&pt);
    CRect R;
    GetClientRect(&R);
    // The top 32 pixels act as the caption across the full width, except over the three buttons
    // checked here.
    if (m_bSlideDone && pt.y >= 0 && pt.y < 32 && pt.x >= R.left && pt.x < R.right) {
        bool onButton = false;
        for (const CPngButtonEx* b : {&m_btnClose, &m_btnMinimize, &m_btnLeave}) {
            if (!b->GetSafeHwnd()) continue;
            CRect br;
            b->GetWindowRect(&br);
            if (br.PtInRect(screen)) onButton = true;
        }
        if (!onButton) return HTCAPTION;
    }
    // A docked window has no grips. At 240 x 560 the corner is the last 5 x 5 pixels, the right
    // grip x 238 to 240 from y 100 down to 555, and the bottom grip y 558 to 560. The corner is
    // tested first because the bottom grip overlaps it.
    if (m_bSlideDone && m_nDockEdge == MINI_DOCK_NONE) {
        if (CRect(R.right - 5, R.bottom - 5, R.right, R.bottom).PtInRect(pt)) return HTBOTTOMRIGHT;
        if (CRect(R.right - 2, 100, R.right, R.bottom - 5).PtInRect(pt)) return HTRIGHT;
        if (CRect(1, R.bottom - 2, R.right - 1, R.bottom).PtInRect(pt)) return HTBOTTOM;
    }
    Invalidate(FALSE);
    return HTCLIENT;
}

void CDlgMiniMode::OnSizingRect(WPARAM side, CRect& r)
{
    // A proposal that is large enough passes unchanged.
    if (r.Width() >= kMiniMinWidth && r.Height() >= kMiniMinHeight) return;
    const bool left = side == WMSZ_LEFT || side == WMSZ_TOPLEFT || side == WMSZ_BOTTOMLEFT;
    const bool top = side == WMSZ_TOP || side == WMSZ_TOPLEFT || side == WMSZ_TOPRIGHT;
    const bool horizontal = side != WMSZ_TOP && side != WMSZ_BOTTOM;
    const bool vertical = side != WMSZ_LEFT && side != WMSZ_RIGHT;
    // The edge being dragged gives way and the opposite one stays. For a proposal from x 100 to
    // 250, a drag of the left side gives 50 to 250 and one of the right side 100 to 300. A side
    // that is purely vertical leaves the width alone.
    if (horizontal && r.Width() < kMiniMinWidth) {
        if (left)
            r.left = r.right - kMiniMinWidth;
        else
            r.right = r.left + kMiniMinWidth;
    }
    if (vertical && r.Height() < kMiniMinHeight) {
        if (top)
            r.top = r.bottom - kMiniMinHeight;
        else
            r.bottom = r.top + kMiniMinHeight;
    }
}

void CDlgMiniMode::OnMovingRect(CRect& r)
{
    const int w = r.Width(), h = r.Height();
    CRect window;
    GetWindowRect(&window);
    // Coming within 2 pixels of the left or right edge docks the window; these are tested before
    // the top, so they win in a corner.
    if (r.left <= 2 || r.right >= m_nScreenCx - 2) {
        // Saved only on the first docking. Further moves along the edge find the window already
        // stretched, and saving then would lose the user's height.
        if (!m_bStretched) m_nSavedHeight = window.Height();
        const int bottom = m_nScreenCy - m_nTaskbarHeight;
        if (r.left <= 2) {
            // The window is stretched from just above the screen to the task bar. On 1920 x 1080
            // with a bar of 40 and a width of 240 this gives (0, -2, 240, 1040); at the right edge
            // it is (1680, -2, 1920, 1040).
            r.SetRect(0, -m_nTopInset, w, bottom);
            m_nDockEdge = MINI_DOCK_LEFT;
        } else {
            r.SetRect(m_nScreenCx - w, -m_nTopInset, m_nScreenCx, bottom);
            m_nDockEdge = MINI_DOCK_RIGHT;
        }
        m_bStretched = 1;
        return;
    }
    if (r.top < 2) {
        // At the top the window keeps its size and is only shifted: a height of 560 gives y -2 to
        // 558.
        r.top = -m_nTopInset;
        r.bottom = h - m_nTopInset;
        m_nDockEdge = MINI_DOCK_TOP;
        return;
    }
    if (m_bStretched) {
        r.bottom = r.top + m_nSavedHeight;
        m_bStretched = 0;
    }
    // Away from the edges the watch must stop. Otherwise it would set m_bSlideDone to 0 when the
    // pointer leaves, and since the slide does not run without a dock edge, HitTestPoint would no
    // longer offer the caption or grips.
    if (m_bSlidOut && KillTimer(kMiniTimerWatch)) m_bSlidOut = 0;
    m_nDockEdge = MINI_DOCK_NONE;
}

void CDlgMiniMode::OnTimerTick(UINT_PTR id)
{
    if (id == kMiniTimerWatch) {
        if (!IsWindowVisible()) return;
        CRect wr;
        GetWindowRect(&wr);
        // A margin of 10 pixels around the window, so that the pointer straying just past its edge
        // does not send it away.
        wr.InflateRect(10, 10);
        if (wr.PtInRect(m_cursor())) return;
        KillTimer(kMiniTimerWatch);
        // Marked as not out before the slide begins, so a pointer that returns midway makes
        // HitTestPoint turn the movement round from the place reached.
        m_bSlidOut = 0;
        m_bSlideDone = 0;
        m_nSlideDirection = 1;
        SetTimer(kMiniTimerSlide, 5);
        return;
    }
    if (id != kMiniTimerSlide) return;
    // The step that arrives sets the flag, and the timer is stopped on the tick after it.
    if (m_bSlideDone) {
        KillTimer(kMiniTimerSlide);
        return;
    }
    if (m_nDockEdge == MINI_DOCK_NONE) return;
    CRect r;
    GetWindowRect(&r);
    const int w = r.Width(), h = r.Height();
    const bool hide = m_nSlideDirection == 1;
    const int bottom = m_nScreenCy - m_nTaskbarHeight;
    switch (m_nDockEdge) {
    case MINI_DOCK_TOP:
        if (hide) {
            // Steps are a tenth of the size. A height of 560 moves 56 pixels per tick: the bottom
            // goes from 558 to 54 in nine ticks, and the tenth would give -2, so it is clamped to
            // the 2-pixel strip.
            r.bottom -= h / 10;
            if (r.bottom <= m_nStrip) {
                r.bottom = m_nStrip;
                m_bSlideDone = 1;
            }
        } else {
            r.bottom += h / 10;
            if (r.bottom - h >= -m_nTopInset) {
                r.bottom = h - m_nTopInset;
                m_bSlideDone = 1;
            }
        }
        // The top follows from the bottom, so the window moves without changing its height.
        r.top = r.bottom - h;
        break;
    case MINI_DOCK_LEFT:
        if (hide) {
            // For a width of 240 the right side goes from 240 down in steps of 24 and ends at 2,
            // which puts the left side at -238. Sliding out runs the same way up to 240.
            r.right -= w / 10;
            if (r.right <= m_nStrip) {
                r.right = m_nStrip;
                m_bSlideDone = 1;
            }
        } else {
            r.right += w / 10;
            if (r.right >= w) {
                r.right = w;
                m_bSlideDone = 1;
            }
        }
        r.SetRect(r.right - w, -m_nTopInset, r.right, bottom);
        break;
    case MINI_DOCK_RIGHT:
        if (hide) {
            // Mirrors the left edge: on a screen 1920 wide the left side moves from 1680 to 1918,
            // leaving the strip visible.
            r.left += w / 10;
            if (r.left >= m_nScreenCx - m_nStrip) {
                r.left = m_nScreenCx - m_nStrip;
                m_bSlideDone = 1;
            }
        } else {
            r.left -= w / 10;
            if (r.left <= m_nScreenCx - w) {
                r.left = m_nScreenCx - w;
                m_bSlideDone = 1;
            }
        }
        r.SetRect(r.left, -m_nTopInset, r.left + w, bottom);
        break;
    default: return;
    }
    // Moved directly, without a WM_MOVING proposal, so OnMovingRect does not take a slid-away
    // position for a new docking.
    MoveWindow(r);
    if (QWidget* wdg = GetWidget()) {
        wdg->show();
        wdg->raise();
    }
}

COLORREF MiniSkinColour(int role)
{
    CColorManager* cm = CColorManager::GetInstance();
    for (const tagMiniSkinPair& p : kMiniSkin)
        if (p.role == role) return cm->IsWhiteSkin() ? p.white : p.black;
    return cm->GetColor(role);
}

CString MiniFavouritesBlock() { return CTextRes::GetInstance()->LoadStringW(60066); }

// ---- the host the shell and the trade side reach the window through --------------

namespace {

class CMiniModeHostImpl : public IMiniModeHost
{
public:
    // Also true when only the trade dialog exists, since ShowMiniModeWindow below can make the
    // window when it is needed.
    bool HasMiniWindow() const override { return GetGoldTraderDlg() != nullptr || CDlgMiniMode::GetInstance(); }
    void ShowMiniModeWindow(bool enter) override
    {
        // The only call here that creates the window; hiding and posting do nothing without one.
        // If it cannot be made, the request is dropped.
        if (CDlgMiniMode* dlg = CDlgMiniMode::Create()) dlg->ShowMiniModeWindow(enter);
    }
    void HideMiniWindow() override
    {
        // Hides just this window: the frame, the controller and the mode flags stay as they are,
        // unlike in Leave.
        if (CDlgMiniMode* dlg = CDlgMiniMode::GetInstance()) dlg->ShowWindow(SW_HIDE);
    }
    void PostDataUpdate(WPARAM code, LPARAM lParam) override
    {
        // Posted, so the caller does not wait and the window handles the update later. Whatever
        // lParam refers to must still be valid then.
        if (CDlgMiniMode* dlg = CDlgMiniMode::GetInstance()) dlg->PostMessage(WM_DATA_CHANGED, code, lParam);
    }
    void DestroyMiniWindow() override { CDlgMiniMode::Destroy(); }
    CWnd* GetMiniWindow() const override { return CDlgMiniMode::GetInstance(); }
};

// Stays: a provider without state, installed once by the composition.
CMiniModeHostImpl g_miniModeHost;

} // namespace

// The host is handed over by address; being a namespace-scope object, it lives until the program
// ends.
void RegisterMiniMode() { SetMiniModeHost(&g_miniModeHost); }
