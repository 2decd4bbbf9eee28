/*
 * Runs the strip of controls above a chart page: five text drop-downs, four picture buttons and a
 * separate set of tool buttons for each of three chart modes. OnCreate builds them once; later
 * size and label changes go through Relayout, where LayoutControls places the controls and stores
 * the overflow count that ShowModeTools then uses to show or hide them. What does not fit is
 * offered in an overflow menu, whose choices return through OnButtonDown like tool codes and
 * period entries. From there a command is either called on a chart or posted to the view. The
 * chart mode is not stored here but read from the parent view each time.
 */
#include "kline/TitleWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "kline/ChartViewHooks.h"
#include "kline/IntradayCharts.h"
#include "kline/KLineView.h"
#include "kline/KLineWnd.h"
#include "shell/MainView.h"
#include "widgets/PngMenu.h"
#include "widgets/VirtualScreen.h"
#include "win/Files.h"
#include "win/GdiplusImage.h"

namespace {

// Usual left edges of the product, period, bar-style, indicator and price-line buttons. The usual
// width is the distance to the next edge less a gap of 3: 135 - 3 - 3 = 129 for the product, then
// 60, 73 and 60. They match the rectangles in OnCreate, so change both together.
constexpr int kTitleTextPos[5] = {3, 135, 198, 274, 337};
constexpr int kToolWidth = 24;
constexpr int kToolHeight = 20;

// One tracker serves every title bar in the program. It is created on first use, so the order in
// which globals are set up does not matter.
TitleMenuTracker& TitleTracker()
{
    static TitleMenuTracker tracker;
    return tracker;
}

// What a tool code carries besides its table entry.
struct tagTitleToolInfo
{
    int nCode;
    const char16_t* image;
    UINT nTipCreate; // CTextRes
    UINT nTipLang; // CTextRes after a language change
    UINT nMenuText; // overflow-menu text
    bool bMenuLang; // the menu text is a language text
};

// The K-line codes 15, 16, 17, 18 and 21 have tick counterparts exactly 13 higher, 28 to 31 and
// 34. Code 27 belongs to the time-sharing chart, while 26 and 36 serve more than one mode.
// OnButtonDown switches on the same codes, so a new row needs a case there too.
constexpr tagTitleToolInfo kTitleToolInfo[] = {
    {15, u"kline-right.png", 33412, 33412, 33412, false},
    {16, u"kline-left.png", 33409, 33409, 33409, false},
    {17, u"zoom-in.png", 33472, 33403, 6127, true},
    {18, u"zoom-out.png", 33415, 33415, 33415, false},
    {21, u"kline-+Line.png", 33406, 33406, 33406, false},
    {26, u"kline-linetool.png", 33469, 33469, 4158, true},
    {27, u"kline-+Line.png", 33406, 33406, 33406, false},
    {28, u"kline-right.png", 33412, 33412, 33412, false},
    {29, u"kline-left.png", 33409, 33409, 33409, false},
    {30, u"zoom-in.png", 33472, 33403, 6127, true},
    {31, u"zoom-out.png", 33415, 33415, 6126, true},
    {34, u"kline-+Line.png", 33406, 33406, 33406, false},
    {36, u"KlinePos.png", 33448, 33448, 33448, false},
};

// An unknown code gives null, which the callers turn into an empty text or picture path.
const tagTitleToolInfo* TitleToolInfo(int code)
{
    for (const tagTitleToolInfo& t : kTitleToolInfo)
        if (t.nCode == code) return &t;
    return nullptr;
}

CString TitleMenuText(int mode, int code)
{
    // Code 36 is the one tool whose menu text depends on the mode, so it is settled before the
    // table is consulted.
    if (code == 36) return mode == 0 ? LoadLangText(6128) : LoadTextResText(33448);
    const tagTitleToolInfo* t = TitleToolInfo(code);
    if (!t) return CString();
    return t->bMenuLang ? LoadLangText(t->nMenuText) : LoadTextResText(t->nMenuText);
}

// The bar-style menu: command and text per style 0 to 6.
constexpr UINT kBarStyleCommand[7] = {33471, 33472, 33473, 33480, 33474, 33478, 33477};
// Runs parallel to kBarStyleCommand: the shared index is the style number that GetBarStyle returns
// and SetBarStyle takes, so both arrays must keep the same order.
constexpr UINT kBarStyleText[7] = {7657, 63535, 63517, 63520, 63523, 63526, 63529};

} // namespace

// The order is the order on the bar from left to right. It also decides what moves to the overflow
// menu first, since tools are dropped from the end. The tables are static, so the returned
// references stay valid, and an unknown mode such as -1 gets an empty table.
const std::vector<tagTitleBarTool>& GetTitleToolTable(int nMode)
{
    static const std::vector<tagTitleBarTool> kline = {{21, 302, 6140}, {16, 186, 6125}, {15, 185, 6124},
                                                       {18, 303, 6126}, {17, 304, 6127}, {36, 605, 6128},
                                                       {26, 606, 4158}};
    static const std::vector<tagTitleBarTool> fenshi = {{27, 302, 6140}, {26, 606, 4158}};
    static const std::vector<tagTitleBarTool> tick = {{34, 302, 6140}, {29, 186, 6125}, {28, 185, 6124},
                                                      {31, 303, 6126}, {30, 304, 6127}, {26, 606, 4158},
                                                      {36, 606, 4158}};
    static const std::vector<tagTitleBarTool> none;
    switch (nMode) {
    case 0: return kline;
    case 1: return fenshi;
    case 2: return tick;
    default: return none;
    }
}

// Gives the tip used when a button is created; UpdateLang takes its tips from another column,
// which differs for codes 17 and 30.
CString GetToolTipText(int nCode)
{
    const tagTitleToolInfo* t = TitleToolInfo(nCode);
    return t ? LoadTextResText(t->nTipCreate) : CString();
}

void SetTitleMenuTracker(TitleMenuTracker tracker) { TitleTracker() = std::move(tracker); }

// Returns the chosen command, with 0 meaning no choice to the callers. An installed tracker
// replaces the real popup, and the owner window is then not used.
UINT TrackTitleMenu(CPngMenu& menu, CPoint ptScreen, CWnd* pOwner)
{
    if (TitleTracker()) return TitleTracker()(menu, ptScreen);
    return menu.TrackPopupMenu(ptScreen.x, ptScreen.y, pOwner);
}

CTitleWnd::CTitleWnd()
{
    // The buttons are given a pointer to this font, and labels are measured with it, so it must
    // exist before OnCreate and outlive the buttons.
    m_titleFont.CreateFont(18, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_SWISS, u"微软雅黑");
}

CTitleWnd::~CTitleWnd() = default;

// Any of the three may be null; the click handlers test each pointer before using it.
void CTitleWnd::SetCharts(CKLineWnd* pKLine, IIntradayChart* pFenShi, IIntradayChart* pTick)
{
    m_pKLine = pKLine;
    m_pFenShi = pFenShi;
    m_pTick = pTick;
}

// Null before OnCreate has set the screen, or when the screen's parent is not a chart view, so
// callers have to check.
CKLineView* CTitleWnd::GetView() const
{
    return m_pScreen ? dynamic_cast<CKLineView*>(m_pScreen->GetParent()) : nullptr;
}

// Returns -1 without a view. Code that indexes m_tools by mode must rule that value out first, as
// LayoutControls and ShowModeTools do.
int CTitleWnd::GetChartMode() const
{
    const CKLineView* view = GetView();
    return view ? view->m_nChartMode : -1;
}

// ---- creation and geometry ----

void CTitleWnd::CreateDropButton(tagTitleDropButton& b, UINT nId, UINT nMsg, const CString& text, const CRect& rc)
{
    if (b.btn.Create(text.GetString(), CRect(), m_pScreen, nId, int(nMsg))) {
        b.btn.m_bDropArrow = 1;
        b.btn.m_bFramed = 1;
        b.btn.m_pTextFont = &m_titleFont;
        m_pScreen->AddWndControl(this, &b.btn, nId, TRUE, text, rc);
    }
    // The rectangle and the left edge are recorded even if the window could not be created.
    // FitTextPositions works only with exactly five edges, in the order in which OnCreate makes
    // these calls.
    m_rects[nId] = rc;
    m_textPos.push_back(rc.left);
}

// The button starts with an empty rectangle and hidden; LayoutControls gives it a place and
// ShowModeTools makes it visible.
void CTitleWnd::CreateImageButton(tagImageButton& b, UINT nId, UINT nMsg, const char16_t* image, int nFrames)
{
    if (!b.btn.Create(u"", CRect(), m_pScreen, nId, int(nMsg))) return;
    b.btn.m_image.SetImage(GetImageFolder(0) + image, nFrames, 0, u"png");
    b.btn.m_pTextFont = &m_titleFont;
    m_pScreen->AddWndControl(this, &b.btn, nId, FALSE, CString(), CRect());
    b.bShown = false;
}

void CTitleWnd::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    // Set before anything else, because the creation helpers below use the screen as parent and
    // host.
    m_pScreen = pScreen;
    // The bar's private message comes through its host.
    if (pScreen) pScreen->RegisterWndMessage(this, WM_TITLE_CONTROL);
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    // The blocks must exist before RebuildBlockProducts runs below, as it only fills blocks that
    // are already there.
    LoadBlocks();
    m_textPos.clear();
    CreateDropButton(m_product, TITLE_BTN_PRODUCT, WM_TITLE_PRODUCT, CString(), CRect(3, 2, 132, 22));
    m_product.btn.m_bLeftAlign = 1;
    RebuildBlockProducts();
    CreateDropButton(m_period, TITLE_BTN_PERIOD, WM_TITLE_PERIOD, LoadLangText(2028), CRect(135, 2, 195, 22));
    // Entry 9 is the daily period, matching the text 2028 given to the button just above.
    m_period.SetCurrent(9);
    CreateDropButton(m_barStyle, TITLE_BTN_BARSTYLE, WM_TITLE_BARSTYLE, LoadTextResText(7657),
                     CRect(198, 2, 271, 22));
    // Command 33471 is style 0, whose text is the 7657 passed above.
    m_barStyle.SetCurrent(33471);
    CreateDropButton(m_indicator, TITLE_BTN_INDICATOR, WM_TITLE_INDICATOR, LoadTextResText(33478),
                     CRect(274, 2, 334, 22));
    CreateDropButton(m_priceLine, TITLE_BTN_PRICELINE, WM_TITLE_PRICELINE, LoadTextResText(64618),
                     CRect(337, 2, 397, 22));

    CreateImageButton(m_collapseLeft, TITLE_BTN_COLLAPSE_LEFT, WM_TITLE_COLLAPSE_LEFT, u"Size_left.png", 3);
    if (m_collapseLeft.btn.GetSafeHwnd()) m_collapseLeft.btn.SetTooltipText(LoadLangText(78000).GetString(), 500);
    CreateImageButton(m_collapseRight, TITLE_BTN_COLLAPSE_RIGHT, WM_TITLE_COLLAPSE_RIGHT, u"Size_right.png", 3);
    if (m_collapseRight.btn.GetSafeHwnd()) m_collapseRight.btn.SetTooltipText(LoadLangText(78001).GetString(), 500);
    CreateImageButton(m_list, TITLE_BTN_LIST, WM_TITLE_LIST, u"kline-btn-list.png", 2);
    CreateImageButton(m_link, TITLE_BTN_LINK, WM_TITLE_LINK, u"kline-link.png", 2);
    m_link.btn.m_bToggleMode = 1;
    if (m_link.btn.GetSafeHwnd()) m_link.btn.SetTooltipText(LoadTextResText(33463).GetString(), 500);

    BuildToolSets();
    ApplySkinColors();
}

// Builds the buttons of all three modes at once, so a mode change only shows one set and hides the
// others. Each button's id is its tool code, which UpdateLang and UpdateToolChecks use to
// recognise it.
void CTitleWnd::BuildToolSets()
{
    const CString folder = GetImageFolder(0);
    for (int mode = 0; mode < 3; ++mode) {
        m_tools[mode].clear();
        for (const tagTitleBarTool& def : GetTitleToolTable(mode)) {
            auto b = std::make_unique<CVirtualButton>();
            b->m_nId = UINT(def.nCode);
            b->m_pHandler = this;
            const tagTitleToolInfo* info = TitleToolInfo(def.nCode);
            b->m_strImagePath = info ? folder + info->image : CString();
            b->m_nFrameCount = (def.nCode == 36 && mode == 0) ? 3 : 2;
            // A missing picture leaves the button blank; it still reacts to clicks.
            if (!b->m_strImagePath.IsEmpty()) {
                auto image = std::make_unique<Gdiplus::Image>(b->m_strImagePath.GetString());
                if (image->GetLastStatus() == Gdiplus::Ok) b->m_pImage = std::move(image);
            }
            b->m_strTip = GetToolTipText(def.nCode);
            // The screen receives the raw pointer before the button is moved into the vector.
            // Moving the unique_ptr does not move the button, so that pointer still holds, but
            // clearing m_tools destroys the button.
            m_pScreen->AddWnd(b.get(), this, FALSE, CRect(0, 0, kToolWidth, kToolHeight));
            m_tools[mode].push_back(std::move(b));
        }
    }
}

void CTitleWnd::OnSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    Relayout();
}

// The layout must come first: ShowModeTools reads the overflow count and the rectangles that
// LayoutControls has just stored.
void CTitleWnd::Relayout()
{
    LayoutControls();
    const int mode = GetChartMode();
    if (mode >= 0 && mode <= 2) ShowModeTools(mode);
}

// Gives the x where the tools begin, just after the price-line button. With the usual labels the
// K-line mode gives 337 + 60 + 3 = 400. In the intraday modes the price line sits at max(274, 198
// + 60 + 3) = 274, so the tools begin at 274 + 63 = 337.
int CTitleWnd::GetToolStart(int nMode) const
{
    const std::vector<int>& pos = m_textPos;
    // Until all five edges exist, the usual K-line start of 400 is assumed.
    if (pos.size() < 5) return kTitleTextPos[4] + 63;
    if (nMode == 1 || nMode == 2) {
        const int priceLeft = std::max(pos[3], pos[2] + FitTextButtonWidth(m_indicator.btn, 60) + 3);
        return priceLeft + FitTextButtonWidth(m_priceLine.btn, 60) + 3;
    }
    return pos[4] + FitTextButtonWidth(m_priceLine.btn, 60) + 3;
}

// Returns how many items the overflow menu takes, or 0 if everything fits. The total n is the
// mode's tools plus three: the link button and the two collapse buttons, so 7 + 3 = 10 or 2 + 3 =
// 5. LayoutControls, ShowModeTools and BuildOverflowMenu all rely on this sum, so a change to a
// tool table must be carried into these numbers.
int CTitleWnd::GetOverflowCount() const
{
    // The tools begin after the price-line button (x 400 in the K-line mode,
    // 337 in the intraday modes while the labels fit their usual buttons).
    const int m = GetChartMode();
    const int start = m_nUsualToolStart > 0 ? m_nUsualToolStart : GetToolStart(m);
    int slots = 0, n = 0;
    switch (m) {
    case 0:
        slots = (m_nWidth - start - 17) / 24;
        n = 10;
        break;
    case 1:
        slots = (m_nWidth - start - 20) / 24;
        n = 5;
        break;
    case 2:
        slots = (m_nWidth - start - 20) / 24;
        n = 10;
        break;
    default:
        slots = (m_nWidth - start - 17) / 24;
        n = 0;
        break;
    }
    // One extra item moves out to make room for the list button, so the result skips 1. With a
    // start of 400, a width of 657 gives 10 slots and 0; a width of 633 gives 9 slots and 10 - 9 +
    // 1 = 2; a width of 585 gives 7 slots and 4.
    return slots > n - 1 ? 0 : n - slots + 1;
}

// The recorded rectangle is what GetButtonRect and TextButtonFits answer from, so buttons should
// be moved through here and not directly.
void CTitleWnd::MoveButton(CPngButtonEx& btn, const CRect& rc)
{
    m_rects[UINT(btn.GetDlgCtrlID())] = rc;
    if (m_pScreen && btn.GetSafeHwnd()) m_pScreen->MoveWndControl(this, &btn, rc);
}

// The flag keeps what the layout wants, not what is on the screen: while the bar is hidden it can
// be true for a hidden window, and IsButtonShown reports the flag.
void CTitleWnd::ShowButton(CPngButtonEx& btn, bool& flag, bool bShow)
{
    flag = bShow;
    // The buttons are real windows over the page: while the view hides the
    // bar they must stay hidden too, or they cover the top of the chart.
    const bool barShown = !m_pScreen || m_pScreen->IsWndShown(this);
    if (btn.GetSafeHwnd()) btn.ShowWindow(bShow && barShown ? SW_SHOW : SW_HIDE);
}

// Returns 0 for a missing window or an empty label, and FitTextButtonWidth then falls back to the
// usual width.
int CTitleWnd::MeasureButtonText(const CPngButtonEx& btn) const
{
    if (!btn.GetSafeHwnd()) return 0;
    CString text;
    btn.GetWindowText(text);
    if (text.IsEmpty()) return 0;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(const_cast<CFont*>(&m_titleFont));
    const int cx = dc.GetTextExtent(text).cx;
    // The old font goes back before the DC is destroyed, so m_titleFont is not left selected in
    // it.
    dc.SelectObject(old);
    return cx;
}

int CTitleWnd::FitTextButtonWidth(const CPngButtonEx& btn, int nWidth) const
{
    // The label sits left of the drop-down arrow (12 px) with a little air;
    // the left-aligned product label starts 10 px in.
    const int text = MeasureButtonText(btn);
    // A label 50 px wide needs 50 + 12 + 6 = 68, which widens a 60 px button. Left-aligned it
    // needs 78, still within the product button's usual 129.
    const int need = text > 0 ? text + 12 + 6 + (btn.m_bLeftAlign ? 10 : 0) : 0;
    return std::max(nWidth, need);
}

void CTitleWnd::FitTextPositions()
{
    // The usual labels fit their buttons and the bar keeps its usual places;
    // a longer label (another language, a wider font) widens its button and
    // moves the ones after it, so no label runs under its arrow or its
    // neighbour. In a bar too narrow for the row (four charts, another
    // language) the product button gives up the room its label does not use.
    if (m_textPos.size() != 5) return;
    const tagTitleDropButton* buttons[5] = {&m_product, &m_period, &m_barStyle, &m_indicator, &m_priceLine};
    // The first pass uses the usual minimum widths. The second runs only if the row is still too
    // wide, and lowers the product button's minimum from 129 to 60; its label still sets the real
    // width.
    for (const bool tight : {false, true}) {
        int x = kTitleTextPos[0];
        for (int i = 0; i < 5; ++i) {
            m_textPos[size_t(i)] = x;
            // For the last button the index stays at 4 and the result is meaningless, which is why
            // the next statement uses 60 for it.
            const int w = kTitleTextPos[i + 1 < 5 ? i + 1 : 4] - kTitleTextPos[i] - 3;
            x += FitTextButtonWidth(buttons[i]->btn, i == 0 && tight ? 60 : i < 4 ? w : 60) + 3;
        }
        // The tools' overflow keeps counting from the usual row: the room a
        // narrowed product button gives goes to the drop-downs.
        if (!tight) m_nUsualToolStart = GetToolStart(GetChartMode());
        // The tool start less the gap of 3 is the right edge of the price-line button, so this
        // asks whether the whole text row fits the bar.
        if (GetToolStart(GetChartMode()) - 3 <= m_nWidth) break;
    }
}

bool CTitleWnd::TextButtonFits(UINT nId) const
{
    // A label cut by the bar's right edge reads as another word ("Indic");
    // the button stays away until the bar is wide enough for it (its menu
    // is also on the chart's own menu).
    const auto it = m_rects.find(nId);
    // A button with no recorded rectangle counts as fitting.
    return it == m_rects.end() || it->second.right <= m_nWidth;
}

// Places the controls without changing which are visible. The text row is fitted first because the
// overflow count depends on where it ends, and that count then decides which tools, picture
// buttons and list button receive a place.
void CTitleWnd::LayoutControls()
{
    FitTextPositions();
    const int h = GetOverflowCount();
    m_nOverflow = h;
    const int m = GetChartMode();
    const std::vector<int>& pos = m_textPos;
    const int wIndicator = FitTextButtonWidth(m_indicator.btn, 60);
    const int wPriceLine = FitTextButtonWidth(m_priceLine.btn, 60);
    if (pos.size() >= 5) {
        MoveButton(m_product.btn, CRect(pos[0], 2, pos[1] - 3, 22));
        MoveButton(m_period.btn, CRect(pos[1], 2, pos[2] - 3, 22));
        MoveButton(m_barStyle.btn, CRect(pos[2], 2, pos[3] - 3, 22));
    }
    if (m == 0) {
        if (pos.size() < 5) return;
        MoveButton(m_priceLine.btn, CRect(pos[4], 2, pos[4] + wPriceLine, 22));
        MoveButton(m_indicator.btn, CRect(pos[3], 2, pos[3] + wIndicator, 22));
    } else if (m == 1 || m == 2) {
        if (pos.size() < 5) return;
        // In the intraday modes the indicator button takes the place of the bar-style button,
        // which ShowModeTools hides, and the price line follows it without going left of the usual
        // indicator edge.
        const int priceLeft = std::max(pos[3], pos[2] + wIndicator + 3);
        MoveButton(m_priceLine.btn, CRect(priceLeft, 2, priceLeft + wPriceLine, 22));
        MoveButton(m_indicator.btn, CRect(pos[2], 2, pos[2] + wIndicator, 22));
    } else {
        return;
    }
    int x = GetToolStart(m);
    // The first three overflow items are the link and collapse buttons, so tools are lost only
    // from the fourth on. With h = 4 and seven tools, i runs from 1 to 7 and the last tool fails
    // the test. ShowModeTools repeats this count and must stay in step with it.
    int i = h - 3;
    for (auto& b : m_tools[m]) {
        if (i < int(m_tools[m].size())) {
            if (m_pScreen) m_pScreen->MoveWnd(b.get(), CRect(x, 0, x + kToolWidth, kToolHeight));
            // A tool is 24 px wide and is followed by a gap of 1.
            x += 25;
        }
        ++i;
    }
    if (h < 3) {
        MoveButton(m_link.btn, CRect(x, 0, x + 24, 24));
        x += 25;
    }
    if (h < 1) {
        // The collapse buttons are placed from the right edge of the bar, not from the running x.
        MoveButton(m_collapseLeft.btn, CRect(m_nWidth - 70, 0, m_nWidth - 48, 22));
        MoveButton(m_collapseRight.btn, CRect(m_nWidth - 47, 0, m_nWidth - 25, 22));
        x += 46;
    }
    if (h > 0) MoveButton(m_list.btn, CRect(x, 0, x + 24, 20));
}

// Covers the sets of all modes, so none of the previous mode's tools remain after a switch.
void CTitleWnd::HideAllTools()
{
    for (auto& set : m_tools)
        for (auto& b : set)
            if (m_pScreen) m_pScreen->ShowWnd(b.get(), FALSE);
}

// Decides visibility from the overflow count and rectangles of the last layout, and moves nothing
// itself. The list button appears exactly when something has overflowed, taking over from the
// collapse pair.
void CTitleWnd::ShowModeTools(int nMode)
{
    if (nMode < 0 || nMode > 2) return;
    const int h = m_nOverflow;
    HideAllTools();
    ShowButton(m_indicator.btn, m_indicator.bShown, TextButtonFits(TITLE_BTN_INDICATOR));
    ShowButton(m_collapseLeft.btn, m_collapseLeft.bShown, false);
    ShowButton(m_collapseRight.btn, m_collapseRight.bShown, false);
    ShowButton(m_list.btn, m_list.bShown, false);
    // The bar style applies to the K-line mode alone; elsewhere the indicator button lies in its
    // place.
    ShowButton(m_barStyle.btn, m_barStyle.bShown, nMode == 0 && TextButtonFits(TITLE_BTN_BARSTYLE));
    int i = h - 3;
    for (auto& b : m_tools[nMode]) {
        if (m_pScreen) m_pScreen->ShowWnd(b.get(), i < int(m_tools[nMode].size()));
        ++i;
    }
    ShowButton(m_link.btn, m_link.bShown, h < 3);
    if (h < 1) {
        ShowButton(m_collapseLeft.btn, m_collapseLeft.bShown, true);
        ShowButton(m_collapseRight.btn, m_collapseRight.bShown, true);
    }
    ShowButton(m_list.btn, m_list.bShown, h >= 1);
    ShowButton(m_product.btn, m_product.bShown, true);
    ShowButton(m_period.btn, m_period.bShown, TextButtonFits(TITLE_BTN_PERIOD));
    ShowButton(m_priceLine.btn, m_priceLine.bShown, TextButtonFits(TITLE_BTN_PRICELINE));
}

// Only tool 26 can be checked, following the main view's drawing toolbar. Buttons whose state has
// not changed are skipped, so they are not repainted.
void CTitleWnd::UpdateToolChecks()
{
    CMainView* mv = CMainView::GetMainView();
    const bool palette = mv && mv->m_bDrawToolbarShown != 0;
    for (auto& set : m_tools) {
        for (auto& b : set) {
            const BOOL checked = (b->m_nId == 26 && palette) ? TRUE : FALSE;
            if (b->m_bChecked == checked) continue;
            b->m_bChecked = checked;
            if (m_pScreen) m_pScreen->InvalidateWnd(0, b.get());
        }
    }
}

// Brings visibility, check marks and the link state in line with the view. Positions stay as they
// are; those change through Relayout.
void CTitleWnd::RefreshButtons()
{
    const int mode = GetChartMode();
    if (mode >= 0 && mode <= 2) ShowModeTools(mode);
    UpdateToolChecks();
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
    if (CKLineView* view = GetView()) {
        m_link.btn.m_bToggled = view->m_bLinkage != 0 ? 1 : 0;
        if (m_link.btn.GetSafeHwnd()) m_link.btn.Invalidate();
    }
}

void CTitleWnd::OnDraw(int nLayer, CDC* pDC)
{
    if (nLayer != 0 || !pDC) return;
    pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, CColorManager::GetInstance()->GetColor(50));
}

void CTitleWnd::ApplySkinColors()
{
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    // lightBack matters in the white skin only, where the list and link buttons get a slightly
    // tinted background.
    auto style = [&](CPngButtonEx& b, bool lightBack) {
        b.m_crText = b.m_crTextDisabled = white ? RGB(0, 0, 0) : RGB(255, 255, 255);
        b.m_crBack = white ? (lightBack ? RGB(241, 246, 249) : RGB(255, 255, 255)) : RGB(26, 26, 26);
        b.m_crPressedBack = white ? RGB(245, 245, 245) : RGB(20, 20, 20);
        b.m_crArrowFill = white ? RGB(0, 0, 0) : RGB(255, 255, 255);
        b.m_crArrowFrame = white ? RGB(100, 100, 100) : RGB(200, 200, 200);
        // The old brush is released first, because this can run again on the same buttons and
        // m_brFrame is reused for the new colour.
        b.m_brFrame.DeleteObject();
        b.m_brFrame.CreateSolidBrush(white ? RGB(185, 196, 203) : RGB(76, 76, 76));
        if (b.GetSafeHwnd()) b.Invalidate();
    };
    for (tagTitleDropButton* d : {&m_product, &m_period, &m_barStyle, &m_indicator, &m_priceLine}) style(d->btn, false);
    style(m_collapseLeft.btn, false);
    style(m_collapseRight.btn, false);
    style(m_list.btn, true);
    style(m_link.btn, true);
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

// ---- buttons and menus ----

CPoint CTitleWnd::BelowButton(const CPngButtonEx& btn) const
{
    CRect rc;
    if (btn.GetSafeHwnd()) btn.GetWindowRect(&rc);
    // The result is in screen coordinates, one pixel under the button, as the menu tracker
    // expects.
    return CPoint(rc.left, rc.bottom + 1);
}

// Sets a label and, for a drop-down, lays the bar out again once its width is known. Relayout does
// not set any text itself, so this cannot call itself in a loop.
void CTitleWnd::SetButtonText(CPngButtonEx& btn, const CString& text)
{
    if (!btn.GetSafeHwnd()) return;
    btn.SetWindowText(text.GetString());
    btn.Invalidate();
    // A label that no longer fits its button (or fits a narrower one again)
    // moves the buttons after it.
    if (m_pScreen && btn.m_bDropArrow && m_nWidth > 0) Relayout();
}

CString CTitleWnd::GetButtonText(UINT nId) const
{
    // The cast is needed because ButtonById hands out a pointer that allows changes; here the
    // button is only read.
    CPngButtonEx* b = const_cast<CTitleWnd*>(this)->ButtonById(nId);
    CString text;
    if (b && b->GetSafeHwnd()) b->GetWindowText(text);
    return text;
}

tagTitleDropButton* CTitleWnd::DropButton(UINT nId)
{
    switch (nId) {
    case TITLE_BTN_PRODUCT: return &m_product;
    case TITLE_BTN_PERIOD: return &m_period;
    case TITLE_BTN_BARSTYLE: return &m_barStyle;
    case TITLE_BTN_INDICATOR: return &m_indicator;
    case TITLE_BTN_PRICELINE: return &m_priceLine;
    default: return nullptr;
    }
}

// Covers the drop-downs and the four picture buttons. The mode tools are not found here; they live
// in m_tools under their codes.
CPngButtonEx* CTitleWnd::ButtonById(UINT nId)
{
    if (tagTitleDropButton* d = DropButton(nId)) return &d->btn;
    switch (nId) {
    case TITLE_BTN_LIST: return &m_list.btn;
    case TITLE_BTN_LINK: return &m_link.btn;
    case TITLE_BTN_COLLAPSE_LEFT: return &m_collapseLeft.btn;
    case TITLE_BTN_COLLAPSE_RIGHT: return &m_collapseRight.btn;
    default: return nullptr;
    }
}

bool CTitleWnd::IsButtonShown(UINT nId) const
{
    CTitleWnd* self = const_cast<CTitleWnd*>(this);
    if (tagTitleDropButton* d = self->DropButton(nId)) return d->bShown;
    switch (nId) {
    case TITLE_BTN_LIST: return m_list.bShown;
    case TITLE_BTN_LINK: return m_link.bShown;
    case TITLE_BTN_COLLAPSE_LEFT: return m_collapseLeft.bShown;
    case TITLE_BTN_COLLAPSE_RIGHT: return m_collapseRight.bShown;
    default: return false;
    }
}

// Gives the place assigned by the last layout, even if the button is hidden, and an empty
// rectangle for an id that has none.
CRect CTitleWnd::GetButtonRect(UINT nId) const
{
    auto it = m_rects.find(nId);
    return it == m_rects.end() ? CRect() : it->second;
}

// Common entry for period entries, the list button and tool codes. Ids 1 to 14 are taken as period
// entries before anything else, so tool codes have to start at 15. An id without a case does
// nothing.
void CTitleWnd::OnButtonDown(UINT nId)
{
    const int id = int(nId);
    if (id >= 1 && id <= 14) {
        OnPeriodEntry(id);
        return;
    }
    if (nId == TITLE_BTN_LIST) {
        std::unique_ptr<CPngMenu> menu = BuildOverflowMenu();
        if (!menu || !m_pScreen) return;
        POINT pt{m_nWidth - 30, m_nHeight};
        m_pScreen->ClientToScreen(&pt);
        const UINT c = TrackTitleMenu(*menu, CPoint(pt.x, pt.y), m_pScreen);
        // Overflow commands are the tool code plus one, so the choice is reduced by one and sent
        // through here again: command 27 becomes tool 26.
        if (c > 0) OnButtonDown(c - 1);
        return;
    }
    CKLineView* view = GetView();
    switch (id) {
    case 15:
        if (m_pKLine) m_pKLine->ScrollHalfPageForward();
        break;
    case 16:
        if (m_pKLine) m_pKLine->ScrollHalfPageBack();
        break;
    case 17:
        if (m_pKLine) m_pKLine->ZoomOut();
        break;
    case 18:
        if (m_pKLine) m_pKLine->ZoomIn();
        break;
    case 21:
        // Reuses the chart's own double-click handling; the point is only a placeholder position.
        if (m_pKLine) m_pKLine->OnLButtonDblClk(CPoint(0, 0));
        break;
    case 26:
        // Posted rather than called, so the view acts on it after this click has been handled.
        if (view) view->PostMessage(WM_COMMAND, 33442, 0);
        break;
    case 27:
        if (m_pFenShi) m_pFenShi->OnLButtonDblClk(CPoint(0, 0));
        break;
    case 28:
        if (m_pTick) m_pTick->ScrollForward();
        break;
    case 29:
        if (m_pTick) m_pTick->ScrollBack();
        break;
    case 30:
        if (m_pTick) m_pTick->ZoomOut();
        break;
    case 31:
        if (m_pTick) m_pTick->ZoomIn();
        break;
    case 34:
        if (m_pTick) m_pTick->OnLButtonDblClk(CPoint(0, 0));
        break;
    case 36: GetChartViewHooks()->PostToToolsWindow(WM_TOOLS_RIGHT_BLANK); break;
    // Codes 25, 37 and 38 are what the link and collapse rows of the overflow menu, 26, 38 and 39,
    // become after the reduction by one. Each posts the same message that its button was created
    // with.
    case 25:
        if (view) view->PostMessage(WM_TITLE_LINK, 0, 0);
        break;
    case 37:
        if (view) view->PostMessage(WM_TITLE_COLLAPSE_LEFT, 0, 0);
        break;
    case 38:
        if (view) view->PostMessage(WM_TITLE_COLLAPSE_RIGHT, 0, 0);
        break;
    default: break;
    }
}

// Lists what the last layout left off the bar, using the stored overflow count, so menu and bar
// agree without measuring again.
std::unique_ptr<CPngMenu> CTitleWnd::BuildOverflowMenu()
{
    const int m = GetChartMode();
    const int h = m_nOverflow;
    auto menu = std::make_unique<CPngMenu>();
    auto add = [&](UINT id, const CString& text) {
        menu->InsertItem(UINT(menu->GetItemCount()), MF_BYPOSITION | MF_STRING, id, text.GetString());
    };
    // These totals must equal those in GetOverflowCount; -1 means there are no tools to list.
    const int n = m == 0 ? 10 : m == 1 ? 5 : m == 2 ? 10 : -1;
    if (n > 0) {
        // Tools from index n - h on are the hidden ones. In the K-line mode h = 4 gives 6, so only
        // the last of the seven tools is listed; h = 2 gives 8 and none is.
        const std::vector<tagTitleBarTool>& table = GetTitleToolTable(m);
        for (int i = 0; i < int(table.size()); ++i)
            if (i >= n - h) add(UINT(table[size_t(i)].nCode + 1), TitleMenuText(m, table[size_t(i)].nCode));
    }
    if (h >= 3) add(26, LoadTextResText(33463));
    if (h >= 1) {
        add(38, LoadTextResText(33442));
        add(39, LoadTextResText(33439));
    }
    return menu;
}

std::unique_ptr<CPngMenu> CTitleWnd::BuildBarStyleMenu()
{
    auto menu = std::make_unique<CPngMenu>();
    UseMenuCheckPicture(*menu);
    for (int i = 0; i < 7; ++i) {
        UINT flags = MF_BYPOSITION | MF_STRING;
        if (UINT(m_barStyle.nCurrent) == kBarStyleCommand[i]) flags |= MF_CHECKED;
        menu->InsertItem(UINT(i), flags, kBarStyleCommand[i], LoadTextResText(kBarStyleText[i]).GetString());
    }
    return menu;
}

// The label-only form refreshes the text after a language change. Otherwise the choice becomes
// current and is shown on the button before the view carries out the command.
void CTitleWnd::ShowBarStyleMenu(bool bLabelOnly)
{
    std::unique_ptr<CPngMenu> menu = BuildBarStyleMenu();
    auto textOf = [](UINT cmd) {
        for (int i = 0; i < 7; ++i)
            if (kBarStyleCommand[i] == cmd) return LoadTextResText(kBarStyleText[i]);
        return CString();
    };
    if (bLabelOnly) {
        SetButtonText(m_barStyle.btn, textOf(UINT(m_barStyle.nCurrent)));
        return;
    }
    if (!m_barStyle.btn.GetSafeHwnd()) return;
    const UINT c = TrackTitleMenu(*menu, BelowButton(m_barStyle.btn), m_pScreen);
    if (c == 0) return;
    m_barStyle.SetCurrent(int(c));
    SetButtonText(m_barStyle.btn, textOf(c));
    if (CKLineView* view = GetView()) view->OnChartCommand(c);
}

// Turns the stored command back into its style number, or -1 if the command is not one of the
// seven.
int CTitleWnd::GetBarStyle() const
{
    for (int i = 0; i < 7; ++i)
        if (UINT(m_barStyle.nCurrent) == kBarStyleCommand[i]) return i;
    return -1;
}

// Changes the button alone and sends no command to the view, unlike a choice from the menu. A
// style outside 0 to 6 is ignored.
void CTitleWnd::SetBarStyle(int nStyle)
{
    if (nStyle < 0 || nStyle > 6) return;
    m_barStyle.SetCurrent(int(kBarStyleCommand[nStyle]));
    SetButtonText(m_barStyle.btn, LoadTextResText(kBarStyleText[nStyle]));
}

// The view builds this menu and receives the chosen command, so the button keeps its label and no
// current entry is stored here.
void CTitleWnd::ShowIndicatorMenu()
{
    CKLineView* view = GetView();
    if (!view) return;
    std::unique_ptr<CPngMenu> menu = view->BuildIndicatorMenu();
    if (!menu || !m_indicator.btn.GetSafeHwnd()) return;
    const UINT c = TrackTitleMenu(*menu, BelowButton(m_indicator.btn), view);
    if (c > 0) view->PostMessage(WM_COMMAND, c, 0);
}

std::unique_ptr<CPngMenu> CTitleWnd::BuildPriceLineMenu()
{
    CKLineView* view = GetView();
    auto menu = std::make_unique<CPngMenu>();
    UseMenuCheckPicture(*menu);
    const int mode = GetChartMode();
    // The check marks are read from the view each time the menu is built, so the bar keeps no copy
    // that could go stale. Without a view they are all off.
    const bool bid = view && view->m_kline.m_bBidLine != 0;
    const bool ask = view && view->m_kline.m_bAskLine != 0;
    const bool avg = view && view->m_kline.m_bAverageLine != 0;
    const bool trade = view && view->IsTradeLinesOn();
    const bool orders = view && view->m_kline.m_bPendingLines != 0;
    struct Row
    {
        UINT id;
        UINT text;
        bool checked;
        bool klineOnly;
    };
    const Row rows[] = {{40012, 78010, bid, false},  {40013, 78011, ask, false},  {40023, 78012, trade, true},
                        {40015, 78013, avg, true},   {40016, 57438, orders, true}, {40017, 78014, false, false}};
    for (const Row& r : rows) {
        // The intraday modes therefore offer three rows: 40012, 40013 and 40017.
        if (r.klineOnly && mode != 0) continue;
        UINT flags = MF_BYPOSITION | MF_STRING;
        if (r.checked) flags |= MF_CHECKED;
        menu->InsertItem(UINT(menu->GetItemCount()), flags, r.id, LoadLangText(r.text).GetString());
    }
    return menu;
}

void CTitleWnd::ShowPriceLineMenu()
{
    CKLineView* view = GetView();
    if (!view || !m_priceLine.btn.GetSafeHwnd()) return;
    std::unique_ptr<CPngMenu> menu = BuildPriceLineMenu();
    const UINT c = TrackTitleMenu(*menu, BelowButton(m_priceLine.btn), view);
    if (c > 0) view->PostMessage(WM_COMMAND, c, 0);
}

void CTitleWnd::OnMessage(UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_TITLE_CONTROL) OnControlMessage(lParam);
}

void CTitleWnd::OnControlMessage(LPARAM lParam)
{
    // Controls 5001, 5002 and 5003 stand for the page's three chart modes
    // (K-line, time-sharing, tick): the page switches as by its own mode
    // command, which also loads the time-sharing day. Other values are not
    // controls of the bar.
    static constexpr UINT kModeCommands[3] = {33233, 33232, 33231};
    // The range test also protects the index below: 5001 to 5003 become 0 to 2, so 5002 posts
    // command 33232.
    if (lParam < 5001 || lParam > 5003) {
        WriteLog(3, u"title bar: no control %d", int(lParam));
        return;
    }
    if (CKLineView* view = GetView()) view->PostMessage(WM_COMMAND, kModeCommands[lParam - 5001], 0);
}

// Reloads the texts in the new language. SyncChartMode rebuilds the period labels, and the
// build-only product menu renews the names that SetSymbol will look up later. Each drop-down text
// goes through SetButtonText, so the row is fitted again to the new label lengths.
void CTitleWnd::UpdateLang()
{
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
    for (int mode : {1, 0, 2}) {
        for (auto& b : m_tools[mode]) {
            const tagTitleToolInfo* t = TitleToolInfo(int(b->m_nId));
            b->m_strTip = t ? LoadTextResText(t->nTipLang) : CString();
        }
    }
    if (m_link.btn.GetSafeHwnd()) m_link.btn.SetTooltipText(LoadTextResText(33463).GetString(), 500);
    UpdateProductLabel();
    SyncChartMode();
    ShowBarStyleMenu(true);
    ShowProductMenu(true);
    SetButtonText(m_indicator.btn, LoadTextResText(33478));
    SetButtonText(m_priceLine.btn, LoadTextResText(64618));
}

// Unlike GetButtonRect this asks the window itself, so the result is in screen coordinates; it is
// empty while the button has no window.
CRect CTitleWnd::GetLinkButtonRect() const
{
    CRect rc;
    if (!m_link.btn.GetSafeHwnd()) return rc;
    m_link.btn.GetWindowRect(&rc);
    return rc;
}
