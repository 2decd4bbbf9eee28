/*
 * Draws a bar of page tabs and tells its parent which tab the user picked. Inserting a page leads
 * to Relayout, which measures the names, resets the selection and scroll position and decides
 * whether the two arrow buttons are needed. Painting and hit testing both walk the tabs from
 * m_nFirstVisible with the widths from TabWidth, so the two must stay in step. The arrows post
 * messages back to the bar, which moves m_nFirstVisible to one end or the other. Clicks and
 * SelectPageByName post WM_PAGEWND_ACTIVATED, while SetActivePage and ActivatePage change the tab
 * silently.
 */
#include "widgets/PageWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/Log.h"
#include "widgets/MemDCLy.h"

#include <algorithm>

namespace {

constexpr UINT kPageWndId = 40022;
constexpr UINT kLeftArrowId = 10001;
constexpr UINT kRightArrowId = 10002;
// OnPaint shifts the tabs by the same 15 pixels written as a plain number, so the two have to
// change together.
constexpr int kArrowWidth = 15;

// Skin roles of the bar.
constexpr int kRoleBack = 90, kRoleActiveBack = 91, kRoleTopLine = 166, kRoleText = 46, kRoleActiveText = 47;

int32_t AttrKindOf(DWORD key) { return key == PAGE_KEY_FAVOURITES ? 26 : 0; }

} // namespace

BEGIN_MESSAGE_MAP(CPageWnd, CWnd)
ON_MESSAGE(WM_CREATE, OnCreateMsg)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_PAGEWND_LEFTARROW, OnLeftArrow)
ON_MESSAGE(WM_PAGEWND_RIGHTARROW, OnRightArrow)
END_MESSAGE_MAP()

CPageWnd::CPageWnd() = default;

// The arrow buttons are children of the bar and are destroyed before its own window.
CPageWnd::~CPageWnd()
{
    m_btnLeft.DestroyWindow();
    m_btnRight.DestroyWindow();
    DestroyWindow();
}

BOOL CPageWnd::Create(LPCTSTR name, DWORD, const RECT& rect, CWnd* pParent)
{
    (void)kPageWndId; // the control id of the bar among its parent's children
    return CreateWnd(pParent, rect, name ? name : u"", true);
}

LRESULT CPageWnd::OnCreateMsg(WPARAM, LPARAM)
{
    // The buttons start empty and hidden. OnSize gives them their place, and Relayout or OnSize
    // shows them when the tabs do not fit.
    m_btnLeft.Create(u"", CRect(0, 0, 0, 0), this, kLeftArrowId, WM_PAGEWND_LEFTARROW);
    m_btnRight.Create(u"", CRect(0, 0, 0, 0), this, kRightArrowId, WM_PAGEWND_RIGHTARROW);
    // If a skin bitmap cannot be loaded the button falls back to flat drawing, and this keeps it
    // from looking for an arrow picture of its own.
    m_btnLeft.m_bArrow = m_btnRight.m_bArrow = 0;
    LoadSkinBitmaps();
    m_btnLeft.ShowWindow(SW_HIDE);
    m_btnRight.ShowWindow(SW_HIDE);
    m_fontNormal.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH, u"宋体");
    m_fontBold.CreateFont(12, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH, u"宋体");
    return 0;
}

// Can run again after a change of skin: the old bitmaps are freed first, and buttons that already
// have a window are repainted. The buttons point to the bar's own bitmap members, so their skin
// sizes must be refreshed with each load.
void CPageWnd::LoadSkinBitmaps()
{
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    m_bmpLeft.DeleteObject();
    m_bmpRight.DeleteObject();
    LoadBitmapResource(m_bmpLeft, white ? 675 : 676);
    LoadBitmapResource(m_bmpRight, white ? 674 : 677);
    CButtonEx* buttons[2] = {&m_btnLeft, &m_btnRight};
    CBitmap* bitmaps[2] = {&m_bmpLeft, &m_bmpRight};
    for (int i = 0; i < 2; ++i) {
        BITMAP bm{};
        const bool has = bitmaps[i]->GetSafeHandle() && bitmaps[i]->GetBitmap(&bm);
        buttons[i]->m_pSkin = has ? bitmaps[i] : nullptr;
        buttons[i]->m_nSkinWidth = has ? bm.bmWidth : 0;
        buttons[i]->m_nSkinHeight = has ? bm.bmHeight : 0;
        if (buttons[i]->GetSafeHwnd()) buttons[i]->Invalidate(FALSE);
    }
}

// The measured width applies only when it exceeds the minimum. An index without a measurement gets
// the minimum too, so the result is never below PAGE_TAB_WIDTH.
int CPageWnd::TabWidth(int i) const
{
    const int measured = i >= 0 && i < static_cast<int>(m_widths.size()) ? m_widths[static_cast<size_t>(i)] : 0;
    return std::max(PAGE_TAB_WIDTH, measured);
}

// A negative start counts as 0, and a start past the last page gives 0.
int CPageWnd::TabsWidthFrom(int first) const
{
    int sum = 0;
    for (int i = std::max(0, first); i < GetPageCount(); ++i) sum += TabWidth(i);
    return sum;
}

int CPageWnd::ClientWidth() const
{
    CRect rc;
    GetClientRect(&rc);
    return rc.Width();
}

void CPageWnd::InsertPage(int nPos, const CString& name, DWORD key)
{
    m_names.push_back(name);
    // A key that already has attributes keeps them, including those from before RemoveAllPages,
    // which does not clear m_attrs.
    if (m_attrs.find(key) == m_attrs.end()) SetPageAttributes(key, tagPageAttr{});
    // Position -1 appends: with three pages present the new one gets index 3.
    const int index = nPos == -1 ? static_cast<int>(m_pages.size()) : nPos;
    m_pages.emplace(index, tagPageEntry{name, 0, key});
    m_nameList.push_back(name);
    WriteLog(1, u"%s", name.GetString());
    // Relayout sets the active page back to 0, so a selection made before an insertion does not
    // survive it.
    Relayout();
}

void CPageWnd::RemoveAllPages()
{
    m_names.clear();
    m_widths.clear();
    m_pages.clear();
    m_nameList.clear();
    m_nVisibleCount = 0;
    Invalidate(TRUE);
}

bool CPageWnd::HasPage(const CString& name) const
{
    for (const CString& n : m_names)
        if (n == name) return true;
    return false;
}

tagPageInfo CPageWnd::GetActivePageInfo() const
{
    const auto it = m_pages.find(m_nActivePage);
    // An active index without an entry, as after RemoveAllPages, gives an empty info.
    if (it == m_pages.end()) return tagPageInfo{};
    return tagPageInfo{it->second.strName, it->second.nReserved, static_cast<int32_t>(it->second.nKey)};
}

void CPageWnd::SetActivePage(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetPageCount()) return;
    m_nActivePage = nIndex;
    Invalidate(TRUE);
    // Repaints at once instead of waiting for the next paint message, so the new tab shows even if
    // the caller goes on with lengthy work.
    UpdateWindow();
}

void CPageWnd::ActivatePage(const CString& name, DWORD key)
{
    for (const auto& [index, page] : m_pages) {
        // Two keys match when their bits 0 to 7 and 16 to 23 agree; the other bits are ignored.
        // 0x120034 and 0x125634 therefore name the same page, since both have 0x34 and 0x12 in
        // those places.
        if ((page.nKey & 0xFF) != (key & 0xFF) || ((page.nKey >> 16) & 0xFF) != ((key >> 16) & 0xFF)) continue;
        if (index != m_nActivePage) {
            m_nActivePage = index;
            Invalidate(TRUE);
            UpdateWindow();
            if (m_bArrows && ArrowsExist()) {
                m_btnLeft.Invalidate(FALSE);
                m_btnRight.Invalidate(FALSE);
            }
        }
        return;
    }
    InsertPage(-1, name, key & 0xFFFFFF);
}

void CPageWnd::SelectPageByName(const CString& name)
{
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] != name) continue;
        // The parent hears only of a real change; naming the tab that is already active posts
        // nothing.
        if (static_cast<int>(i) == m_nActivePage) return;
        m_nActivePage = static_cast<int>(i);
        Invalidate(TRUE);
        if (GetParent()) ::PostMessage(GetParent()->GetSafeHwnd(), WM_PAGEWND_ACTIVATED, i, 0);
        return;
    }
}

void CPageWnd::SetPageAttributes(DWORD key, const tagPageAttr& attr)
{
    auto it = m_attrs.find(key);
    if (it == m_attrs.end()) {
        m_attrs.emplace(key, tagPageAttr{static_cast<int32_t>(key), AttrKindOf(key), 1});
        return;
    }
    it->second.nKind = attr.nKind;
    it->second.nVisible = attr.nVisible;
}

void CPageWnd::GetPageAttributes(tagPageAttr& attr, DWORD key) const
{
    // For an unknown key only nKey is written, and the other fields keep what the caller put
    // there, so he can fill in his defaults beforehand.
    attr.nKey = static_cast<int32_t>(key);
    const auto it = m_attrs.find(key);
    if (it != m_attrs.end()) attr = it->second;
}

void CPageWnd::ShowArrows(bool show)
{
    // OnPaint reads this flag to leave room for the left arrow, so it must change together with
    // the buttons' visibility.
    m_bArrows = show ? TRUE : FALSE;
    m_btnLeft.ShowWindow(show ? SW_SHOW : SW_HIDE);
    m_btnRight.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CPageWnd::Relayout()
{
    m_nActivePage = 0;
    m_nFirstVisible = 0;
    m_nVisibleCount = GetPageCount();
    m_widths.assign(m_names.size(), 0);
    int sum = 0;
    {
        CClientDC dc(this);
        CFont* old = m_fontNormal.GetSafeHandle() ? dc.SelectObject(&m_fontNormal) : nullptr;
        // The 30 pixels are padding around the text: a name 40 wide gives 70, which TabWidth then
        // raises to the minimum if needed.
        for (size_t i = 0; i < m_names.size(); ++i) m_widths[i] = dc.GetTextExtent(m_names[i]).cx + 30;
        if (old) dc.SelectObject(old);
        sum = TabsWidthFrom(0);
    }
    if (!m_names.empty() && ArrowsExist()) {
        // The same 5 pixels are held back in OnRightArrow, so both judge by the same room whether
        // the tabs fit.
        if (sum > ClientWidth() - 5) {
            ShowArrows(true);
            // The bar now stands at its first tab, so there is nothing to the left to go to.
            m_btnLeft.EnableWindow(FALSE);
            m_btnLeft.Invalidate(FALSE);
        } else {
            ShowArrows(false);
        }
    }
    Invalidate(TRUE);
}

void CPageWnd::OnSize(UINT, int cx, int cy)
{
    if (m_names.empty()) return;
    if (ArrowsExist()) {
        m_btnLeft.MoveWindow(0, 0, kArrowWidth, cy);
        m_btnRight.MoveWindow(cx - kArrowWidth, 0, kArrowWidth, cy);
    }
    if (cx < TabsWidthFrom(0) && ArrowsExist()) {
        ShowArrows(true);
        // When the bar is scrolled, the arrows keep the enabled state that the last arrow click
        // gave them.
        if (m_nFirstVisible == 0) {
            m_btnLeft.EnableWindow(FALSE);
            m_btnRight.EnableWindow(TRUE);
            m_btnLeft.Invalidate(FALSE);
            m_btnRight.Invalidate(FALSE);
        }
    } else {
        // Once everything fits there are no arrows to scroll back with, so the first tab must come
        // into view again.
        m_nFirstVisible = 0;
        if (ArrowsExist()) ShowArrows(false);
        m_bArrows = FALSE;
    }
    Invalidate(TRUE);
}

int CPageWnd::HitTab(CPoint pt) const
{
    int x = pt.x - TabsLeft();
    if (x < 0) return -1;
    for (int i = std::max(0, m_nFirstVisible); i < GetPageCount(); ++i) {
        // x is the distance from the left edge of tab i, and a tab owns its left edge but not its
        // right. With widths of 80 and 100, x = 95 passes the first tab, leaves 15 and hits the
        // second; x = 80 hits the second as well.
        if (x < TabWidth(i)) return i;
        x -= TabWidth(i);
    }
    return -1;
}

void CPageWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    CColorManager* colors = CColorManager::GetInstance();
    dc.FillSolidRect(&rc, colors->GetColor(kRoleBack));
    dc.FillSolidRect(rc.left, rc.top, rc.Width(), 1, colors->GetColor(kRoleTopLine));
    CRect area = rc;
    area.DeflateRect(1, 1);
    area.left += m_bArrows ? 15 : 0;
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = nullptr;
    int x = area.left;
    // x advances by the width of the tab just drawn, so it has to come before the increment of i.
    for (int i = std::max(0, m_nFirstVisible); i < GetPageCount(); x += TabWidth(i), ++i) {
        CRect tab(x, area.top, x + TabWidth(i), area.bottom);
        const bool active = i == m_nActivePage;
        if (active) dc.FillSolidRect(&tab, colors->GetColor(kRoleActiveBack));
        // The separator is drawn after the active fill, which would otherwise cover it.
        dc.FillSolidRect(tab.right - 1, tab.top, 1, tab.Height(), colors->GetColor(kRoleTopLine));
        CFont* prev = dc.SelectObject(active ? &m_fontBold : &m_fontNormal);
        // Only the first selection returns the DC's original font; later ones return the bar's own
        // fonts.
        if (!oldFont) oldFont = prev;
        dc.SetTextColor(colors->GetColor(active ? kRoleActiveText : kRoleText));
        dc.DrawText(m_names[static_cast<size_t>(i)], &tab, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    if (oldFont) dc.SelectObject(oldFont);
}

void CPageWnd::OnLButtonDown(UINT, CPoint point)
{
    const int index = HitTab(point);
    if (index >= 0) {
        m_nActivePage = index;
        // Unlike SelectPageByName, a click on the tab that is already active is reported too.
        if (GetParent()) ::PostMessage(GetParent()->GetSafeHwnd(), WM_PAGEWND_ACTIVATED, static_cast<WPARAM>(index), 0);
    }
    Invalidate(TRUE);
}

void CPageWnd::OnLButtonUp(UINT, CPoint)
{
    if (::GetCapture() == this) ::ReleaseCapture();
}

LRESULT CPageWnd::OnLeftArrow(WPARAM, LPARAM)
{
    // One click goes all the way back to the first tab, not one tab at a time.
    m_nFirstVisible = 0;
    Invalidate(TRUE);
    if (ArrowsExist()) {
        m_btnLeft.EnableWindow(FALSE);
        m_btnRight.EnableWindow(TRUE);
        m_btnLeft.Invalidate(FALSE);
        m_btnRight.Invalidate(FALSE);
    }
    return 1;
}

LRESULT CPageWnd::OnRightArrow(WPARAM, LPARAM)
{
    const int count = GetPageCount();
    const int room = ClientWidth() - 5;
    // The first tab from which the rest fit.
    int first = 0;
    while (first < count - 1 && TabsWidthFrom(first) > room) ++first;
    // With four tabs of 100 and a room of 250, the sums 400 and 300 are too wide and 200 fits, so
    // first is 2. The search stops at the last tab even if that one alone is too wide, so a tab
    // always remains in view.
    m_nFirstVisible = first;
    Invalidate(TRUE);
    if (ArrowsExist()) {
        // The right arrow is disabled only when the last tab is fully in view. If even the last
        // tab is wider than the room, just the left arrow is enabled to allow the way back.
        if (TabsWidthFrom(m_nFirstVisible) <= room) {
            m_btnRight.EnableWindow(FALSE);
            m_btnLeft.EnableWindow(TRUE);
            m_btnRight.Invalidate(FALSE);
            m_btnLeft.Invalidate(FALSE);
        } else if (!m_btnLeft.IsWindowEnabled()) {
            m_btnLeft.EnableWindow(TRUE);
            m_btnLeft.Invalidate(FALSE);
        }
    }
    return 1;
}
