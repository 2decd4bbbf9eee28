// The widget host: a real child window that keeps a tree of windowless
// widgets, decides which one is under the mouse, holds the pressed button and
// has the keyboard focus, delivers messages to them in widget coordinates,
// positions the real controls they attach, and paints them in off-screen
// layers so that a change on a higher layer costs only a copy of the
// picture below.
//
// GUI thread only.
#pragma once

#include "widgets/ScreenTitleTip.h"
#include "widgets/VirtualWnd.h"
#include "win/Gdi.h"

#include <map>
#include <memory>
#include <vector>

struct MSG;
struct tagVirtualNode;
class QRegion;

// A real control attached to a widget.
struct tagWndControl
{
    tagVirtualNode* pNode = nullptr;
    CWnd* pWnd = nullptr; // not owned
    HWND hWnd = nullptr; // its handle: a control destroyed by its owner is passed over
    UINT nId = 0;
    CRect rect; // relative to the owning widget
    BOOL bVisible = FALSE;
    CString strText; // kept, not shown by the host
};

// The host's record of one widget.
struct tagVirtualNode
{
    CVirtualWnd* pWnd = nullptr; // not owned; null once the widget is gone
    tagVirtualNode* pParent = nullptr;
    CRect rect; // relative to the parent (the host for a top-level widget)
    BOOL bVisible = FALSE;
    std::vector<tagVirtualNode*> children;
    std::vector<tagWndControl*> controls;
    std::map<CWnd*, tagWndControl*> controlMap;
    std::map<UINT, UINT> localToHost; // the widget's timer id -> host timer id
    std::map<UINT, UINT> hostToLocal;
};

// An off-screen picture of the client area (32-bit, top-down rows).
struct tagPaintLayer
{
    int nId = 0;
    std::unique_ptr<CDC> pDC;
    std::unique_ptr<CBitmap> pBitmap;
    int nUseCount = 0;
    void* pBits = nullptr;
    std::unique_ptr<CRgn> pDirty; // null when nothing is dirty
    std::vector<CRect> dirtyRects; // added since the last paint
    // A layer between others that holds nothing of its own: its pixels are
    // not kept up to date, the picture below stands for it.
    bool bMirror = false;
    std::unique_ptr<CRgn> pOwn; // where it may differ from the picture below (null: nowhere)
    // The top layer: where nothing is drawn on it, so that the window shows
    // the picture below there and its own pixels are not kept (null: nowhere).
    std::unique_ptr<CRgn> pStale;
};

struct tagLayerBits
{
    void* pBits = nullptr; // blue, green, red, reserved; rows from the top
    int nWidth = 0;
    int nHeight = 0;
    int nReserved1 = 0;
    int nReserved2 = 0;
};

CPoint GetVirtualNodeOrigin(const tagVirtualNode* node);

class CVirtualScreen : public CWnd
{
public:
    CVirtualScreen();
    ~CVirtualScreen() override;

    // ---- widgets ----
    void AddWnd(CVirtualWnd* pWnd, CVirtualWnd* pParent, BOOL bVisible, const CRect& rect);
    void MoveWnd(CVirtualWnd* pWnd, const CRect& rect);
    void ShowWnd(CVirtualWnd* pWnd, BOOL bShow);
    // The widget's own shown flag (its parents aside).
    BOOL IsWndVisible(const CVirtualWnd* pWnd) const;
    CRect GetWndRect(CVirtualWnd* pWnd) const;
    CPoint WndToHost(CVirtualWnd* pWnd, CPoint pt) const;
    CPoint HostToWnd(CVirtualWnd* pWnd, CPoint pt) const;
    CRect GetNodeVisibleRect(const tagVirtualNode* node) const;
    // The widget and every ancestor visible.
    BOOL IsWndShown(CVirtualWnd* pWnd) const;
    // A null rectangle: the whole widget.
    void InvalidateWnd(int nLayer, CVirtualWnd* pWnd, const CRect* pRect = nullptr);
    // Several rectangles of the widget at once (a cursor's old and new
    // marks): the area is gathered first and joined to the dirty areas once.
    void InvalidateWndRects(int nLayer, CVirtualWnd* pWnd, const std::vector<CRect>& rects);
    void SetDefaultFocus(CVirtualWnd* pWnd);
    // The window that handles the keys the screen receives while it has the
    // focus (the view that hosts it); none: the focused widget gets them.
    void SetKeyOwner(CWnd* pOwner) { m_pKeyOwner = pOwner; }
    CWnd* GetKeyOwner() const { return m_pKeyOwner; }
    CVirtualWnd* GetFocusWnd() const;
    CVirtualWnd* GetCaptureWnd() const;
    CVirtualWnd* GetHoverWnd() const;
    // Starts a system timer with a new host id (never reused) that reaches
    // the widget as its own id; returns the system timer's result.
    UINT_PTR SetWndTimer(CVirtualWnd* pWnd, UINT nIdEvent, UINT nElapse);
    // Stops every host timer that delivers that own id to the widget.
    BOOL KillWndTimer(CVirtualWnd* pWnd, UINT nIdEvent);
    void RegisterWndMessage(CVirtualWnd* pWnd, UINT message);
    void AddWndControl(CVirtualWnd* pWnd, CWnd* pCtrl, UINT nId, BOOL bVisible, const CString& text, const CRect& rect);
    void MoveWndControl(CVirtualWnd* pWnd, CWnd* pCtrl, const CRect& rect);
    BOOL IsWndControlVisible(const tagWndControl* ctrl) const;
    void SetTipText(const CString& text);
    const CString& GetTipText() const { return m_strTip; }
    // The pop-up that shows a clipped title in full; the host is its parent.
    CScreenTitleTip& GetTitleTip() { return m_titleTip; }
    // Layer -1: the window's picture (marks stay until that area is
    // repainted); another id: that layer's context.
    CDC* GetWndDC(int nLayer, CVirtualWnd* pWnd);
    void ReleaseWndDC(int nLayer, CDC* pDC);

    // ---- layers ----
    void AddLayer(int nLayer);
    void InvalidateLayerRect(int nLayer, const CRect& rect);
    BOOL IsLayerRectDirty(int nLayer, const CRect& rect) const;
    BOOL IsWndInDirtyArea(int nLayer, CVirtualWnd* pWnd, const CRect* pRect = nullptr) const;
    tagLayerBits GetLayerBits(int nLayer) const;
    // The pieces of the area a layer's paint is redrawing now (host
    // coordinates, apart from each other); empty outside that layer's paint.
    std::vector<CRect> GetLayerPaintRects(int nLayer) const;

    // The widget hit at a host point (null for none).
    CVirtualWnd* HitTestWnd(CPoint pt) const;
    // Routes a command of an attached control to its widget.
    BOOL OnCmdMsg(UINT nId, WPARAM wParam, LPARAM lParam);
    BOOL PreTranslateMessage(MSG* pMsg);

    // Brings the layers up to date (what a paint does before it shows them).
    void PaintLayers();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    LRESULT OnCreateMsg(WPARAM, LPARAM);
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnCaptureChanged(WPARAM, LPARAM);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    LRESULT OnKeyDown(WPARAM, LPARAM);
    LRESULT OnKeyUp(WPARAM, LPARAM);
    void OnTimer(UINT_PTR nIdEvent);
    // WM_HSCROLL and WM_VSCROLL of an attached scroll-bar control.
    void OnScrollMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    friend class CVirtualWnd;
    tagVirtualNode* FindNode(const CVirtualWnd* pWnd) const;
    bool IsNodeShown(const tagVirtualNode* node) const;
    tagVirtualNode* HitTest(const std::vector<tagVirtualNode*>& list, CPoint pt) const;
    void UpdateCursor(CPoint pt);
    // The leave and capture-change steps: the held button is released at
    // (-1, -1) to the widget that took it and the hovered widget is left.
    void ReleaseHeldButton();
    // Releases a held button at (-1, -1) to the widget that took its press.
    void DropHeldButton();
    // After a widget's press handler: that press's release went to a window
    // the handler opened (a menu, a modal dialog), so the host forgets the
    // press as a capture change would (unless another press came meanwhile).
    void ForgetTakenPress(UINT nPress);
    void MoveControls(tagVirtualNode* node);
    void ShowControls(tagVirtualNode* node);
    void PlaceControl(tagWndControl* ctrl);
    void PaintLayerWidgets(tagPaintLayer* layer, const std::vector<tagVirtualNode*>& list);
    void PaintDirectWidgets(CDC* pDC, const std::vector<tagVirtualNode*>& list);
    // Where the widgets may draw on the top layer within an area (host coordinates).
    QRegion TopLayerInk(int nLayer, const std::vector<tagVirtualNode*>& list, const QRegion& area);
    // Takes the top layer's area from below before the top's area shrinks to its ink.
    void PrepareTopLayer(tagPaintLayer* layer);
    // Marks an area (the union of rects, host coordinates, each within the
    // client area) dirty on the layer and every layer above it.
    void InvalidateLayerArea(int nLayer, const std::vector<CRect>& rects, const QRegion& area);
    void ResizeLayers(int cx, int cy);
    tagPaintLayer* FindLayer(int nLayer) const;
    // The window's picture: the top layer, or the host's own without layers.
    CDC* ScreenDC();
    CBitmap* ScreenBitmap() const;
    // The nearest layer below whose pixels are kept (null for the bottom).
    tagPaintLayer* KeptBelow(const tagPaintLayer* layer) const;
    // Fills a mirroring layer from below and keeps it up to date from now
    // on; bAllOwn: its whole picture may be its own from now on.
    void KeepLayer(tagPaintLayer* layer, bool bAllOwn) const;
    void ForgetWnd(CVirtualWnd* pWnd);
    CRect ClientRect() const;

    std::vector<std::unique_ptr<tagVirtualNode>> m_nodes;
    std::map<const CVirtualWnd*, tagVirtualNode*> m_wndMap;
    std::vector<tagVirtualNode*> m_topLevel;
    tagVirtualNode* m_pCaptured = nullptr;
    tagVirtualNode* m_pLastCaptured = nullptr;
    tagVirtualNode* m_pFocused = nullptr;
    std::map<UINT, tagWndControl*> m_ctrlIdMap;
    std::vector<std::unique_ptr<tagWndControl>> m_controls;
    std::map<UINT, tagVirtualNode*> m_timerMap;
    UINT m_nNextTimerId = 1;
    std::map<UINT, tagVirtualNode*> m_msgMap;
    UINT m_nMsgMark = 1024;
    BOOL m_bTracking = FALSE;
    BOOL m_bInside = FALSE;
    tagVirtualNode* m_pHovered = nullptr;
    BOOL m_bLDown = FALSE;
    BOOL m_bRDown = FALSE;
    UINT m_nPress = 0; // counts the presses taken, so a handler knows its own
    CPoint m_ptLast{-1, -1};
    std::vector<std::unique_ptr<tagPaintLayer>> m_layers; // ascending ids
    int m_nFirstDirtyLayer = -1;
    tagPaintLayer* m_pPaintingLayer = nullptr; // whose widgets are drawing now
    CString m_strTip;
    CWnd* m_pKeyOwner = nullptr; // not owned
    CScreenTitleTip m_titleTip;
    // What the window shows when there are no layers (with layers the top
    // layer holds it, with the widgets' window drawing and the marks drawn on
    // the window). Kept so that marks drawn outside the paint (also by
    // exclusive-or) stay until their area is repainted.
    CDC m_screenDC;
    std::unique_ptr<CBitmap> m_pScreenBitmap;
    std::unique_ptr<CRgn> m_pRecompose; // area of the window picture to rebuild at the next paint
    int m_nScreenUse = 0; // outstanding GetWndDC(-1) requests
    CRect m_rcScreenMark; // area that the first of them may draw on
    CSize m_size;
};
