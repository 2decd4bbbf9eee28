// A grid inside a top-level owner window that records what the grid tells it.
#pragma once

#include "grid/GridCtrl.h"
#include "win/KeyState.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <vector>

namespace gridtest {

class Owner : public CWnd
{
public:
    std::vector<NM_GRIDVIEW> notices;
    std::vector<GV_PAGEREQUEST> pages;
    std::vector<SCROLLINFO> hranges;

    LRESULT OnNotify(WPARAM, LPARAM l)
    {
        notices.push_back(*reinterpret_cast<const NM_GRIDVIEW*>(l));
        return 0;
    }
    LRESULT OnPage(WPARAM w, LPARAM)
    {
        pages.push_back(*reinterpret_cast<const GV_PAGEREQUEST*>(w));
        return 0;
    }
    LRESULT OnHRange(WPARAM w, LPARAM)
    {
        hranges.push_back(*reinterpret_cast<const SCROLLINFO*>(w));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// A grid that records the editor requests instead of opening an editor.
class TestGrid : public CGridCtrl
{
public:
    struct Edit
    {
        int row, col;
        CPoint pt;
        UINT ch;
    };
    std::vector<Edit> edits;
    void OnEditCell(int nRow, int nCol, CPoint point, UINT nChar) override
    {
        edits.push_back({nRow, nCol, point, nChar});
    }
};

// Sends a key press with modifiers to the window, as the keyboard would.
inline void Key(CWnd* wnd, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, mods);
    QCoreApplication::sendEvent(wnd->GetWidget(), &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods);
    QCoreApplication::sendEvent(wnd->GetWidget(), &release);
    NoteKeyModifiers(0);
}

inline QImage Grab(CWnd* wnd) { return wnd->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

inline COLORREF Pixel(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// Whether any pixel of the rectangle has the colour (within a tolerance per channel).
inline bool HasColour(const QImage& img, const CRect& r, COLORREF clr, int tol = 8)
{
    for (int y = std::max<int>(0, r.top); y < std::min<int>(img.height(), r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(img.width(), r.right); ++x) {
            const QRgb c = img.pixel(x, y);
            if (std::abs(qRed(c) - GetRValue(clr)) <= tol && std::abs(qGreen(c) - GetGValue(clr)) <= tol &&
                std::abs(qBlue(c) - GetBValue(clr)) <= tol)
                return true;
        }
    return false;
}

} // namespace gridtest
