// The drawing manager of one chart pane: it turns presses, moves and
// releases into new drawn objects, moves whole objects, drags their end
// points, erases them, keeps the pane's object list and its drawing file,
// and hands the painter the visible objects in screen form. The same
// manager serves every chart kind through the chart's IDrawChart.
#pragma once

#include "drawtools/DrawChart.h"
#include "drawtools/DrawPainter.h"
#include "drawtools/DrawTypes.h"
#include "kline/KLineTypes.h"

#include <cstdint>
#include <functional>
#include <vector>

class CDC;
class CPngMenu;

// Commands of an object's context menu (the active chart page runs them).
constexpr UINT ID_DRAW_DELETE = 727;
constexpr UINT ID_DRAW_PROPERTIES = 728;
constexpr UINT ID_DRAW_DELETE_ALL = 729;

// Shows an object's context menu at a screen point and returns the chosen
// command (0 none); tests install their own to answer for the user.
using DrawMenuTracker = std::function<UINT(CPngMenu& menu, POINT ptScreen)>;
void SetDrawMenuTracker(DrawMenuTracker tracker);
// The items of an object's context menu in the current language.
void BuildDrawObjectMenu(CPngMenu& menu);

// Messages a manager posts to its chart page.
constexpr UINT WM_DRAW_MESSAGE_TEXT = 0x5F4; // wParam: a new char16_t[] text the page frees
constexpr UINT WM_DRAW_EDIT_TEXT = 0x5F5;    // wParam: the pane
constexpr UINT WM_DRAW_TOOL_DONE = 0x659;    // wParam: the finished tool's command

// What every manager of one chart kind shares (the kinds' three records
// live as long as the process: every chart page of the kind uses them).
struct tagDrawKindState
{
    tagDrawShape selected;
    int nSelectedPane = -1;
    CString strLastTip;
};
tagDrawKindState& GetDrawKindState(int nChartKind);

// How far (in pixels, across plus down) a release must lie from its press to
// end a drag rather than complete a click.
constexpr int kDragDistance = 4;

class CDrawLineMgr
{
public:
    CDrawLineMgr(IDrawChart* pChart, int nPane);

    // ---- from the chart ----
    void OnDraw(CDC* pDC);
    void OnDrawOverlay(CDC* pDC);
    bool OnLButtonDown(int x, int y);
    bool OnLButtonUp(int x, int y);
    bool OnMouseMove(int x, int y);
    bool OnSetCursor();
    void RecalcPositions();
    void LoadFromXml();
    void SaveToXml();
    void OnSkinChanged();
    // ---- from the chart page ----
    void OnTextInput();
    // Deletes the chart kind's selected object when it is one of this pane's
    // visible objects.
    bool DeleteSelected();
    // The Delete key: deletes the selected object only while the mouse is
    // over it (hovering, moving it or on one of its end points), and tells
    // the palette that its erase tool is done.
    bool OnKeyDelete();
    void DeleteAll();
    // The object's context menu when the mouse is over an object or on one
    // of its end points: its command goes to the active business view.
    bool OnRButtonUp(int x, int y);
    // A copy of the visible object shown as the chart kind's selected shape.
    bool FindSelected(tagDrawLine& out) const;
    // The properties dialog for the selected object; true when confirmed.
    bool ShowProperties();
    // Writes the dialog's values into the selected object: the times moved
    // onto the data, both colours, offsets 0.
    void ApplyProperties(int64_t tBegin, COLORREF colour, int64_t tEnd, double dBeginPrice, double dEndPrice);
    // The text dialog's answer (tests call it in place of the dialog).
    void FinishText(bool bConfirmed, const CString& text, COLORREF colour, const LOGFONTW& font);

    // ---- the list ----
    const std::vector<tagDrawLine>& GetList() const { return m_list; }
    // A read-back object (layout blob): display colour from the stored one.
    void AppendObject(tagDrawLine object);
    void ClearObjects();
    // The objects as a layout blob's records (with the stored colour), and
    // one read back from such a record.
    std::vector<IKLineDrawingManager::tagObject> GetRecords() const;
    void AppendRecord(const IKLineDrawingManager::tagObject& record);
    // The display colour of an object of a type with that stored colour.
    COLORREF DisplayColourOf(int nType, COLORREF stored) const;

    CDrawLinePainter& Painter() { return m_painter; }
    const CDrawLinePainter& Painter() const { return m_painter; }
    bool IsHovering() const { return m_bHovering; }
    bool IsBusy() const { return m_bDrawing || m_bMoving || m_bOnAnchor; }

    COLORREF m_crDraw = kDefaultDrawColour;
    // The text tool's last font and colour.
    LOGFONTW m_textFont{};
    COLORREF m_crText = RGB(255, 0, 0);
    CString m_strText;

private:
    tagDrawKindState& Kind() const;
    int Tool() const;
    void NotifyToolDone(int nTool);
    void FinishDrawing();
    // Drops a picked-up object moved to (x, y); false when it would leave the
    // plot (it stays where it was).
    bool DropMoved(int x, int y);
    // Drops a dragged end point; false when the drag is cancelled.
    bool DropAnchor();
    void ClampMovedPoints(POINT& begin, POINT& end, bool bKeepShape) const;
    // The anchors of an object's committed points (a regression object's
    // points first put onto its fitted line).
    void SetAnchorsFromPoints(tagDrawLine& d) const;
    // The index in the list of the visible object shown as that shape, -1.
    int FindVisible(const tagDrawShape& shape) const;
    void UpdateHoverTip(bool bShow, int x, int y);
    void InvalidateObjects();
    // Repaints the window where the feedback was and where it is now.
    void InvalidateFeedback();
    CRect FeedbackBounds() const;
    void DrawFeedback(CDC* pDC);

    IDrawChart* m_pChart;
    int m_nPane;
    CDrawLinePainter m_painter;
    std::vector<tagDrawLine> m_list;
    // Indices of the list's objects in the painter's shape list, in order.
    std::vector<int> m_visible;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    POINT m_dragBegin{0, 0};
    POINT m_dragEnd{0, 0};
    bool m_bDrawing = false, m_bHovering = false, m_bMoving = false, m_bMarked = false, m_bOnAnchor = false;
    bool m_bPreview = false;
    tagDrawShape m_hovered;
    int m_nWhich = 0;
    unsigned m_nCreatePresses = 0, m_nMovePresses = 0, m_nDragReleases = 0;
    CRect m_rcLastFeedback;
    COLORREF m_crBackground = 0;
};
