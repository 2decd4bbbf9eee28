#include "win/ComboBox.h"

#include "win/AppMessageFilter.h"
#include "win/KeyState.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
constexpr int kItemHeight = CComboBox::kListItemHeight;
constexpr int kArrowBox = 16;
// The selection's colours, in the edit line as in the list.
constexpr COLORREF kSelectedBack = RGB(51, 153, 255);
constexpr COLORREF kSelectedText = RGB(255, 255, 255);
constexpr UINT kMsgChoose = WM_APP + 0x3C1;
constexpr UINT kMsgItemButton = WM_APP + 0x3C2;
constexpr UINT kMsgCloseList = WM_APP + 0x3C3;
} // namespace

// The drop-down list: a pop-up under the box that lists the strings; it
// takes the mouse and the keys while it is open (also over a modal dialog),
// a click or Enter picks an entry, Escape or a click elsewhere closes it.
class CComboBox::CListWnd : public CWnd
{
public:
    explicit CListWnd(CComboBox* owner) : m_pOwner(owner), m_nHot(owner->GetCurSel()) {}
    ~CListWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT) {
            CPaintDC dc(this);
            CRect rc;
            GetClientRect(&rc);
            dc.FillSolidRect(&rc, RGB(255, 255, 255));
            for (int i = 0; i < m_pOwner->GetCount(); ++i) m_pOwner->PaintListItem(dc, i, ItemRect(i), i == m_nHot);
            return 0;
        }
        if (message == WM_MOUSEMOVE) {
            const int index = GET_Y_LPARAM(lParam) / kItemHeight;
            if (index != m_nHot && index >= 0 && index < m_pOwner->GetCount()) {
                m_nHot = index;
                Invalidate(FALSE);
            }
            return 0;
        }
        if (message == WM_KEYDOWN) {
            const int count = m_pOwner->GetCount();
            switch (wParam) {
            case VK_UP:
            case VK_DOWN:
                if (count > 0) {
                    m_nHot = m_nHot < 0 ? 0 : std::clamp(m_nHot + (wParam == VK_UP ? -1 : 1), 0, count - 1);
                    Invalidate(FALSE);
                }
                return 0;
            case VK_RETURN:
                PostMessageW(m_pOwner->GetSafeHwnd(), m_nHot >= 0 ? kMsgChoose : kMsgCloseList,
                             static_cast<WPARAM>(m_nHot), 0);
                return 0;
            case VK_ESCAPE: PostMessageW(m_pOwner->GetSafeHwnd(), kMsgCloseList, 0, 0); return 0;
            default: return 0;
            }
        }
        if (message == WM_LBUTTONUP) {
            const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            // The release of the press that opened the list comes here too,
            // over the box: only a release on an entry chooses.
            CRect client;
            GetClientRect(&client);
            if (!client.PtInRect(pt)) return 0;
            const int index = pt.y / kItemHeight;
            CComboBox* owner = m_pOwner;
            const bool button = index < owner->GetCount() && owner->IsListItemButton(index, pt, ItemRect(index));
            // The owner closes (and deletes) this window first.
            PostMessageW(owner->GetSafeHwnd(), button ? kMsgItemButton : kMsgChoose, static_cast<WPARAM>(index), 0);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CRect ItemRect(int i)
    {
        CRect rc;
        GetClientRect(&rc);
        return CRect(2, i * kItemHeight, rc.right - 2, (i + 1) * kItemHeight);
    }
    CComboBox* m_pOwner;
    int m_nHot; // the entry under the mouse or chosen with the arrows
};

CComboBox::CComboBox()
{
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, DEFAULT_PITCH, u"宋体");
}

CComboBox::~CComboBox()
{
    CloseList();
    DestroyWindow();
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    m_style = style;
    m_nId = id;
    if (!CreateWnd(parent, rect, u"", true)) return FALSE;
    // With an edit line the box is typed into: its keys stay its own.
    if ((style & 0x3) == CBS_DROPDOWN) MarkTextInputWindow(this);
    return TRUE;
}

int CComboBox::AddString(const CString& text)
{
    auto pos = m_items.end();
    if (m_style & CBS_SORT) pos = std::upper_bound(m_items.begin(), m_items.end(), text);
    const int index = static_cast<int>(pos - m_items.begin());
    m_data.insert(m_data.begin() + index, 0);
    m_items.insert(pos, text);
    if (m_nCurSel >= index) ++m_nCurSel;
    return index;
}

int CComboBox::DeleteString(int index)
{
    if (index < 0 || index >= GetCount()) return CB_ERR;
    m_items.erase(m_items.begin() + index);
    m_data.erase(m_data.begin() + index);
    if (m_nCurSel == index)
        m_nCurSel = CB_ERR;
    else if (m_nCurSel > index)
        --m_nCurSel;
    if (m_pList) m_pList->Invalidate(FALSE);
    return GetCount();
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    if (index < 0 || index >= GetCount()) return CB_ERR;
    m_data[static_cast<size_t>(index)] = data;
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const
{
    return index >= 0 && index < GetCount() ? m_data[static_cast<size_t>(index)] : static_cast<DWORD_PTR>(CB_ERR);
}

CWnd* CComboBox::GetDropDownWnd() const { return GetDroppedState() ? m_pList.get() : nullptr; }

BOOL CComboBox::GetDroppedState() const
{
    // A click elsewhere closes the pop-up without telling the box.
    return m_pList && m_pList->IsWindowVisible() ? TRUE : FALSE;
}

void CComboBox::PaintListItem(CDC& dc, int index, const CRect& rc, bool selected)
{
    CRect item = rc;
    if (selected) dc.FillSolidRect(&item, kSelectedBack);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(selected ? kSelectedText : RGB(0, 0, 0));
    dc.DrawText(m_items[static_cast<size_t>(index)], &item, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

int CComboBox::SetCurSel(int index)
{
    if (index < 0 || index >= GetCount()) {
        m_nCurSel = CB_ERR;
        return CB_ERR;
    }
    m_nCurSel = index;
    SetWindowText(m_items[static_cast<size_t>(index)]);
    Invalidate(FALSE);
    return index;
}

void CComboBox::GetLBText(int index, CString& text) const
{
    text = index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : CString();
}

void CComboBox::ResetContent()
{
    m_items.clear();
    m_data.clear();
    m_nCurSel = CB_ERR;
}

DWORD CComboBox::GetEditSel() const { return MAKELONG(static_cast<WORD>(m_nSelStart), static_cast<WORD>(m_nSelEnd)); }

BOOL CComboBox::SetEditSel(int start, int end)
{
    CString text;
    GetWindowText(text);
    const int len = text.GetLength();
    m_nSelStart = start < 0 ? len : std::min(start, len);
    m_nSelEnd = end < 0 ? len : std::min(end, len);
    return TRUE;
}

void CComboBox::ShowDropDown(BOOL show)
{
    if (!show) {
        CloseList();
        return;
    }
    // An empty list has nothing to choose: no empty window is left open.
    if (GetDroppedState() || !GetSafeHwnd() || GetCount() == 0) return;
    m_pList.reset();
    CRect rc;
    GetWindowRect(&rc);
    m_pList = std::make_unique<CListWnd>(this);
    const int h = GetCount() * kItemHeight;
    // Under the box where the list fits on the screen, else above it (a box
    // at the bottom of a window near the screen's edge): every entry stays
    // where the mouse reaches it.
    int top = rc.bottom;
    if (QWidget* box = GetWidget())
        if (QScreen* screen = box->screen()) {
            const QRect area = screen->availableGeometry();
            if (top + h > area.bottom() + 1 && rc.top - h >= area.top()) top = rc.top - h;
        }
    if (!m_pList->CreateWnd(nullptr, CRect(rc.left, top, rc.right, top + h), u"", false)) {
        m_pList.reset();
        return;
    }
    // A pop-up of the box's window: it is in front of it, modal dialog or
    // not, and has the mouse and the keyboard until it closes.
    QWidget* list = m_pList->GetWidget();
    if (list && GetWidget()) {
        list->setParent(GetWidget()->window(), Qt::Popup | Qt::FramelessWindowHint);
        list->setGeometry(rc.left, top, rc.Width(), h);
    }
    m_pList->ShowWindow(SW_SHOW);
    if (list) list->setFocus(Qt::PopupFocusReason);
}

void CComboBox::CloseList() { m_pList.reset(); }

void CComboBox::ChooseItem(int index)
{
    CloseList();
    if (index < 0 || index >= GetCount()) return;
    m_nCurSel = index;
    Notify(CBN_SELCHANGE);
    // The edit line shows the choice once the notification has been handled.
    CString text;
    GetWindowText(text);
    if (text != m_items[static_cast<size_t>(index)]) SetWindowText(m_items[static_cast<size_t>(index)]);
    Invalidate(FALSE);
}

void CComboBox::Notify(UINT code)
{
    if (OnNotifyReflect(code)) return;
    if (GetParent())
        ::SendMessage(GetParent()->GetSafeHwnd(), WM_COMMAND,
                      MAKEWPARAM(static_cast<int>(m_nId), static_cast<int>(code)),
                      reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void CComboBox::TypeChar(char16_t c)
{
    CString text;
    GetWindowText(text);
    std::u16string s(text.GetString(), static_cast<size_t>(text.GetLength()));
    size_t a = static_cast<size_t>(std::min(m_nSelStart, m_nSelEnd));
    size_t b = static_cast<size_t>(std::max(m_nSelStart, m_nSelEnd));
    a = std::min(a, s.size());
    b = std::min(b, s.size());
    if (c == VK_BACK) {
        if (a == b) {
            if (a == 0) return;
            --a;
        }
        s.erase(a, b - a);
    } else {
        if (m_style & CBS_UPPERCASE && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        s.replace(a, b - a, 1, c);
        ++a;
    }
    SetWindowText(CString(s.c_str()));
    m_nSelStart = m_nSelEnd = static_cast<int>(a);
    Invalidate(FALSE);
    Notify(CBN_EDITCHANGE);
}

bool CComboBox::EditKey(UINT vk)
{
    if (!HasEditLine()) return false;
    CString text;
    GetWindowText(text);
    const int len = text.GetLength();
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    int caret = std::clamp(m_nSelEnd, 0, len);
    switch (vk) {
    case 'A':
        if (!ctrl) return false;
        m_nSelStart = 0;
        m_nSelEnd = len;
        break;
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT: {
        const int lo = std::min(m_nSelStart, m_nSelEnd), hi = std::max(m_nSelStart, m_nSelEnd);
        if (vk == VK_HOME) caret = 0;
        else if (vk == VK_END) caret = len;
        // Without shift an arrow first collapses a selection to its side.
        else if (!shift && lo != hi) caret = vk == VK_LEFT ? lo : hi;
        else caret = std::clamp(caret + (vk == VK_LEFT ? -1 : 1), 0, len);
        m_nSelEnd = caret;
        if (!shift) m_nSelStart = caret;
        break;
    }
    case VK_DELETE: {
        std::u16string s(text.GetString(), static_cast<size_t>(len));
        int a = std::clamp(std::min(m_nSelStart, m_nSelEnd), 0, len);
        int b = std::clamp(std::max(m_nSelStart, m_nSelEnd), 0, len);
        if (a == b) b = std::min(a + 1, len);
        if (a == b) return true;
        s.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
        SetWindowText(CString(s.c_str()));
        m_nSelStart = m_nSelEnd = a;
        Notify(CBN_EDITCHANGE);
        break;
    }
    default: return false;
    }
    Invalidate(FALSE);
    return true;
}

int CComboBox::CaretAt(int x)
{
    CString text;
    GetWindowText(text);
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    int best = text.GetLength();
    const int left = 3;
    for (int i = 0; i <= text.GetLength(); ++i) {
        const int w = i ? dc.GetTextExtent(text.GetString(), i).cx : 0;
        const int next = i < text.GetLength() ? dc.GetTextExtent(text.GetString(), i + 1).cx : w;
        if (x < left + (w + next) / 2) {
            best = i;
            break;
        }
    }
    if (old) dc.SelectObject(old);
    return best;
}

void CComboBox::PaintBox(CDC& dc, const CRect& rc)
{
    dc.FillSolidRect(&rc, IsWindowEnabled() ? RGB(255, 255, 255) : RGB(240, 240, 240));
    CRect text = rc;
    text.DeflateRect(3, 1, kArrowBox, 1);
    CString s;
    GetWindowText(s);
    CFont* old = dc.SelectObject(&m_font);
    // The edit line with the keyboard shows its selection and caret.
    const bool editing = HasEditLine() && GetFocus() == this && !GetDroppedState();
    const int len = s.GetLength();
    const int lo = std::clamp(std::min(m_nSelStart, m_nSelEnd), 0, len);
    const int hi = std::clamp(std::max(m_nSelStart, m_nSelEnd), 0, len);
    auto xAt = [&](int i) { return text.left + (i ? dc.GetTextExtent(s.GetString(), i).cx : 0); };
    if (editing && lo != hi) {
        CRect sel(xAt(lo), text.top + 2, std::min<int>(xAt(hi), text.right), text.bottom - 2);
        dc.FillSolidRect(&sel, kSelectedBack);
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.DrawText(s, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (editing && lo != hi) {
        // The selected part again, in the highlight's text colour.
        CRect part(xAt(lo), text.top, text.right, text.bottom);
        dc.SetTextColor(kSelectedText);
        dc.DrawText(s.Mid(lo, hi - lo), &part, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    if (editing) {
        const int x = std::min<int>(xAt(std::clamp(m_nSelEnd, 0, len)), text.right - 1);
        dc.FillSolidRect(x, text.top + 2, 1, text.Height() - 4, RGB(0, 0, 0));
    }
    if (old) dc.SelectObject(old);
    const int cx = rc.right - kArrowBox / 2, cy = rc.top + rc.Height() / 2;
    POINT tri[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
    CBrush b(RGB(0, 0, 0));
    CBrush* ob = dc.SelectObject(&b);
    dc.Polygon(tri, 3);
    if (ob) dc.SelectObject(ob);
}

LRESULT CComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        LRESULT r = 0;
        if (DispatchFromMap(message, wParam, lParam, r)) return r;
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        PaintBox(dc, rc);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        LRESULT r = 0;
        if (DispatchFromMap(message, wParam, lParam, r)) return r;
        if (!IsWindowEnabled()) return 0;
        SetFocus();
        // With an edit line a click on the text puts the caret there to type;
        // the arrow (or a box without an edit line) opens the list.
        if (HasEditLine()) {
            CRect rc;
            GetClientRect(&rc);
            if (GET_X_LPARAM(lParam) < rc.right - kArrowBox) {
                m_nSelStart = m_nSelEnd = CaretAt(GET_X_LPARAM(lParam));
                Invalidate(FALSE);
                return 0;
            }
        }
        ShowDropDown(!GetDroppedState());
        return 0;
    }
    case WM_KEYDOWN: {
        LRESULT r = 0;
        if (DispatchFromMap(message, wParam, lParam, r)) return r;
        if (!IsWindowEnabled()) return 0;
        const bool alt = GetKeyState(VK_MENU) < 0;
        // F4 or Alt with an arrow opens (or closes) the list; an arrow alone
        // picks the entry before or after the selected one, list closed.
        if (wParam == VK_F4 || (alt && (wParam == VK_UP || wParam == VK_DOWN))) {
            ShowDropDown(!GetDroppedState());
            return 0;
        }
        if (EditKey(static_cast<UINT>(wParam))) return 0;
        if ((wParam == VK_UP || wParam == VK_DOWN) && GetCount() > 0) {
            const int step = wParam == VK_UP ? -1 : 1;
            const int next = m_nCurSel < 0 ? 0 : std::clamp(m_nCurSel + step, 0, GetCount() - 1);
            if (next != m_nCurSel) ChooseItem(next);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_CHAR: {
        LRESULT r = 0;
        if (DispatchFromMap(message, wParam, lParam, r)) return r;
        // Control characters (Ctrl with a letter) are keys, not text.
        if (IsWindowEnabled() && (wParam >= 0x20 || wParam == VK_BACK)) TypeChar(static_cast<char16_t>(wParam));
        return 0;
    }
    case WM_SETFOCUS: Invalidate(FALSE); return CWnd::WindowProc(message, wParam, lParam);
    case WM_KILLFOCUS: {
        Invalidate(FALSE);
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        Notify(CBN_KILLFOCUS);
        return r;
    }
    case kMsgChoose: ChooseItem(static_cast<int>(wParam)); return 0;
    case kMsgCloseList: CloseList(); return 0;
    case kMsgItemButton:
        CloseList();
        if (static_cast<int>(wParam) < GetCount()) OnListItemButton(static_cast<int>(wParam));
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
