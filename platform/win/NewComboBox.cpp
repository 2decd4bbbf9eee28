/*
 * Draws extra pictures over the base combo box and turns a click on an entry's mark into a
 * callback. Both painters let CComboBox draw first, since its drawing would otherwise cover
 * theirs. ItemCloseRect places the mark for the painting and the hit test alike, so the two agree.
 */
#include "win/NewComboBox.h"

#include <QImage>
#include <QPainter>

namespace {
constexpr int kButtonSize = 18;
constexpr int kCloseSize = 12;
constexpr int kCloseMargin = 4;

CRect ButtonRect(const CRect& box)
{
    const int top = box.top + (box.Height() - kButtonSize) / 2;
    return CRect(box.right - kButtonSize, top, box.right, top + kButtonSize);
}
} // namespace

CNewComboBox::CNewComboBox() = default;
CNewComboBox::~CNewComboBox() = default;

void CNewComboBox::SetBmp(CBitmap* bitmap)
{
    // PaintBox dereferences the copied image without a test of its own, so the flag may be true
    // only after a successful copy.
    m_bHasBmp = bitmap && bitmap->GetImage() && !bitmap->GetImage()->isNull() &&
        m_bmpButton.CreateFromImage(*bitmap->GetImage());
    Invalidate(FALSE);
}

BOOL CNewComboBox::SetCustomArrowPng(const CString& path)
{
    // The file is tried on a local object first, so a failed load leaves the current arrow
    // untouched.
    CImageObj img;
    if (!img.SetImage(path, 1, 1, u"png")) return FALSE;
    m_imgArrow.SetImage(path, 1, 1, u"png");
    Invalidate(FALSE);
    return TRUE;
}

BOOL CNewComboBox::SetItemClosePng(const CString& path)
{
    CImageObj img;
    if (!img.SetImage(path, 1, 1, u"png")) return FALSE;
    return m_imgClose.SetImage(path, 1, 1, u"png");
}

void CNewComboBox::SetDeleteItemCallback(CWnd* owner, NewComboDeleteCallback callback)
{
    m_hOwner = owner ? owner->GetSafeHwnd() : nullptr;
    m_pfnDelete = callback;
}

int CNewComboBox::DeleteOneItem(int index)
{
    // Compared before the deletion, which can change the current selection.
    const bool shown = index == GetCurSel();
    const int left = DeleteString(index);
    if (left != CB_ERR && shown) SetWindowText(u"");
    Invalidate(FALSE);
    return left;
}

CRect CNewComboBox::ItemCloseRect(const CRect& item)
{
    const int top = item.top + (item.Height() - kCloseSize) / 2;
    // An entry 20 high with its right edge at 200 gets a mark from x 184 to 196, starting 4 below
    // the entry's top.
    return CRect(item.right - kCloseMargin - kCloseSize, top, item.right - kCloseMargin, top + kCloseSize);
}

void CNewComboBox::PaintBox(CDC& dc, const CRect& rc)
{
    CComboBox::PaintBox(dc, rc);
    const CRect button = ButtonRect(rc);
    if (m_bHasBmp) {
        if (QPainter* p = dc.GetPainter())
            p->drawImage(QRect(button.left, button.top, button.Width(), button.Height()), *m_bmpButton.GetImage());
    } else if (!m_imgArrow.IsEmpty()) {
        dc.FillSolidRect(&button, IsWindowEnabled() ? RGB(255, 255, 255) : RGB(240, 240, 240));
        m_imgArrow.DrawPng(&dc, button, 0);
    }
}

void CNewComboBox::PaintListItem(CDC& dc, int index, const CRect& rc, bool selected)
{
    CComboBox::PaintListItem(dc, index, rc, selected);
    const CRect close = ItemCloseRect(rc);
    if (!m_imgClose.IsEmpty()) {
        m_imgClose.DrawPng(&dc, close, 0);
    } else if (m_pfnDelete) {
        // No picture given: the box's own mark, a cross in the entry's text colour.
        CPen pen(PS_SOLID, 1, selected ? RGB(255, 255, 255) : RGB(96, 96, 96));
        CPen* old = dc.SelectObject(&pen);
        const CRect x(close.left + 2, close.top + 2, close.right - 2, close.bottom - 2);
        dc.MoveTo(x.left, x.top);
        dc.LineTo(x.right, x.bottom);
        dc.MoveTo(x.right - 1, x.top);
        // LineTo leaves out its end point, so this stroke aims one pixel past the left edge to
        // match the first one.
        dc.LineTo(x.left - 1, x.bottom);
        if (old) dc.SelectObject(old);
    }
}

bool CNewComboBox::IsListItemButton(int, const CPoint& point, const CRect& rc) const
{
    return (!m_imgClose.IsEmpty() || m_pfnDelete) && ItemCloseRect(rc).PtInRect(point);
}

void CNewComboBox::OnListItemButton(int index)
{
    if (!m_pfnDelete) return;
    CString text;
    // Text and data are fetched before the call because the callback may delete the entry through
    // DeleteOneItem.
    GetLBText(index, text);
    m_pfnDelete(m_hOwner, this, index, text, GetItemData(index));
}
