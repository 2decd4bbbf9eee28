/*
 * Takes the main frame into full-screen mode and back, with SwitchFullScreen as the entry. On the
 * way in it may run the hint dialog, which can call the switch off; then it saves the frame's
 * placement, hides the bars, covers the screen and shows the floating toolbar. On the way out it
 * undoes this from the saved placement. The toolbar lives in the shell state, is created at first
 * use and is hidden between uses. It slides by a timer and posts its commands to the hot-key main
 * window.
 */
#include "shell/FullScreen.h"
#include "shell/ShellState.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/PublicDraw.h"
#include "marketdata/Data.h"
#include "platform/ClientStore.h"
#include "shell/AppHotKeys.h"
#include "shell/BusinessWnd.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "toolkit/MenuItems.h"
#include "widgets/MemDCLy.h"
#include "win/AppFolder.h"
#include "win/Input.h"
#include "win/QtString.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Size of the stored record, which holds the prompt flag as decimal text padded with zeros. The
// loader rejects anything longer.
constexpr int kFullScreenBlobSize = 128;
constexpr const char16_t* kFullScreenBlobName = u"fullscreen";
constexpr UINT kLangHintCaption = 75500;
// The order matters: OnItemClick uses an item's index here as the position of the popup in the
// main menu.
constexpr UINT kTextItemIds[] = {4174, 50267, 4177, 4179, 4180};
constexpr UINT kBitmapLogoArea = 165;
// Size of the double-click area when its bitmap cannot be loaded.
constexpr int kLogoAreaDefaultW = 60, kLogoAreaDefaultH = 30;

struct tagToolbarButtonDef
{
    UINT nCommand;
    UINT nBitmap;
    UINT nTip;
};

constexpr tagToolbarButtonDef kRealButtons[] = {
    {33226, 201, 5000},  {51054, 202, 63503}, {51061, 203, 63513}, {51062, 205, 63515},
    {33235, 211, 40056}, {33237, 206, 64310}, {33429, 207, 43006}, {33424, 200, 64312},
    {33428, 198, 4774},  {51056, 208, 7072},  {51063, 209, 33345}, {51055, 210, 15003},
};
// Differs from the real set by leaving out 51056 and 51063 and adding 51064 at the end.
constexpr tagToolbarButtonDef kDemoButtons[] = {
    {33226, 201, 5000},  {51054, 202, 63503}, {51061, 203, 63513}, {51062, 205, 63515},
    {33235, 211, 40056}, {33237, 206, 64310}, {33429, 207, 43006}, {33424, 200, 64312},
    {33428, 198, 4774},  {51055, 210, 15003}, {51064, 192, 60739},
};

// The sentence is split into three controls so that the key in the middle can have its own colour;
// FitSentence closes the gaps between them.
const DialogTemplate kFullScreenTishiTemplate{IDD_FULLSCREEN_TISHI,
                                              259,
                                              123,
                                              u"提示",
                                              9,
                                              true,
                                              {
                                                  {IDC_TISHI_TEXT1, u"STATIC", 42, 24, 96, 12, 4999, nullptr},
                                                  {IDC_TISHI_KEY, u"STATIC", 140, 24, 24, 12, 0, u"F11"},
                                                  {IDC_TISHI_TEXT2, u"STATIC", 166, 24, 86, 12, 5001, nullptr},
                                                  {IDC_TISHI_LABEL, u"STATIC", 42, 42, 200, 12, 0, u""},
                                                  {IDOK, u"DEFBUTTON", 128, 100, 56, 15, 4649, nullptr},
                                                  {IDCANCEL, u"BUTTON", 194, 100, 56, 15, 2062, nullptr},
                                              }};
RAVN5_DIALOG_TEMPLATE(kFullScreenTishiTemplate);

// Stays: a test's runner in place of the modal dialog, set and cleared by the test.
FullScreenHintRunner g_hintRunner = nullptr;
#define g_floatingToolbar (ShellState().pFloatingToolbar)

// The frame's place before full-screen mode.
struct tagSavedPlacement
{
    // Place of the frame when not maximised, recorded even if it was maximised on entry, so that
    // leaving can restore both.
    QRect rcNormal;
    bool bMaximised = false;
} g_savedPlacement;

QCheckBox* TishiCheckBox(CWnd* w) { return w ? qobject_cast<QCheckBox*>(w->GetWidget()) : nullptr; }

// In the mode the toolbar command is unchecked and disabled, as the bar is hidden. On leaving it
// is checked again, which fits because SwitchFullScreen shows the toolbar whatever its state was
// before.
void UpdateFullScreenMenu(CMainFrame& frame, bool full)
{
    if (CMainView* view = frame.GetMainView()) {
        MenuItems& menu = view->GetMainMenu();
        CheckMenuCommand(menu, ID_VIEW_TOOLBAR, !full);
        EnableMenuCommand(menu, ID_VIEW_TOOLBAR, !full);
        CheckMenuCommand(menu, ID_VIEW_FULLSCREEN, full);
    }
    frame.RefreshCommandBars();
}

CFloatingToolbar* EnsureFloatingToolbar(CMainFrame& frame)
{
    // An object whose window has been destroyed does not count and is replaced below.
    if (g_floatingToolbar && g_floatingToolbar->GetSafeHwnd()) return g_floatingToolbar.get();
    CMainView* view = frame.GetMainView();
    if (!view || !view->GetSafeHwnd()) return nullptr;
    auto bar = std::make_unique<CFloatingToolbar>();
    // Without a toolbar the mode still works, with the keys only.
    if (!bar->CreateToolbar(view)) return nullptr;
    g_floatingToolbar = std::move(bar);
    // The hot-key code gets a plain pointer while the shell state keeps ownership, so
    // DestroyFloatingToolbar must withdraw it before the object is deleted.
    SetHotKeyFloatingWindow(g_floatingToolbar.get());
    return g_floatingToolbar.get();
}

} // namespace

// ---- the hint dialog --------------------------------------------------------------

CFullScreenTishi::CFullScreenTishi(CWnd* pParent) : CDialog(IDD_FULLSCREEN_TISHI, pParent) {}

CFullScreenTishi::~CFullScreenTishi()
{
    // The check box does not exist if OnInitDialog was not reached, for example when a hint runner
    // answers without showing the dialog.
    if (m_pCheck) m_pCheck->DestroyWindow();
}

BOOL CFullScreenTishi::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LoadLangText(kLangHintCaption));
    // The key that leaves the mode is the user's key of hot key 40.
    std::vector<tagHotKeyItem*> keys;
    CConfig::GetInstance()->GetHotKeyList(keys);
    // The loop runs to the end, so the last entry with id 40 wins; with none m_strKey stays as it
    // was.
    for (const tagHotKeyItem* item : keys)
        if (item && item->nId == 40) m_strKey = CString(item->szKey);
    m_pCheck = std::make_unique<CWnd>();
    auto* box = new QCheckBox(ToQString(LoadLangText(5002)));
    m_pCheck->CreateOverWidget(this, box, MapDialogUnits(CRect(42, 62, 242, 74)), IDC_TISHI_ALWAYS);
    // The texts stand on the dialog's own background in the scheme's text
    // colour; the key in red.
    const COLORREF text = CColorManager::GetInstance()->GetColor(89);
    const QString textStyle = QStringLiteral("color: rgb(%1,%2,%3); background: transparent;")
                                  .arg(GetRValue(text))
                                  .arg(GetGValue(text))
                                  .arg(GetBValue(text));
    for (UINT id : {IDC_TISHI_TEXT1, IDC_TISHI_TEXT2, IDC_TISHI_LABEL})
        if (CWnd* c = GetDlgItem(id))
            if (QWidget* w = c->GetWidget()) w->setStyleSheet(textStyle);
    box->setStyleSheet(textStyle);
    if (CWnd* key = GetDlgItem(IDC_TISHI_KEY))
        if (QWidget* w = key->GetWidget())
            w->setStyleSheet(QStringLiteral("color: rgb(255,0,0); background: transparent;"));
    // Writes the key text into its control first, because FitSentence measures the texts the
    // controls hold.
    UpdateData(FALSE);
    FitSentence();
    return TRUE;
}

// Sets the three parts of the sentence one after another by their measured widths, then widens the
// dialog if they do not fit. If one of the parts is missing, the template's layout is left alone.
void CFullScreenTishi::FitSentence()
{
    CWnd* parts[] = {GetDlgItem(IDC_TISHI_TEXT1), GetDlgItem(IDC_TISHI_KEY), GetDlgItem(IDC_TISHI_TEXT2)};
    for (CWnd* p : parts)
        if (!p || !p->GetWidget()) return;
    // Places in the dialog's client area, as the controls were laid out.
    auto placeOf = [](CWnd* w) {
        // The edges are computed from width and height because Qt's right() and bottom() lie one
        // pixel inside the rectangle's end.
        const QRect g = w->GetWidget()->geometry();
        return CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
    };
    const CRect first = placeOf(parts[0]);
    constexpr int kGap = 4;
    int x = first.left;
    // Example: a start at 60 and text widths of 100, 30 and 80 put the parts at 60, 166 and 202,
    // and x ends at 288; each step adds 2 to the width and a gap of 4.
    for (CWnd* p : parts) {
        const QWidget* w = p->GetWidget();
        const int width = w->fontMetrics().horizontalAdvance(ToQString(p->GetWindowTextString())) + 2;
        p->MoveWindow(x, first.top, width, first.Height());
        x += width + kGap;
    }
    // A longer language widens the dialog, its buttons keeping to the right.
    CRect client;
    GetClientRect(&client);
    // Half the left margin is kept free at the right. With x at 288, a left margin of 60 and a
    // client width of 300, the dialog grows by 288 + 30 - 300 = 18.
    const int grow = x + first.left / 2 - client.right;
    if (grow <= 0) return;
    for (UINT id : {UINT(IDOK), UINT(IDCANCEL)})
        if (CWnd* b = GetDlgItem(id); b && b->GetWidget()) {
            const CRect r = placeOf(b);
            b->MoveWindow(r.left + grow, r.top, r.Width(), r.Height());
        }
    CRect outer;
    GetWindowRect(&outer);
    // Shifting left by half the growth keeps the dialog centred where it was.
    MoveWindow(outer.left - grow / 2, outer.top, outer.Width() + grow, outer.Height());
}

LRESULT CFullScreenTishi::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        OnPaint();
        return 0;
    }
    // OnPaint covers the whole client area, so erasing first would just flicker.
    if (message == WM_ERASEBKGND) return 1;
    return CDialog::WindowProc(message, wParam, lParam);
}

void CFullScreenTishi::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(48));
    // A question mark where the template keeps its picture place.
    const CRect icon = MapDialogUnits(CRect(12, 20, 32, 40));
    CBrush brush;
    brush.CreateSolidBrush(RGB(40, 110, 200));
    CPen pen(PS_SOLID, 1, RGB(40, 110, 200));
    CBrush* oldBrush = mem.SelectObject(&brush);
    CPen* oldPen = mem.SelectObject(&pen);
    // The circle takes its corner from the dialog units but has a fixed size of 32 pixels.
    mem.Ellipse(icon.left, icon.top, icon.left + 32, icon.top + 32);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(255, 255, 255));
    CRect mark(icon.left, icon.top, icon.left + 32, icon.top + 32);
    mem.DrawText(CString(u"?"), &mark, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The old objects go back before the brush and pen are destroyed, which happens while the
    // drawing context still exists.
    if (oldBrush) mem.SelectObject(oldBrush);
    if (oldPen) mem.SelectObject(oldPen);
}

// Moves the flag and the key text between members and controls, in the direction pDX gives. A
// missing control is skipped and its member keeps its value.
void CFullScreenTishi::DoDataExchange(CDataExchange* pDX)
{
    QCheckBox* box = TishiCheckBox(m_pCheck.get());
    CWnd* key = GetDlgItem(IDC_TISHI_KEY);
    if (pDX->m_bSaveAndValidate) {
        if (box) m_bAlwaysPrompt = box->isChecked() ? 1 : 0;
        if (key) key->GetWindowText(m_strKey);
    } else {
        if (box) box->setChecked(m_bAlwaysPrompt != 0);
        if (key) key->SetWindowText(m_strKey);
    }
}

// The flag is saved on OK alone; cancelling leaves the stored one. The buffer is zeroed first, so
// a ticked box is stored as "1" followed by 127 zero bytes.
void CFullScreenTishi::OnOK()
{
    UpdateData(TRUE);
    char buf[kFullScreenBlobSize] = {};
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(m_bAlwaysPrompt));
    CClientStore::GetInstance()->SavUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, kFullScreenBlobName, 0, 0, buf,
                                                       kFullScreenBlobSize);
    EndDialog(IDOK);
}

// Asks for the size with a null buffer first, then reads the data. With nothing stored, an
// unsuitable size or a failed read the result is 1, so the hint is shown until the user has turned
// it off.
int LoadFullScreenPromptFlag()
{
    CClientStore* store = CClientStore::GetInstance();
    int size = 0;
    if (!store->LoadUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, kFullScreenBlobName, nullptr, size) || size <= 0 ||
        size > kFullScreenBlobSize)
        return 1;
    // One byte more than the largest record keeps a terminating zero behind the data for strtol.
    char buf[kFullScreenBlobSize + 1] = {};
    if (!store->LoadUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, kFullScreenBlobName, buf, size)) return 1;
    return static_cast<int>(std::strtol(buf, nullptr, 10));
}

void SetFullScreenHintRunner(FullScreenHintRunner runner) { g_hintRunner = runner; }

// ---- the floating toolbar ------------------------------------------------------------

CFloatingToolbar::CFloatingToolbar() = default;

CFloatingToolbar::~CFloatingToolbar() { DestroyWindow(); }

BOOL CFloatingToolbar::CreateToolbar(CWnd* pParent)
{
    if (!pParent || !pParent->GetWidget()) return FALSE;
    if (!CreateWnd(nullptr, CRect(0, 0, FLOATING_TOOLBAR_WIDTH, FLOATING_TOOLBAR_HEIGHT), u"", false)) return FALSE;
    m_pOwnerView = pParent;
    QWidget* w = GetWidget();
    // Makes the bar a frameless tool window of the view's top-level window that stays on top and
    // takes no focus. Qt leaves a widget hidden after setParent, so SwitchFullScreen has to show
    // it.
    w->setParent(pParent->GetWidget()->window(),
                 Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    // It takes no keyboard, so it is never the active window: its buttons'
    // tips show all the same.
    w->setAttribute(Qt::WA_AlwaysShowToolTips);
    w->setWindowOpacity(216.0 / 255.0);
    w->setGeometry(0, 0, FLOATING_TOOLBAR_WIDTH, FLOATING_TOOLBAR_HEIGHT);
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    // A configured picture comes first, then the one in the program folder. If neither loads,
    // m_pLogo stays empty and OnPaint leaves the logo out.
    CString logo = CClientConfig::GetInstance()->GetPicturePath(PIC_F11_LOGO);
    if (logo.IsEmpty()) logo = GetAppFolder() + u"img/f11-logo.png";
    Image* image = nullptr;
    if (LoadImageFromFile(logo, &image)) m_pLogo.reset(image);
    LoadItems();
    CLangPublic::GetInstance()->AddObserver(GetSafeHwnd());
    CData::GetInstance()->AddObserver(GetSafeHwnd());
    return TRUE;
}

// Rebuilds texts, buttons and pictures from the current language and the demo flag. Layout needs
// the new counts and UpdateTip the new tips, so both follow the lists.
void CFloatingToolbar::LoadItems()
{
    m_texts.clear();
    for (UINT id : kTextItemIds) m_texts.push_back(LoadLangText(id));
    const bool demo = CConfig::GetInstance()->IsDemo();
    m_buttons.clear();
    m_images.clear();
    auto add = [this](const tagToolbarButtonDef& d) {
        m_buttons.push_back({d.nCommand, d.nBitmap, LoadLangText(d.nTip)});
        auto bmp = std::make_unique<CBitmap>();
        // A picture that fails to load still gets an empty entry, which keeps m_images in step
        // with m_buttons.
        m_images.push_back(LoadBitmapResource(*bmp, d.nBitmap) ? std::move(bmp) : nullptr);
    };
    if (demo)
        for (const auto& d : kDemoButtons) add(d);
    else
        for (const auto& d : kRealButtons) add(d);
    Layout();
    UpdateTip();
    Invalidate(FALSE);
}

// Places the texts first and the buttons after them in one list, so a single index serves hit
// test, highlight, painting and click. Example: with a right edge of 491 and five texts, w is (491
// - 1 - 90) / 5 = 80 and the texts span 90 to 162, 170 to 242 and so on; the buttons below start
// at 90, 122, 154.
void CFloatingToolbar::Layout()
{
    CRect rc;
    GetClientRect(&rc);
    m_rcItems.clear();
    const int n = static_cast<int>(m_texts.size());
    const int left = rc.left + 90;
    const int w = n > 0 ? (rc.right - 1 - left) / n : 0;
    for (int i = 0; i < n; ++i) m_rcItems.emplace_back(left + i * w, 5, left + i * w + w - 8, 25);
    for (int k = 0; k < static_cast<int>(m_buttons.size()); ++k)
        m_rcItems.emplace_back(left + 32 * k, 26, left + 32 * k + 24, 48);
}

int CFloatingToolbar::HitItem(CPoint pt) const
{
    for (size_t i = 0; i < m_rcItems.size(); ++i)
        if (m_rcItems[i].PtInRect(pt)) return static_cast<int>(i);
    return -1;
}

// Centres the bar over the frame but keeps its own top, so a slide in progress or a tucked-in bar
// is not disturbed.
void CFloatingToolbar::PlaceOverFrame(const CRect& rcFrame)
{
    if (!IsWindowVisible()) return;
    CRect rc;
    GetWindowRect(&rc);
    MoveWindow((rcFrame.left + rcFrame.right - FLOATING_TOOLBAR_WIDTH) / 2, rc.top, FLOATING_TOOLBAR_WIDTH,
               rc.Height());
}

// Picks a starting speed v with v * v / 2 equal to the distance, since OnSlideTimer lowers it by
// one each tick. Example: at top -50 the speed is 10, and the steps 10, 9, 8 and so on reach 52 at
// the eighth tick, where the position is cut off at 0.
void CFloatingToolbar::StartSlide(bool bDown)
{
    CRect rc;
    GetWindowRect(&rc);
    if (bDown)
        m_nSpeed = static_cast<int>(std::sqrt(2.0 * std::max(-rc.top, 0)));
    else
        m_nSpeed = -static_cast<int>(std::sqrt(2.0 * std::max(rc.bottom - FLOATING_TOOLBAR_STRIP, 0)));
    // Setting the same timer again just restarts it, so a slide can be reversed halfway.
    SetTimer(TIMER_FLOATING_SLIDE, 20);
}

void CFloatingToolbar::OnSlideTimer()
{
    CRect rc;
    GetWindowRect(&rc);
    const int h = rc.Height();
    if (m_nSpeed > 0) {
        int top = rc.top + m_nSpeed;
        if (top > 0) top = 0;
        MoveWindow(rc.left, top, rc.Width(), h);
        if (top != 0) {
            // The speed does not fall below 1 before the bar arrives; at 0 it would stop short, as
            // the square root was rounded down.
            if (m_nSpeed > 1) --m_nSpeed;
        } else {
            KillTimer(TIMER_FLOATING_SLIDE);
        }
    } else if (m_nSpeed < 0) {
        int top = rc.top + m_nSpeed;
        // The upper end leaves FLOATING_TOOLBAR_STRIP pixels of the bar on the screen, where the
        // mouse can catch it to bring it down.
        if (top < FLOATING_TOOLBAR_STRIP - h) top = FLOATING_TOOLBAR_STRIP - h;
        MoveWindow(rc.left, top, rc.Width(), h);
        if (top + h == FLOATING_TOOLBAR_STRIP) {
            KillTimer(TIMER_FLOATING_SLIDE);
        } else if (m_nSpeed < -1) {
            ++m_nSpeed;
        }
    } else {
        // StartSlide found no distance to cover, so the speed is 0 and the first tick ends the
        // timer.
        KillTimer(TIMER_FLOATING_SLIDE);
    }
}

void CFloatingToolbar::UpdateTip()
{
    QWidget* w = GetWidget();
    if (!w) return;
    // Turns the common item index into a button index: with five texts, hot item 7 is button 2. A
    // text or no item gives a negative number and clears the tip.
    const int k = m_nHotItem - static_cast<int>(m_texts.size());
    w->setToolTip(k >= 0 && k < static_cast<int>(m_buttons.size()) ? ToQString(m_buttons[size_t(k)].strTip)
                                                                   : QString());
}

// Text items open the matching popup of the main menu below themselves; buttons post their command
// to the main window. A click beside the items does nothing.
void CFloatingToolbar::OnItemClick(int item)
{
    const int nTexts = static_cast<int>(m_texts.size());
    if (item < 0) return;
    if (item < nTexts) {
        // The analysis item has nothing to offer without a chart.
        CBusinessWnd* active = CBusinessWnd::GetActive();
        if (m_texts[size_t(item)] == LoadLangText(4168) && (!active || active->GetViewType() != VIEW_KIND_CHART))
            return;
        CMainView* view = CMainView::GetMainView();
        tagMenuItem* popup = view ? MenuPopupAt(view->GetMainMenu(), item) : nullptr;
        if (!popup) return;
        CPoint at(m_rcItems[size_t(item)].left, m_rcItems[size_t(item)].bottom);
        ClientToScreen(&at);
        // The chosen command comes back here and goes on to the frame.
        PopupMenuItems(popup->subItems, at, GetSafeHwnd());
        return;
    }
    const size_t k = static_cast<size_t>(item - nTexts);
    if (k >= m_buttons.size()) return;
    // Posted rather than sent, so this click is finished before the command runs.
    if (CWnd* main = GetHotKeyMainWindow()) main->PostMessage(WM_COMMAND, m_buttons[k].nCommand, 0);
    if (m_pOwnerView && m_pOwnerView->GetWidget()) m_pOwnerView->GetWidget()->activateWindow();
}

void CFloatingToolbar::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    // Yellow first and white one pixel further in leaves a thin yellow border.
    mem.FillSolidRect(&rc, RGB(255, 255, 0));
    CRect inner = rc;
    inner.DeflateRect(1, 1);
    mem.FillSolidRect(&inner, RGB(255, 255, 255));
    if (m_pLogo) DrawImageAt(&mem, m_pLogo.get(), 25, 10);
    mem.SetBkMode(TRANSPARENT);
    CFont* oldFont = mem.SelectObject(&m_font);
    const size_t nTexts = m_texts.size();
    // The texts are painted just while a business window is active; the buttons below do not
    // depend on one.
    if (CBusinessWnd::GetActive()) {
        for (size_t i = 0; i < nTexts && i < m_rcItems.size(); ++i) {
            const bool hot = static_cast<int>(i) == m_nHotItem;
            CRect r = m_rcItems[i];
            DrawSolidFrame(&mem, hot ? RGB(255, 255, 0) : RGB(255, 0, 0), r);
            mem.SetTextColor(hot ? RGB(255, 0, 0) : RGB(0, 0, 0));
            mem.DrawText(m_texts[i], &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
    }
    for (size_t k = 0; k < m_buttons.size() && nTexts + k < m_rcItems.size(); ++k) {
        const CRect r = m_rcItems[nTexts + k];
        if (CBitmap* bmp = m_images[k].get()) {
            BITMAP bm{};
            bmp->GetBitmap(&bm);
            CDC src;
            src.CreateCompatibleDC(&mem);
            CBitmap* old = src.SelectObject(bmp);
            // Bitmap 201 has a grey background, the others magenta, and that colour is left out
            // when drawing.
            const COLORREF mask = m_buttons[k].nBitmap == 201 ? RGB(192, 192, 192) : RGB(255, 0, 255);
            // Copies at most 15 by 15 pixels from the top left corner without scaling; a smaller
            // picture keeps its size.
            mem.TransparentBlt(r.left + 5, r.top + 3, std::min<int>(bm.bmWidth, 15), std::min<int>(bm.bmHeight, 15),
                               &src, 0, 0, std::min<int>(bm.bmWidth, 15), std::min<int>(bm.bmHeight, 15), mask);
            if (old) src.SelectObject(old);
        } else {
            // No picture for this button in the program folder: a plain mark.
            mem.FillSolidRect(r.left + 5, r.top + 3, 15, 15, RGB(96, 96, 96));
        }
        if (static_cast<int>(nTexts + k) == m_nHotItem) DrawSolidFrame(&mem, RGB(20, 20, 20), r);
    }
    if (oldFont) mem.SelectObject(oldFont);
}

LRESULT CFloatingToolbar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: Layout(); return 0;
    case WM_TIMER:
        if (wParam == TIMER_FLOATING_SLIDE) OnSlideTimer();
        return 0;
    case WM_MOUSEMOVE: {
        // A leave request yields one notice and must then be made again. The flag marks that one
        // is pending, so the slide down starts on entry and not on each move.
        if (!m_bTracking) {
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), 0};
            TrackMouseEvent(&tme);
            m_bTracking = 1;
            StartSlide(true);
        }
        const int hot = HitItem(pt);
        if (hot != m_nHotItem) {
            m_nHotItem = hot;
            UpdateTip();
            Invalidate(FALSE);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        // Clearing the flag lets the next mouse move ask for a new notice and bring the bar down
        // again.
        m_bTracking = 0;
        m_nHotItem = -1;
        UpdateTip();
        StartSlide(false);
        Invalidate(FALSE);
        return 0;
    case WM_LBUTTONDOWN: {
        const int item = HitItem(pt);
        if (item >= 0) m_nHotItem = item;
        OnItemClick(item);
        Invalidate(FALSE);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        CBitmap area;
        int w = kLogoAreaDefaultW, h = kLogoAreaDefaultH;
        if (LoadBitmapResource(area, kBitmapLogoArea)) {
            BITMAP bm{};
            area.GetBitmap(&bm);
            w = bm.bmWidth;
            h = bm.bmHeight;
        }
        CRect rc;
        GetClientRect(&rc);
        // The sensitive area starts 5 pixels from the left and is centred vertically. With the
        // default 60 by 30 in a client height of 50 it covers x 5 to 65 and y 10 to 40.
        const int top = (rc.Height() - h) / 2;
        if (pt.x >= 5 && pt.x <= 5 + w && pt.y >= top && pt.y <= top + h)
            if (CWnd* main = GetHotKeyMainWindow()) main->PostMessage(WM_COMMAND, ID_FULLSCREEN_TOGGLE, 0);
        return 0;
    }
    case WM_COMMAND:
        // Commands chosen in a popup opened by OnItemClick arrive here and are passed on
        // unchanged.
        if (CWnd* main = GetHotKeyMainWindow()) main->PostMessage(WM_COMMAND, wParam, lParam);
        return 0;
    case WM_USER + 1:
        if (wParam == 23) {
            LoadItems();
        } else if (wParam == 26) {
            if (m_bFirstBuild) m_bFirstBuild = 0;
            LoadItems();
        }
        return 1;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// ---- the frame's switch ----------------------------------------------------------------

CFloatingToolbar* GetFloatingToolbar() { return g_floatingToolbar.get(); }

void DestroyFloatingToolbar()
{
    // Withdrawn first, so the hot-key code is not left with a pointer to a deleted window.
    SetHotKeyFloatingWindow(nullptr);
    g_floatingToolbar.reset();
}

// Covers the whole screen in the mode, otherwise just the work area without task bars. The frame's
// own screen is used, or the primary one if it has none.
void FitFrameToScreen(CMainFrame& frame, bool bFull)
{
    QWidget* w = frame.GetWidget();
    if (!w) return;
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame draws its own caption and has no borders to push off.
    const QRect r = bFull ? screen->geometry() : screen->availableGeometry();
    frame.MoveWindow(r.x(), r.y(), r.width(), r.height(), TRUE);
}

// Does nothing outside the mode. The bar is shown without being activated and then slides up to
// its strip.
void ShowFloatingToolbarAgain(CMainFrame& frame)
{
    if (!frame.m_bFullScreen) return;
    if (CFloatingToolbar* bar = GetFloatingToolbar()) {
        bar->ShowWindow(SW_SHOWNA);
        bar->StartSlide(false);
    }
}

namespace {

// Keeps the frame above the other windows, or lets it go, on the window it
// has on the screen. Changing the widget's flag hides that window and shows
// it again, and a window shown again has no keyboard until a window manager
// or a click gives it one: the key that leaves the mode, or takes it again,
// went nowhere.
void KeepOnTop(QWidget* w, bool on)
{
    // The flag goes to the native window when there is one; before that the widget's own flag is
    // the one that can be set.
    if (QWindow* shown = w->windowHandle())
        shown->setFlag(Qt::WindowStaysOnTopHint, on);
    else
        w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

} // namespace

void SwitchFullScreen(CMainFrame& frame)
{
    QWidget* w = frame.GetWidget();
    if (!w) return;
    if (!frame.m_bFullScreen) {
        if (LoadFullScreenPromptFlag() == 1) {
            CFullScreenTishi dlg(&frame);
            const INT_PTR r = g_hintRunner ? g_hintRunner(dlg) : dlg.DoModal();
            // Nothing has been changed up to here, so a refused hint leaves the frame as it was.
            if (r != IDOK) return;
        }
        frame.m_bFullScreen = 1;
        CFloatingToolbar* bar = EnsureFloatingToolbar(frame);
        // Must be recorded before showMaximized below, which would overwrite both values. For a
        // maximised frame normalGeometry gives the place it returns to.
        g_savedPlacement.bMaximised = w->isMaximized();
        g_savedPlacement.rcNormal = w->isMaximized() ? w->normalGeometry() : w->geometry();
        KeepOnTop(w, true);
        frame.GetTitleBar().ShowWindow(SW_HIDE);
        frame.GetToolBar().ShowWindow(SW_HIDE);
        w->showMaximized();
        // Maximising covers the work area; this extends the frame over the task bar as well.
        FitFrameToScreen(frame, true);
        frame.RecalcLayout();
        if (bar) {
            CRect rc;
            frame.GetWindowRect(&rc);
            // The bar starts in full at the frame's top and then slides up, so the user sees where
            // it goes.
            bar->MoveWindow((rc.left + rc.right - FLOATING_TOOLBAR_WIDTH) / 2, rc.top, FLOATING_TOOLBAR_WIDTH,
                            FLOATING_TOOLBAR_HEIGHT);
            bar->ShowWindow(SW_SHOWNA);
            bar->StartSlide(false);
        }
        UpdateFullScreenMenu(frame, true);
        return;
    }
    frame.m_bFullScreen = 0;
    // Hidden and kept, so the next entry finds it ready in EnsureFloatingToolbar.
    if (CFloatingToolbar* bar = GetFloatingToolbar()) bar->ShowWindow(SW_HIDE);
    KeepOnTop(w, false);
    frame.GetTitleBar().ShowWindow(SW_SHOW);
    frame.GetToolBar().ShowWindow(SW_SHOW);
    w->showNormal();
    // Restored before maximising again, so a frame that was maximised still has its old normal
    // place to return to. An empty rectangle is not valid and is skipped.
    if (g_savedPlacement.rcNormal.isValid()) w->setGeometry(g_savedPlacement.rcNormal);
    // A maximised window is kept in the work area by the window system
    // itself; moving it would take its maximised state away.
    if (g_savedPlacement.bMaximised) w->showMaximized();
    frame.RecalcLayout();
    UpdateFullScreenMenu(frame, false);
}
