#include "drawtools/DrawLineMgr.h"

#include "core/LangPublic.h"
#include "drawtools/DrawAnalysis.h"
#include "drawtools/DrawFile.h"
#include "drawtools/DrawPropertiesDlg.h"
#include "shell/BusinessWnd.h"
#include "widgets/PngMenu.h"
#include "kline/ChartDialogs.h"
#include "widgets/VirtualScreen.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/PopupWindow.h"

#include <QCursor>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

DrawMenuTracker& MenuTracker()
{
    static DrawMenuTracker tracker;
    return tracker;
}

bool IsTwoClick(int tool) { return tool != DRAW_TOOL_NONE && !IsOneClickTool(tool); }

// The chart page's tip shows while another window of the program has the
// keyboard, as a person who has just clicked a palette's tool meets it: the
// host's own tip shows only in the active window, so there it is put up (and
// taken down) here. `was` is the text the tip showed before.
void ShowTipOverInactiveWindow(CVirtualScreen* screen, const CString& text, const CString& was)
{
    QWidget* host = screen ? screen->GetWidget() : nullptr;
    if (!host || host->window()->isActiveWindow()) return;
    if (!text.IsEmpty()) {
        QToolTip::showText(QCursor::pos(), QString::fromUtf16(text.GetString(), text.GetLength()), host);
        return;
    }
    if (QToolTip::isVisible() && QToolTip::text() == QString::fromUtf16(was.GetString(), was.GetLength()))
        QToolTip::hideText();
}

} // namespace

void SetDrawMenuTracker(DrawMenuTracker tracker) { MenuTracker() = std::move(tracker); }

void BuildDrawObjectMenu(CPngMenu& menu)
{
    // The texts are read at every opening: the language may have changed.
    // They carry no access-key marks: this menu draws its texts as they are
    // and picks items by pointer and arrow keys only, so a mark would show as
    // a stray "(&E)".
    const CString del = LoadLangText(50104), all = LoadLangText(50105);
    const CString props = LoadLangText(50252);
    menu.InsertItem(0, MF_BYPOSITION, ID_DRAW_DELETE, del.GetString());
    menu.InsertItem(1, MF_BYPOSITION, ID_DRAW_DELETE_ALL, all.GetString());
    menu.InsertItem(2, MF_BYPOSITION | MF_SEPARATOR, 0, u"");
    menu.InsertItem(3, MF_BYPOSITION, ID_DRAW_PROPERTIES, props.GetString());
}

tagDrawKindState& GetDrawKindState(int nChartKind)
{
    // One record per chart kind for the whole process, as every chart page
    // of a kind shares its selection and hover tip.
    static tagDrawKindState states[3];
    return states[std::clamp(nChartKind, 0, 2)];
}

CDrawLineMgr::CDrawLineMgr(IDrawChart* pChart, int nPane) : m_pChart(pChart), m_nPane(nPane)
{
    m_painter.m_pChart = pChart;
    m_painter.m_nPane = nPane;
    m_painter.m_pSelected = &Kind().selected;
    m_textFont.lfHeight = -12;
    m_textFont.lfWeight = 400;
    m_textFont.lfCharSet = 134;
}

tagDrawKindState& CDrawLineMgr::Kind() const { return GetDrawKindState(m_pChart->GetChartKind()); }

int CDrawLineMgr::Tool() const { return m_pChart->GetTool(); }

void CDrawLineMgr::NotifyToolDone(int nTool)
{
    m_pChart->PostToPage(WM_DRAW_TOOL_DONE, WPARAM(GetToolCommand(nTool)), 0);
}

COLORREF CDrawLineMgr::DisplayColourOf(int nType, COLORREF stored) const
{
    // Arrows (and texts where the painter does not do it) are combined with
    // the background by exclusive-or: given the colour xor the background
    // they show the colour itself.
    if (IsArrowType(nType) || (nType == DRAW_TYPE_TEXT && !m_pChart->TextXorsBackground()))
        return ColourXor(stored, m_pChart->GetBackgroundColour());
    return stored;
}

// ---- the list and its file ----

void CDrawLineMgr::AppendObject(tagDrawLine object)
{
    object.crDisplay = DisplayColourOf(object.nType, object.crStored);
    m_list.push_back(std::move(object));
}

void CDrawLineMgr::ClearObjects()
{
    m_list.clear();
    m_visible.clear();
    m_painter.ClearShapes();
    m_bHovering = m_bMarked = m_bOnAnchor = m_bMoving = m_bDrawing = false;
}

std::vector<IKLineDrawingManager::tagObject> CDrawLineMgr::GetRecords() const
{
    std::vector<IKLineDrawingManager::tagObject> out;
    for (const tagDrawLine& d : m_list) {
        IKLineDrawingManager::tagObject o{};
        o.head.nType = d.nType;
        o.head.font = d.font;
        o.head.nBeginTime = d.begin.nTime;
        o.head.dBeginOffset = d.begin.dOffset;
        o.head.fBeginPrice = d.begin.fPrice;
        o.head.nEndTime = d.end.nTime;
        o.head.dEndOffset = d.end.dOffset;
        o.head.fEndPrice = d.end.fPrice;
        o.head.nPane = m_nPane;
        // The stored colour: a restore derives the display colour from it.
        o.head.crColor = d.crStored;
        o.strText = d.strText;
        out.push_back(std::move(o));
    }
    return out;
}

void CDrawLineMgr::AppendRecord(const IKLineDrawingManager::tagObject& record)
{
    tagDrawLine d;
    d.nType = record.head.nType;
    d.font = record.head.font;
    d.font.lfFaceName[LF_FACESIZE - 1] = 0;
    d.begin = {record.head.nBeginTime, record.head.dBeginOffset, record.head.fBeginPrice};
    d.end = {record.head.nEndTime, record.head.dEndOffset, record.head.fEndPrice};
    d.crStored = record.head.crColor & 0x00FFFFFFu;
    d.strText = record.strText;
    AppendObject(std::move(d));
}

void CDrawLineMgr::LoadFromXml()
{
    ClearObjects();
    std::vector<tagDrawLine> read;
    LoadDrawingFile(m_pChart->GetDrawingFilePath(m_nPane), read);
    for (tagDrawLine& d : read) AppendObject(std::move(d));
    RecalcPositions();
}

void CDrawLineMgr::SaveToXml()
{
    const CString path = m_pChart->GetDrawingFilePath(m_nPane);
    if (!path.IsEmpty()) SaveDrawingFile(path, m_list);
}

void CDrawLineMgr::OnSkinChanged()
{
    for (tagDrawLine& d : m_list) d.crDisplay = DisplayColourOf(d.nType, d.crStored);
    RecalcPositions();
}

void CDrawLineMgr::SetAnchorsFromPoints(tagDrawLine& d) const
{
    // A regression object's points go onto the line fitted between them, so
    // that its stored prices, its anchor squares and the start of a drag are
    // where the line is drawn. Without a fit they keep their y.
    if (IsRegressionTool(d.nType)) {
        POINT a{d.x1, d.y1}, b{d.x2, d.y2};
        if (!m_painter.GetRegressionLines(d.nType, a, b).empty()) {
            d.x1 = a.x, d.y1 = a.y;
            d.x2 = b.x, d.y2 = b.y;
        }
    }
    d.begin = m_pChart->AnchorAt(d.x1, d.y1, m_nPane);
    d.end = m_pChart->AnchorAt(d.x2, d.y2, m_nPane);
}

int CDrawLineMgr::FindVisible(const tagDrawShape& shape) const
{
    // Only objects shown now: a hidden one keeps stale screen points.
    for (int i : m_visible)
        if (SameShape(shape, m_list[size_t(i)])) return i;
    return -1;
}

void CDrawLineMgr::RecalcPositions()
{
    m_painter.ClearShapes();
    m_visible.clear();
    if (!m_pChart->HasPositions()) return;
    m_crBackground = m_pChart->GetBackgroundColour();
    tagDrawKindState& kind = Kind();
    for (size_t i = 0; i < m_list.size(); ++i) {
        tagDrawLine& d = m_list[i];
        int bx = 0, by = 0, ex = d.x2, ey = d.y2;
        if (!m_pChart->PointOf(d.begin, m_nPane, bx, by)) continue;
        const bool two = !IsOneClickTool(d.nType);
        if (two && !m_pChart->PointOf(d.end, m_nPane, ex, ey)) continue;
        bx = m_pChart->SnapX(bx);
        if (two) ex = m_pChart->SnapX(ex);
        if (IsArrowType(d.nType)) bx -= 8;
        // The skin may have changed since the last pass.
        d.crDisplay = DisplayColourOf(d.nType, d.crStored);
        if (SameShape(kind.selected, d)) {
            kind.selected.begin = {bx, by};
            kind.selected.end = {ex, ey};
        }
        d.x1 = bx, d.y1 = by, d.x2 = ex, d.y2 = ey;
        m_painter.AddShape({bx, by}, {ex, ey}, d.nType, d.crDisplay, !d.strText.IsEmpty(), &d.strText, &d.font);
        m_visible.push_back(int(i));
    }
}

// ---- painting ----

void CDrawLineMgr::OnDraw(CDC* pDC)
{
    // A new skin changes the colours of the objects combined with its background.
    if (m_pChart->GetBackgroundColour() != m_crBackground) RecalcPositions();
    m_painter.m_rcPlot = m_pChart->GetPlotRect(m_nPane);
    // The objects lie on the chart's layer 1.
    m_painter.DrawLayer(pDC, m_pChart->GetScreen(), m_pChart->GetWidget(), 1);
}

void CDrawLineMgr::OnDrawOverlay(CDC* pDC)
{
    if (!pDC) return;
    m_painter.m_rcPlot = m_pChart->GetPlotRect(m_nPane);
    DrawFeedback(pDC);
}

void CDrawLineMgr::DrawFeedback(CDC* pDC)
{
    const int saved = pDC->SaveDC();
    pDC->SetROP2(R2_NOTXORPEN);
    if (m_bPreview && (m_bMoving || m_bOnAnchor)) {
        tagDrawShape s = m_hovered;
        s.crColour = m_crDraw;
        if (m_bMoving) {
            m_painter.OffsetShape(s.begin, s.end, x1, y1, x2, y2);
        } else {
            s.begin = m_dragBegin;
            s.end = m_dragEnd;
        }
        m_painter.DrawShape(pDC, s);
    }
    if (m_bDrawing && !m_bOnAnchor && IsTwoClick(Tool())) {
        const bool white = m_pChart->GetBackgroundColour() == RGB(0xFB, 0xFB, 0xFB);
        const COLORREF band = white ? m_crDraw : (~m_crDraw & 0x00FFFFFFu);
        m_painter.DrawSegment(pDC, band, {x1, y1}, {x2, y2});
    }
    if (m_bHovering || m_bOnAnchor) m_painter.DrawAnchorMarks(pDC, Kind().selected);
    pDC->SetROP2(R2_COPYPEN);
    pDC->RestoreDC(saved);
}

CRect CDrawLineMgr::FeedbackBounds() const
{
    const bool any = m_bPreview || m_bHovering || m_bOnAnchor || (m_bDrawing && IsTwoClick(Tool()));
    if (!any) return CRect();
    CRect rc = m_pChart->GetPlotRect(m_nPane);
    rc.InflateRect(20, 20);
    return rc;
}

void CDrawLineMgr::InvalidateFeedback()
{
    CVirtualScreen* screen = m_pChart->GetScreen();
    CVirtualWnd* widget = m_pChart->GetWidget();
    const CRect now = FeedbackBounds();
    if (screen && widget && screen->IsWndShown(widget)) {
        if (!m_rcLastFeedback.IsRectEmpty()) screen->InvalidateWnd(2, widget, &m_rcLastFeedback);
        if (!now.IsRectEmpty() && now != m_rcLastFeedback) screen->InvalidateWnd(2, widget, &now);
    }
    m_rcLastFeedback = now;
}

void CDrawLineMgr::InvalidateObjects()
{
    CVirtualScreen* screen = m_pChart->GetScreen();
    CVirtualWnd* widget = m_pChart->GetWidget();
    if (screen && widget && screen->IsWndShown(widget)) {
        const CRect plot = m_pChart->GetPlotRect(m_nPane);
        const CRect rc(plot.left, plot.top, plot.right + 1, plot.bottom + 1);
        screen->InvalidateWnd(1, widget, &rc);
    }
}

// ---- the mouse ----

bool CDrawLineMgr::OnLButtonDown(int x, int y)
{
    const int tool = Tool();
    if (tool == DRAW_TOOL_NONE && !m_bHovering && !m_bOnAnchor) return false;
    m_painter.m_rcPlot = m_pChart->GetPlotRect(m_nPane);
    InvalidateObjects();
    if (!m_bHovering && !m_bOnAnchor) {
        x = std::min(x, m_pChart->GetLastX());
        if (!m_painter.PtInPlot(x, y)) return false;
    }
    if (IsOneClickTool(tool)) {
        y1 = y2 = y;
        x1 = x2 = m_pChart->SnapX(x);
        m_bDrawing = true;
        if (tool == DRAW_TYPE_TEXT) {
            m_pChart->PostToPage(WM_DRAW_EDIT_TEXT, WPARAM(m_nPane), 0);
            return true;
        }
        FinishDrawing();
        return true;
    }
    const unsigned c = m_nCreatePresses++;
    if (c % 2 == 0) {
        if (m_nPane != 0 && (tool == 11 || tool == 12 || tool == 13)) {
            --m_nCreatePresses;
            const CString text = LoadLangText(50234);
            auto* heap = new char16_t[size_t(text.GetLength()) + 1];
            std::memcpy(heap, text.GetString(), sizeof(char16_t) * size_t(text.GetLength() + 1));
            m_pChart->PostToPage(WM_DRAW_MESSAGE_TEXT, reinterpret_cast<WPARAM>(heap), 0);
            return true;
        }
        m_bDrawing = true;
    } else if (!m_bHovering) {
        x2 = x;
        y2 = y;
        FinishDrawing();
        InvalidateFeedback();
        return true;
    }
    x1 = x2 = x;
    y1 = y2 = y;
    if (!m_bHovering) {
        InvalidateFeedback();
        return true;
    }
    const unsigned m = m_nMovePresses++;
    if (m % 2 == 0) {
        if (tool == DRAW_TOOL_ERASE) {
            DeleteSelected();
            m_pChart->PostToPage(WM_DRAW_TOOL_DONE, 726, 0);
            InvalidateFeedback();
            return false;
        }
        m_dragBegin = {x, y};
        m_bMoving = true;
    } else if (!DropMoved(x, y)) {
        return false;
    }
    m_bDrawing = false;
    InvalidateFeedback();
    return true;
}

bool CDrawLineMgr::DropMoved(int x, int y)
{
    m_dragEnd = {x, y};
    m_dragBegin.x = m_pChart->SnapX(m_dragBegin.x);
    m_dragEnd.x = m_pChart->SnapX(m_dragEnd.x);
    POINT b = m_hovered.begin, e = m_hovered.end;
    m_painter.OffsetShape(b, e, m_dragBegin.x, m_dragBegin.y, m_dragEnd.x, m_dragEnd.y);
    if (!m_painter.PtInPlot(b.x, b.y) && !m_painter.PtInPlot(e.x, e.y)) {
        m_bDrawing = m_bHovering = m_bMoving = m_bPreview = false;
        InvalidateFeedback();
        return false;
    }
    tagDrawShape& sel = Kind().selected;
    const int index = FindVisible(sel);
    if (index >= 0) {
        tagDrawLine& d = m_list[size_t(index)];
        d.x1 = b.x, d.y1 = b.y, d.x2 = e.x, d.y2 = e.y;
        POINT nb{d.x1, d.y1}, ne{d.x2, d.y2};
        ClampMovedPoints(nb, ne, true);
        d.x1 = nb.x, d.y1 = nb.y, d.x2 = ne.x, d.y2 = ne.y;
        SetAnchorsFromPoints(d);
        RecalcPositions();
        SaveToXml();
    }
    m_bMoving = m_bPreview = m_bHovering = false;
    return true;
}

bool CDrawLineMgr::DropAnchor()
{
    const bool outside =
        !m_painter.PtInPlot(m_dragBegin.x, m_dragBegin.y) && !m_painter.PtInPlot(m_dragEnd.x, m_dragEnd.y);
    const bool lineOut =
        (m_hovered.nType == 1 || m_hovered.nType == 2) && !m_painter.PtInPlot(m_dragBegin.x, m_dragBegin.y);
    if (outside || lineOut) {
        m_bOnAnchor = m_bDrawing = m_bPreview = false;
        InvalidateFeedback();
        InvalidateObjects();
        return false;
    }
    m_dragBegin.x = m_pChart->SnapX(m_dragBegin.x);
    m_dragEnd.x = m_pChart->SnapX(m_dragEnd.x);
    m_bDrawing = false;
    const int index = FindVisible(Kind().selected);
    if (index >= 0) {
        tagDrawLine& d = m_list[size_t(index)];
        POINT b = m_dragBegin, e = m_dragEnd;
        // The end not dragged stays where the object shows it now: new data
        // (a tick moving the window along) may have moved it on the screen
        // since the grab, and its place from then would be another tick's.
        if (m_nWhich == 1)
            b = POINT{d.x1, d.y1};
        else
            e = POINT{d.x2, d.y2};
        const tagDrawAnchor kept = m_nWhich == 1 ? d.begin : d.end;
        ClampMovedPoints(b, e, m_pChart->GetChartKind() == 2);
        d.x1 = b.x, d.y1 = b.y, d.x2 = e.x, d.y2 = e.y;
        SetAnchorsFromPoints(d);
        // And it keeps its tick and price as they are stored: read back from
        // its pixel it took that pixel's price, and a scale that moved since
        // the last paint put it elsewhere. A regression line fits both ends.
        if (!IsRegressionTool(d.nType)) (m_nWhich == 1 ? d.begin : d.end) = kept;
        RecalcPositions();
        SaveToXml();
    }
    m_bOnAnchor = m_bPreview = false;
    InvalidateFeedback();
    return true;
}

void CDrawLineMgr::FinishDrawing()
{
    if (!m_bDrawing) return;
    const int tool = Tool();
    if (IsTwoClick(tool)) {
        x1 = m_pChart->SnapX(x1);
        x2 = m_pChart->SnapX(x2);
    }
    if (tool > 32 || tool < 0) {
        if (tool == DRAW_TOOL_ERASE) m_pChart->PostToPage(WM_DRAW_TOOL_DONE, 726, 0);
        m_pChart->SetTool(DRAW_TOOL_NONE);
        m_bDrawing = false;
        return;
    }
    tagDrawLine d;
    d.nType = tool;
    // Fans, cycles and regression tools keep their left point first on every
    // chart, so that one drawn right to left is the same figure.
    if ((tool == 5 || tool == 7 || tool == 11 || tool == 12 || tool == 14) && x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // The time-sharing chart's second point stays on the day's points.
    if (m_pChart->GetChartKind() == 1) x2 = std::min(x2, m_pChart->GetLastPositionX());
    d.x1 = x1, d.y1 = y1, d.x2 = x2, d.y2 = y2;
    d.crStored = m_crDraw;
    if (tool == DRAW_TYPE_TEXT) {
        // The text keeps the colour chosen for it, also in its file.
        d.crStored = m_crText;
        d.strText = m_strText;
        d.font = m_textFont;
    }
    d.crDisplay = DisplayColourOf(tool, d.crStored);
    SetAnchorsFromPoints(d);
    m_list.push_back(std::move(d));
    RecalcPositions();
    SaveToXml();
    InvalidateObjects();
    NotifyToolDone(tool);
    m_pChart->SetTool(DRAW_TOOL_NONE);
    m_bDrawing = false;
}

bool CDrawLineMgr::OnMouseMove(int x, int y)
{
    m_painter.m_rcPlot = m_pChart->GetPlotRect(m_nPane);
    tagDrawKindState& kind = Kind();
    if (!m_bDrawing && !m_bMoving) {
        const bool wasHovering = m_bHovering, wasOnAnchor = m_bOnAnchor;
        const tagDrawShape before = m_hovered;
        if (m_painter.HitTest(x, y)) {
            kind.nSelectedPane = m_nPane;
            m_hovered = kind.selected;
            m_bHovering = m_bMarked = true;
            m_painter.DrawAnchorMarks(nullptr, m_hovered);
            m_bOnAnchor = m_painter.HitAnchor(m_nWhich, m_hovered, POINT{x, y}) != 0;
            if (m_bOnAnchor) {
                m_bHovering = false;
                m_nDragReleases = 0;
                m_dragBegin = m_hovered.begin;
                m_dragEnd = m_hovered.end;
            }
            UpdateHoverTip(true, x, y);
        } else {
            if (m_bHovering) UpdateHoverTip(false, x, y);
            m_bHovering = m_bOnAnchor = m_bMarked = false;
        }
        if (wasHovering != m_bHovering || wasOnAnchor != m_bOnAnchor || !SameShape(before, m_hovered))
            InvalidateFeedback();
    } else if (m_bDrawing && m_bOnAnchor) {
        (m_nWhich == 1 ? m_dragEnd : m_dragBegin) = POINT{x, y};
        m_bMarked = false;
        m_bPreview = true;
        UpdateHoverTip(false, x, y);
        InvalidateFeedback();
    } else if (m_bDrawing) {
        if (IsTwoClick(Tool())) {
            x2 = x;
            y2 = y;
            InvalidateFeedback();
        }
    } else if (m_bMoving) {
        x2 = x;
        y2 = y;
        m_bMarked = false;
        m_bPreview = true;
        UpdateHoverTip(false, x, y);
        InvalidateFeedback();
    }
    return m_bDrawing || m_bMoving || m_bHovering || m_bOnAnchor;
}

bool CDrawLineMgr::OnLButtonUp(int x, int y)
{
    if (Tool() == DRAW_TOOL_NONE && !m_bHovering && !m_bOnAnchor && !m_bMoving) return false;
    // A release away from its press ends a drag: the press that started it
    // counts as the first of the pair, the release as the second, so that a
    // person who drags gets what a second press there would give.
    const bool dragged = std::abs(x - x1) + std::abs(y - y1) >= kDragDistance;
    if (m_bOnAnchor) {
        const unsigned r = m_nDragReleases++;
        if (r % 2 == 0 && m_bDrawing && dragged) {
            ++m_nDragReleases;
            ++m_nCreatePresses;
            if (!DropAnchor()) m_nDragReleases -= 2;
        } else if (r % 2 == 1 && !DropAnchor()) {
            --m_nDragReleases;
            return false;
        }
    } else if (m_bMoving) {
        const bool away = std::abs(x - m_dragBegin.x) + std::abs(y - m_dragBegin.y) >= kDragDistance;
        if (m_nMovePresses % 2 == 1 && away) {
            ++m_nMovePresses;
            ++m_nCreatePresses;
            const bool dropped = DropMoved(x, y);
            InvalidateFeedback();
            if (dropped) InvalidateObjects();
            return dropped;
        }
    } else if (m_bDrawing && IsTwoClick(Tool()) && m_nCreatePresses % 2 == 1 && dragged) {
        ++m_nCreatePresses;
        x2 = x;
        y2 = y;
        FinishDrawing();
        InvalidateFeedback();
        return true;
    }
    if (!m_bMoving) InvalidateObjects();
    return true;
}

void CDrawLineMgr::ClampMovedPoints(POINT& begin, POINT& end, bool bKeepShape) const
{
    const int lo = m_pChart->GetFirstPositionX(), hi = m_pChart->GetLastPositionX();
    if (IsOneClickTool(Kind().selected.nType)) {
        begin.x = std::clamp(begin.x, lo, std::max(lo, hi));
        return;
    }
    if (end.x > hi) {
        const int d = end.x - hi;
        end.x = hi;
        if (bKeepShape) begin.x -= d;
    } else if (begin.x < lo) {
        const int d = lo - begin.x;
        begin.x = lo;
        if (bKeepShape) end.x += d;
    }
}

bool CDrawLineMgr::OnSetCursor()
{
    LPCTSTR name = nullptr;
    const int tool = Tool();
    if (m_bOnAnchor)
        name = IDC_CROSS;
    else if (tool == DRAW_TOOL_ERASE && m_bHovering)
        name = IDC_NO;
    else if (m_bMoving)
        name = IDC_SIZEALL;
    else if (m_bHovering)
        name = IDC_HAND;
    else if (tool == DRAW_TOOL_ERASE || tool == DRAW_TOOL_NONE || tool == DRAW_TOOL_SELECT)
        return false;
    else
        name = IDC_CROSS;
    SetCursor(LoadCursor(nullptr, name));
    return true;
}

void CDrawLineMgr::UpdateHoverTip(bool bShow, int x, int y)
{
    CString text;
    if (bShow) {
        const UINT name = GetToolNameText(m_hovered.nType);
        CString head = name ? LoadLangText(name) : CString();
        head += u"\xFF08";
        head += LoadLangText(50253);
        head += u"\xFF09";
        text.Format(u"%s\r\n%.4f", head.GetString(), double(m_pChart->PriceAtY(y, m_nPane)));
    }
    (void)x;
    tagDrawKindState& kind = Kind();
    CVirtualScreen* screen = m_pChart->GetScreen();
    // The screen's own tip decides: the page may have taken it away since.
    if (text == kind.strLastTip && (!screen || screen->GetTipText() == text)) return;
    const CString was = kind.strLastTip;
    kind.strLastTip = text;
    if (screen) screen->SetTipText(text);
    ShowTipOverInactiveWindow(screen, text, was);
}

// ---- the page's commands ----

void CDrawLineMgr::OnTextInput()
{
    CInputText dlg(m_pChart->GetScreen());
    dlg.m_strText.Empty();
    dlg.m_crText = RGB(255, 0, 0);
    dlg.m_font = m_textFont;
    const bool ok = RunChartDialog(dlg) == IDOK;
    FinishText(ok, dlg.m_strText, dlg.m_crText, dlg.m_font);
}

void CDrawLineMgr::FinishText(bool bConfirmed, const CString& text, COLORREF colour, const LOGFONTW& font)
{
    if (bConfirmed && !text.IsEmpty()) {
        m_strText = text;
        m_crText = colour;
        m_textFont = font;
        FinishDrawing();
        return;
    }
    const int tool = Tool();
    if (tool >= 0 && tool <= 32) NotifyToolDone(tool);
    m_pChart->SetTool(DRAW_TOOL_NONE);
    m_bDrawing = false;
}

bool CDrawLineMgr::DeleteSelected()
{
    // Every manager of the chart ends what it was doing, and the tip of the
    // deleted object goes with it: left up, it would follow the cross-hair
    // over a chart with nothing drawn.
    m_bDrawing = m_bMoving = m_bOnAnchor = m_bPreview = false;
    m_nCreatePresses = m_nMovePresses = m_nDragReleases = 0;
    m_pChart->SetTool(DRAW_TOOL_NONE);
    UpdateHoverTip(false, 0, 0);
    tagDrawKindState& kind = Kind();
    if (kind.nSelectedPane != m_nPane) {
        InvalidateFeedback();
        return false;
    }
    const int index = FindVisible(kind.selected);
    if (index < 0) {
        InvalidateFeedback();
        return false;
    }
    m_list.erase(m_list.begin() + index);
    m_bHovering = m_bMarked = false;
    // One command deletes one object, whichever managers it reaches.
    kind.nSelectedPane = -1;
    kind.selected = tagDrawShape{};
    kind.selected.nType = -1;
    RecalcPositions();
    SaveToXml();
    InvalidateObjects();
    InvalidateFeedback();
    return true;
}

bool CDrawLineMgr::OnKeyDelete()
{
    if (!m_bHovering && !m_bMoving && !m_bOnAnchor) return false;
    const bool deleted = DeleteSelected();
    m_pChart->PostToPage(WM_DRAW_TOOL_DONE, 726, 0);
    return deleted;
}

void CDrawLineMgr::DeleteAll()
{
    m_pChart->SetTool(DRAW_TOOL_NONE);
    m_nCreatePresses = m_nMovePresses = m_nDragReleases = 0;
    m_bPreview = false;
    UpdateHoverTip(false, 0, 0);
    ClearObjects();
    SaveToXml();
    InvalidateObjects();
    InvalidateFeedback();
}

// ---- the object's menu and properties ----

bool CDrawLineMgr::OnRButtonUp(int, int)
{
    if (!m_bHovering && !m_bOnAnchor) return false;
    POINT pt{0, 0};
    GetCursorPos(&pt);
    CPngMenu menu;
    BuildDrawObjectMenu(menu);
    CBusinessWnd* view = CBusinessWnd::GetActive();
    const UINT id = MenuTracker() ? MenuTracker()(menu, pt) : menu.TrackPopupMenu(pt.x, pt.y, view);
    // The active business view (the chart page) runs the chosen command.
    if (id && view && view->GetSafeHwnd()) view->PostMessage(WM_COMMAND, id, 0);
    return true;
}

bool CDrawLineMgr::FindSelected(tagDrawLine& out) const
{
    const int index = FindVisible(Kind().selected);
    if (index < 0) return false;
    out = m_list[size_t(index)];
    return true;
}

bool CDrawLineMgr::ShowProperties()
{
    if (Kind().nSelectedPane != m_nPane) return false;
    tagDrawLine d;
    if (!FindSelected(d)) return false;
    CDlgDrawlineProprety dlg(m_pChart->GetScreen());
    int64_t t = 0;
    if (m_pChart->AnchorTime(d.begin, t)) dlg.m_tBegin = t;
    if (!IsOneClickTool(d.nType) && m_pChart->AnchorTime(d.end, t)) dlg.m_tEnd = t;
    dlg.m_dBeginPrice = double(d.begin.fPrice);
    dlg.m_dEndPrice = double(d.end.fPrice);
    dlg.m_crColour = d.crDisplay;
    dlg.m_nType = d.nType;
    dlg.m_nPeriod = m_pChart->GetPeriodCode();
    // The dialog takes over from a move begun by a press on the object: the
    // preview goes, and the next click after the dialog moves nothing,
    // whichever button closed it.
    m_bMoving = m_bOnAnchor = m_bPreview = false;
    m_nMovePresses = m_nDragReleases = 0;
    InvalidateFeedback();
    if (RunChartDialog(dlg) != IDOK) return false;
    ApplyProperties(dlg.m_tBegin, dlg.m_crColour, dlg.m_tEnd, dlg.m_dBeginPrice, dlg.m_dEndPrice);
    return true;
}

void CDrawLineMgr::ApplyProperties(int64_t tBegin, COLORREF colour, int64_t tEnd, double dBeginPrice, double dEndPrice)
{
    const int index = FindVisible(Kind().selected);
    if (index < 0) return;
    // A price beyond what an anchor can hold is refused as a file's would be.
    auto usable = [](double p) { return std::isfinite(p) && std::fabs(p) <= kMaxAnchorPrice; };
    tagDrawLine& d = m_list[size_t(index)];
    const bool two = !IsOneClickTool(d.nType);
    const int64_t begin = m_pChart->ClampTimeToData(tBegin);
    d.begin.nTime = uint32_t(std::clamp<int64_t>(begin, 0, UINT32_MAX));
    d.begin.dOffset = 0;
    if (usable(dBeginPrice)) d.begin.fPrice = float(dBeginPrice);
    if (two) {
        const int64_t end = m_pChart->ClampTimeToData(tEnd);
        d.end.nTime = uint32_t(std::clamp<int64_t>(end, 0, UINT32_MAX));
        d.end.dOffset = 0;
        if (usable(dEndPrice)) d.end.fPrice = float(dEndPrice);
    }
    d.crStored = colour & 0x00FFFFFFu;
    d.crDisplay = DisplayColourOf(d.nType, d.crStored);
    // The selection follows the object to its new place.
    RecalcPositions();
    tagDrawKindState& kind = Kind();
    kind.selected.nType = d.nType;
    kind.selected.begin = {d.x1, d.y1};
    kind.selected.end = {d.x2, d.y2};
    SaveToXml();
    InvalidateObjects();
}
