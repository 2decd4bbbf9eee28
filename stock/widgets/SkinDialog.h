// The base class (with behaviour, not an interface: the I is part of its name)
// of the dialogs that draw their own frame: a flat background, a blue caption
// strip with the window text, a close button at the top right; dragged by the
// caption. Beside it the shared skin resources and the drawing helpers.
#pragma once

#include "win/Dialog.h"
#include "win/Gdi.h"
#include "win/ImageList.h"

class IBaseSkinDialog : public CDialog
{
public:
    explicit IBaseSkinDialog(UINT nIDTemplate, CWnd* pParent = nullptr);
    ~IBaseSkinDialog() override;

    BOOL OnInitDialog() override;

    // Paints the frame: background B with a black outline, the caption, the
    // close button, and with bInner the black inner panel.
    void DrawSkinFrame(CDC* dc, COLORREF background, BOOL bInner);
    void DrawCaption(CDC* dc);
    // The close box at m_rcClose in its hover or pressed state.
    void DrawCloseBox(CDC* dc);

    // The frame of a spin edit and its two arrows (parts a and a + 1).
    static void DrawSpinEdit(IBaseSkinDialog* dlg, CWnd* edit, CDC* dc, int part);
    // Font kind 1 caption, 2 the second normal font, other the normal font.
    static void DrawSkinText(CWnd* wnd, const CString& text, const CRect& rect, COLORREF color, CDC* dc, int fontKind,
                             BOOL bLeft);

    int m_nHoverPart = -1;
    int m_bTracking = 0;
    CRect m_rcClose;
    int m_bPressed = 0;
    CFont m_font;

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnNcHitTest(WPARAM, LPARAM lParam);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// The shared skin resources of the trading dialogs.
struct SkinResources
{
    CImageList closeButtons; // 16 x 16: normal, hover, pressed
    CImageList upArrows; // 12 x 10: pressed or disabled, normal
    CImageList downArrows;
    CFont captionFont;
    CFont normalFont;
    CFont normalFont2;
    LOGFONT lfNormal{};
    LOGFONT lfNormal2{};
    CImageList extraLists[2]; // filled by other parts of the program
};
void LoadSkinResources();
void ReleaseSkinResources();
// Null until LoadSkinResources.
SkinResources* GetSkinResources();

// Steps the number in the edit up or down by step, written with N decimals.
void StepEditValue(CWnd* edit, BOOL bUp, int nDecimals, double step);
// A rectangle filled with the brush colour and outlined with a one-pixel pen.
void DrawFilledRect(CDC* dc, const CRect& rect, COLORREF brush, COLORREF pen);
// The hover state of an owner-drawn button on a mouse move: entering asks for
// the leave notice, repaints and shows the tip (when given); a move outside
// the client area ends the hover.
void TrackButtonHover(CWnd& button, int& hover, CPoint point, const CString* tip);
