/*
 * Runs the frame's button bar: it reads the buttons from an ini section, lays them out by text
 * width, moves those that do not fit into a drop-down and turns clicks into WM_COMMAND messages.
 * Parallel vectors, indexed by toolbar position, hold each button's id, names, rectangle, pictures
 * and hidden flag, with the overflow button as the last entry. Loading fills these lists, layout
 * derives the rectangles from the hidden flags, and painting and hit testing read only the
 * rectangles. A size change or reload runs the hiding pass before the showing pass. The static
 * methods reach the current bar through the shared g_pToolBar pointer and return early when there
 * is none.
 */
#include "shell/ToolBar.h"
#include "shell/ShellState.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "marketdata/State.h"
#include "platform/TextRes.h"
#include "shell/BusinessViews.h"
#include "shell/ChromeDraw.h"
#include "shell/MainView.h"
#include "widgets/MemDCLy.h"
#include "shell/ChromeMenu.h"
#include "win/Profile.h"
#include "win/PictureCensus.h"
#include "win/QtString.h"

#include <QImage>

namespace {
// Stays: the frame's own bar, set and cleared by the bar itself while it lives.
#define g_pToolBar (ShellState().pToolBar)
// Pixels at the right end of the bar that the fitting calculation keeps free of buttons.
constexpr int kReservedWidth = 225;
constexpr int kImageSize = 15;
constexpr COLORREF kToolMask = RGB(255, 0, 255);

// The view's highlight value is the toolbar position plus 9, so position 13 is stored as 22. A
// position of -1, meaning no button was found, is stored as 8.
void RepaintMainView(int index)
{
    if (CMainView* view = CMainView::GetMainView()) {
        view->m_nHighlightPeriod = index + 9;
        if (view->GetSafeHwnd()) view->Invalidate(FALSE);
    }
}
} // namespace

// Gives the command and toolbar position that follow a period code. Code 3, for instance, gives
// command 32892 and position 13, while codes 7, 15, 16 and 17 wrap round to position 9. For an
// unlisted code it returns false and leaves both outputs untouched, so callers must test the
// result first.
bool NextPeriodOf(int periodCode, UINT& command, int& index)
{
    switch (periodCode) {
    case 35: command = 32890; index = 10; return true;
    case 1: command = 32889; index = 11; return true;
    case 2: command = 32888; index = 12; return true;
    case 3: command = 32892; index = 13; return true;
    case 4: command = 32896; index = 14; return true;
    case 5: command = 32897; index = 15; return true;
    case 6: command = 32898; index = 16; return true;
    case 7:
    case 15:
    case 16:
    case 17: command = 32891; index = 9; return true;
    default: return false;
    }
}

BEGIN_MESSAGE_MAP(CZQToolBar, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_USER + 1, OnChange)
ON_COMMAND(ID_NEXT_PERIOD, OnNextPeriod)
END_MESSAGE_MAP()

CZQToolBar::CZQToolBar()
{
    g_pToolBar = this;
    m_font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 120, 0, 0, 2, 0x20, u"宋体");
}

CZQToolBar::~CZQToolBar()
{
    // The window goes first, while the members its handlers use still exist.
    DestroyWindow();
    // The shared pointer is cleared only if it still names this bar, so destroying an older bar
    // does not unregister a newer one.
    if (g_pToolBar == this) g_pToolBar = nullptr;
}

CZQToolBar* CZQToolBar::GetInstance() { return g_pToolBar; }

BOOL CZQToolBar::CreateBar(CWnd* parent)
{
    SetDlgCtrlID(AFX_IDW_TOOLBAR);
    if (!CreateWnd(parent, CRect(0, 0, 10, kToolBarHeight))) return FALSE;
    SetDlgCtrlID(AFX_IDW_TOOLBAR);
    // Both observer lists take a window handle, so registration has to wait until the window
    // exists. Loading the buttons also comes after creation, because layout then measures text
    // with the real font. The skin comes last, since it fills the bitmap list that loading has
    // just sized.
    CLangPublic::GetInstance()->AddObserver(GetSafeHwnd());
    CState::GetInstance()->AddObserver(GetSafeHwnd());
    LoadButtons();
    ApplySkin(CConfig::GetInstance()->IsWhiteSkin() ? 1 : 0);
    return TRUE;
}

void CZQToolBar::LoadButtons()
{
    // These lists share one index, so every one must be cleared and extended together; a missed
    // push would shift the later buttons' names, pictures or flags.
    m_ids.clear();
    m_names.clear();
    m_namesTrad.clear();
    m_namesEn.clear();
    m_rects.clear();
    m_picWhite.clear();
    m_picBlack.clear();
    m_bitmaps.clear();
    m_hidden.clear();
    const CString ini = CConfig::GetInstance()->GetEnvServerIniPath();
    for (int n = 1;; ++n) {
        CString key;
        key.Format(u"buttonid%d", n);
        const int id = static_cast<int>(GetPrivateProfileIntW(u"COMMONTOOLBAR", key.GetString(), 0, ini.GetString()));
        // The first id that is missing or below 1 ends the list, so a gap in the numbering cuts
        // off everything after it.
        if (id < 1) break;
        key.Format(u"buttonshow%d", n);
        // A missing show flag counts as 0 and skips the button. Names and pictures are fetched by
        // the ini number n, not by list position: with button 2 switched off, button 3 sits at
        // index 1 but still gets its own texts.
        if (GetPrivateProfileIntW(u"COMMONTOOLBAR", key.GetString(), 0, ini.GetString()) == 0) continue;
        m_ids.push_back(static_cast<UINT>(id));
        m_names.push_back(GetToolbarButtonName(n));
        m_namesTrad.push_back(GetToolbarButtonNameTrad(n));
        m_namesEn.push_back(GetToolbarButtonNameEn(n));
        m_rects.emplace_back();
        m_picWhite.push_back(GetToolbarButtonImageWhite(n));
        m_picBlack.push_back(GetToolbarButtonImageBlack(n));
        m_bitmaps.push_back(std::make_unique<CBitmap>());
        m_hidden.push_back(false);
    }
    if (!m_ids.empty()) {
        m_ids.push_back(ID_TOOLBAR_OVERFLOW);
        m_names.emplace_back();
        m_namesTrad.emplace_back();
        m_namesEn.emplace_back();
        m_rects.emplace_back();
        m_picWhite.emplace_back();
        m_picBlack.emplace_back();
        m_bitmaps.push_back(std::make_unique<CBitmap>());
        // The overflow button shows only while something is hidden.
        m_hidden.push_back(true);
    }
    LayoutButtons();
}

void CZQToolBar::ReloadButtons()
{
    CZQToolBar* bar = g_pToolBar;
    if (!bar) return;
    bar->LoadButtons();
    // The old entries refer to the previous button list, so they must go before the hiding pass
    // records new ones.
    bar->m_overflow.clear();
    bar->HideOverflowButtons();
    bar->ShowFittingButtons();
    bar->ApplySkin(CConfig::GetInstance()->IsWhiteSkin() ? 1 : 0);
}

void CZQToolBar::ApplySkin(int skin)
{
    m_nSkin = skin == 1 ? 1 : 0;
    LoadButtonImages(m_nSkin);
    Invalidate(FALSE);
}

void CZQToolBar::LoadButtonImages(int set)
{
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        // Each slot starts with a new, empty bitmap, so a button without a picture in this scheme
        // does not keep the one from the other scheme.
        m_bitmaps[i] = std::make_unique<CBitmap>();
        const CString& path = set == 1 ? m_picWhite[i] : m_picBlack[i];
        if (path.IsEmpty()) continue;
        QImage img;
        // A picture that does not load leaves the button without an image.
        const bool loaded = img.load(ToQString(path));
        NotePictureLoad(ToQString(path), loaded);
        if (loaded) m_bitmaps[i]->CreateFromImage(img);
    }
}

CString CZQToolBar::TextOf(int index) const
{
    // Callers may pass the -1 that CommandToIndex returns for an unknown command; they get an
    // empty text.
    if (index < 0 || index >= Count()) return CString();
    const size_t i = static_cast<size_t>(index);
    switch (CTextRes::GetInstance()->GetLangType()) {
    case 0: return m_names[i];
    case 2: return m_namesEn[i];
    default: return m_namesTrad[i];
    }
}

void CZQToolBar::RefreshButtonTexts()
{
    if (CZQToolBar* bar = g_pToolBar) {
        bar->LayoutButtons();
        bar->Invalidate(FALSE);
    }
}

int CZQToolBar::CommandToIndex(UINT nCommand) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_ids[static_cast<size_t>(i)] == nCommand) return i;
    return -1;
}

// The width is the text extent plus 30 pixels for the picture and margins. Without a window the
// text is estimated at 12 pixels per character, so two characters give 54. An empty text, as on
// the overflow button, gives 30.
int CZQToolBar::GetButtonTextWidth(UINT nCommand)
{
    const CString text = TextOf(CommandToIndex(nCommand));
    int width = 0;
    if (!text.IsEmpty()) {
        if (GetSafeHwnd()) {
            CClientDC dc(this);
            CFont* old = dc.SelectObject(&m_font);
            width = dc.GetTextExtent(text).cx;
            dc.SelectObject(old);
        } else {
            width = 12 * text.GetLength();
        }
    }
    return width + 30;
}

// Places the visible buttons side by side from the left and gives hidden ones an empty rectangle,
// which painting and hit testing skip. With widths 54, 66 and 54 and the second hidden, the others
// span 0 to 54 and 54 to 108.
void CZQToolBar::LayoutButtons()
{
    CRect rc(0, 0, 0, kToolBarHeight);
    if (GetSafeHwnd()) GetClientRect(&rc);
    int x = rc.left;
    for (int i = 0; i < Count(); ++i) {
        CRect& r = m_rects[static_cast<size_t>(i)];
        if (m_hidden[static_cast<size_t>(i)]) {
            r.SetRectEmpty();
            continue;
        }
        const int w = GetButtonTextWidth(m_ids[static_cast<size_t>(i)]);
        r.SetRect(x, rc.top, x + w, rc.bottom);
        x += w;
    }
}

int CZQToolBar::AvailableWidth() const
{
    CRect rc;
    GetClientRect(&rc);
    return rc.Width() - kReservedWidth;
}

void CZQToolBar::HideOverflowButtons()
{
    if (!GetSafeHwnd() || Count() == 0) return;
    CRect rc;
    GetClientRect(&rc);
    if (rc.IsRectEmpty()) return;
    m_nAvailable = AvailableWidth();
    // On a bar no wider than the reserved part nothing is changed, and the previous hidden state
    // stays.
    if (m_nAvailable <= 0) return;
    LayoutButtons();
    const int over = GetButtonTextWidth(ID_TOOLBAR_OVERFLOW);
    bool hiding = false;
    for (int i = 0; i + 1 < Count(); ++i) {
        const size_t k = static_cast<size_t>(i);
        if (m_hidden[k]) continue;
        // Room for the overflow button is included in the test. With 150 pixels available and
        // three buttons 54 wide, the right edges plus 30 are 84, 138 and 192, so the third is
        // hidden. Once one button fails, all later ones go too, which keeps the visible buttons an
        // unbroken run from the left.
        if (!hiding && m_rects[k].right + over > m_nAvailable) hiding = true;
        if (!hiding) continue;
        // The entry is taken before the layout below empties the button's rectangle.
        m_overflow[m_ids[k]] = OverflowEntry{m_rects[k], TextOf(i)};
        m_hidden[k] = true;
        m_bOverflow = true;
    }
    LayoutButtons();
}

// Brings hidden buttons back when there is room and then decides whether the overflow button
// shows. It must run after HideOverflowButtons, which never changes the overflow button's own
// flag.
void CZQToolBar::ShowFittingButtons()
{
    if (!GetSafeHwnd() || Count() == 0) return;
    CRect rc;
    GetClientRect(&rc);
    if (rc.IsRectEmpty()) return;
    m_nAvailable = AvailableWidth();
    if (m_nAvailable <= 0) return;
    int used = 0;
    // Hidden buttons have empty rectangles and add nothing, so the sum depends on a layout that
    // matches the current flags.
    for (int i = 0; i + 1 < Count(); ++i) used += m_rects[static_cast<size_t>(i)].Width();
    const int over = GetButtonTextWidth(ID_TOOLBAR_OVERFLOW);
    // Hidden buttons come back from the left in toolbar order, so the bar
    // never shows a later button while an earlier one is still hidden.
    for (int i = 0; i + 1 < Count(); ++i) {
        const size_t k = static_cast<size_t>(i);
        if (!m_hidden[k]) continue;
        const int w = GetButtonTextWidth(m_ids[k]);
        // With 108 pixels used and a hidden button 54 wide, 84 must be less than what is left: at
        // 300 available (192 left) it returns, at 190 (82 left) the loop stops.
        if (w + over >= m_nAvailable - used) break;
        m_hidden[k] = false;
        used += w + over;
        m_overflow.erase(m_ids[k]);
    }
    if (m_overflow.empty()) m_bOverflow = false;
    m_hidden.back() = !m_bOverflow;
    LayoutButtons();
    if (m_bOverflow) m_rcOverflow = m_rects.back();
}

std::vector<UINT> CZQToolBar::OverflowCommands() const
{
    std::vector<UINT> ids;
    for (const auto& [id, entry] : m_overflow)
        if (id != ID_TOOLBAR_OVERFLOW) ids.push_back(id);
    return ids;
}

void CZQToolBar::FillOverflowMenu(CPngMenu& menu)
{
    for (UINT id : OverflowCommands()) {
        menu.InsertItem(static_cast<UINT>(-1), MF_BYPOSITION, id, m_overflow[id].text);
        // Each item shows its button's picture. The drop-down is drawn light
        // in both schemes, so the light scheme's pictures are the ones that
        // read on it.
        const int index = CommandToIndex(id);
        Image* icon = nullptr;
        if (index >= 0 && static_cast<size_t>(index) < m_picWhite.size() &&
            LoadImageFromFile(m_picWhite[static_cast<size_t>(index)], &icon))
            menu.GetItem(menu.GetItemCount() - 1)->pIcon = icon;
    }
}

// Sends the chosen command to the owner synchronously and also returns it, so a caller that passes
// an owner must not dispatch the result again. Returns 0 when there is no bar, nothing is hidden
// or nothing was chosen.
UINT CZQToolBar::ShowOverflowMenu(CWnd* pOwner)
{
    CZQToolBar* bar = g_pToolBar;
    if (!bar || bar->OverflowCommands().empty()) return 0;
    CPngMenu menu;
    bar->FillOverflowMenu(menu);
    CPoint at(bar->m_rcOverflow.left, bar->m_rcOverflow.bottom);
    if (bar->GetSafeHwnd()) bar->ClientToScreen(&at);
    const UINT chosen = TrackChromeMenu(CHROME_MENU_OVERFLOW, menu, at.x, at.y, pOwner);
    if (chosen && pOwner) pOwner->SendMessage(WM_COMMAND, chosen, 0);
    return chosen;
}

void CZQToolBar::SelectPeriodButton(UINT nCommand)
{
    CZQToolBar* bar = g_pToolBar;
    if (!bar) return;
    // Sets the saved position as well as the current one. The next-period command and mouse clicks
    // change only the current one, so RestoreSelectedPeriod can return to the last position set
    // here.
    bar->m_nCurPeriod = bar->m_nSavedPeriod = bar->CommandToIndex(nCommand);
    if (bar->GetSafeHwnd() && bar->IsWindowVisible()) bar->Invalidate(FALSE);
    RepaintMainView(bar->m_nCurPeriod);
}

void CZQToolBar::RestoreSelectedPeriod()
{
    CZQToolBar* bar = g_pToolBar;
    if (!bar) return;
    bar->m_nCurPeriod = bar->m_nSavedPeriod;
    if (bar->GetSafeHwnd() && bar->IsWindowVisible()) bar->Invalidate(FALSE);
    RepaintMainView(bar->m_nCurPeriod);
}

void CZQToolBar::OnNextPeriod()
{
    CBusinessWnd* active = CBusinessWnd::GetActive();
    // The cast below relies on this check of the view kind.
    if (!active || active->GetViewType() != VIEW_KIND_CHART) return;
    UINT command = 0;
    int index = 0;
    if (NextPeriodOf(static_cast<CChartPageBase*>(active)->GetKLinePeriod(), command, index)) {
        m_nCurPeriod = index;
        // The position is set before this synchronous send, and m_nCurPeriod is read again
        // afterwards, so if handling the command selects another period, that choice is the one
        // highlighted.
        if (CMainView* view = CMainView::GetMainView()) view->SendMessage(WM_COMMAND, command, 0);
    }
    RepaintMainView(m_nCurPeriod);
    Invalidate(FALSE);
}

LRESULT CZQToolBar::OnChange(WPARAM code, LPARAM)
{
    if (code == 23) RefreshButtonTexts();
    return 1;
}

// ---- mouse ----------------------------------------------------------------------

int CZQToolBar::HitTest(CPoint point) const
{
    for (int i = 0; i < Count(); ++i) {
        const CRect& r = m_rects[static_cast<size_t>(i)];
        if (!r.IsRectEmpty() && r.PtInRect(point)) return i;
    }
    return -1;
}

void CZQToolBar::OnMouseMove(UINT, CPoint point)
{
    m_bTracking = true;
    m_nHot = HitTest(point);
    if (m_nHot >= 0) Invalidate(FALSE);
}

void CZQToolBar::OnLButtonDown(UINT, CPoint point)
{
    m_nHot = HitTest(point);
    // Kept apart from m_nHot, which mouse moves overwrite and OnPaint resets to -1, so that the
    // release can be compared with the button that took the press.
    m_nPressedAt = m_nHot;
    m_bPressed = true;
    Invalidate(FALSE);
}

void CZQToolBar::OnLButtonUp(UINT, CPoint point)
{
    m_bPressed = false;
    // The command goes out only if the release lands on the button that was pressed, so dragging
    // off it cancels the click.
    const int hit = HitTest(point);
    if (hit >= 12 && hit <= 17) m_nCurPeriod = hit;
    Invalidate(FALSE);
    // A click sends the button's command to the frame.
    if (hit >= 0 && hit == m_nPressedAt && GetParent())
        GetParent()->PostMessage(WM_COMMAND, m_ids[static_cast<size_t>(hit)], 0);
    m_nPressedAt = -1;
}

LRESULT CZQToolBar::OnMouseLeave(WPARAM, LPARAM)
{
    m_bTracking = false;
    m_nHot = -1;
    Invalidate(FALSE);
    return 0;
}

void CZQToolBar::OnSize(UINT, int, int)
{
    // Both passes are needed because the bar may have shrunk or grown; the first hides what no
    // longer fits, the second restores what fits again.
    HideOverflowButtons();
    ShowFittingButtons();
    Invalidate(FALSE);
}

// ---- painting ---------------------------------------------------------------------

void CZQToolBar::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    CColorManager* cm = CColorManager::GetInstance();
    mem.FillSolidRect(&rc, cm->GetColor(9));
    CFont* old = mem.SelectObject(&m_font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(cm->GetColor(10));
    // Used for every visible button and then once more for the pressed one, whose highlight is
    // painted over its picture and text.
    auto drawButton = [&](int i) {
        const size_t k = static_cast<size_t>(i);
        const CRect& r = m_rects[k];
        CBitmap* bmp = m_bitmaps[k].get();
        const CSize size = BitmapSize(bmp);
        if (size.cx > 0) {
            CDC src;
            src.CreateCompatibleDC(&mem);
            CBitmap* o = src.SelectObject(bmp);
            // The whole picture is scaled to 15 by 15 pixels, and pixels of the mask colour are
            // left out. It ends 19 pixels from the button's left edge, clear of the text that
            // starts at 26.
            mem.TransparentBlt(r.left + 4, r.top + 5, kImageSize, kImageSize, &src, 0, 0, size.cx, size.cy, kToolMask);
            src.SelectObject(o);
        }
        if (m_ids[k] != ID_TOOLBAR_OVERFLOW) {
            CRect t(r.left + 26, r.top + 4, r.right, r.bottom);
            mem.DrawText(TextOf(i), &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        } else {
            // The overflow button: a small chevron.
            CRect t = r;
            mem.DrawText(CString(u"»"), &t, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
    };
    for (int i = 0; i < Count(); ++i)
        if (!m_rects[static_cast<size_t>(i)].IsRectEmpty()) drawButton(i);
    if (m_bPressed && m_nHot >= 0 && !m_rects[static_cast<size_t>(m_nHot)].IsRectEmpty()) {
        const CRect r = m_rects[static_cast<size_t>(m_nHot)];
        CBitmap* skin = cm->GetSkinBitmap(3);
        const CSize s = BitmapSize(skin);
        // The three-part drawing needs at least one column between the two 4-pixel ends and at
        // least one row in each half.
        if (s.cx > 8 && s.cy > 1) {
            CDC src;
            src.CreateCompatibleDC(&mem);
            CBitmap* o = src.SelectObject(skin);
            // The highlight comes from the lower half of the skin bitmap. The ends keep their
            // 4-pixel width and only the middle stretches sideways: for a bitmap 20 wide and a
            // button 54 wide, 12 source columns cover 46 pixels.
            const int half = s.cy / 2, h = r.bottom - (r.top + 2);
            const COLORREF key = RGB(192, 192, 192);
            mem.TransparentBlt(r.left, r.top + 2, 4, h, &src, 0, half, 4, s.cy - half, key);
            mem.TransparentBlt(r.left + 4, r.top + 2, r.Width() - 8, h, &src, 4, half, s.cx - 8, s.cy - half, key);
            mem.TransparentBlt(r.right - 4, r.top + 2, 4, h, &src, s.cx - 4, half, 4, s.cy - half, key);
            src.SelectObject(o);
        } else {
            // Flipping one bit in each channel of the text colour gives a fill that always differs
            // from the text drawn on it.
            mem.FillSolidRect(r.left, r.top + 2, r.Width(), r.Height() - 2, cm->GetColor(10) ^ 0x404040);
        }
        drawButton(m_nHot);
    }
    m_nHot = -1;
    mem.SelectObject(old);
}
