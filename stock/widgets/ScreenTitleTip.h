// A small pop-up that shows a text in full over the place where its owner can
// show it only clipped. It gets out of the way as soon as the mouse leaves
// that place or the user clicks or types, and hands each such event on to
// the window underneath as if the tip were not there. Events go only to the
// program's own windows. The tip is a tool window that never takes the focus.
#pragma once

#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Window.h"

class CScreenTitleTip : public CWnd
{
public:
    CScreenTitleTip();
    ~CScreenTitleTip() override;

    // TRUE when the pop-up exists afterwards (it is created once).
    BOOL Create(CWnd* pParent);
    BOOL DestroyWindow() override;
    // Shows the text over the title rectangle (the parent's client
    // coordinates), at least as wide as the text, and takes the mouse
    // capture so that every move reaches the tip. nXOffset moves the text
    // right inside the tip.
    void Show(const CRect& rectTitle, const CString& text, int nXOffset = 0);
    // Releases the capture when the tip holds it and hides the window.
    void Hide();
    BOOL PreTranslateMessage(MSG* pMsg);

    BOOL IsCreated() const { return m_bCreated; }
    const CRect& GetTitleRect() const { return m_rectTitle; }

protected:
    // Places the tip at a screen rectangle with its own text, font (null: the
    // tip's own) and colours (0xFF000000: the tip's own); the hover
    // rectangle (tip client coordinates) keeps it open. Takes the capture.
    void ShowPlaced(const CRect& rectScreen, const CRect& rectHover, const CString& text, const LOGFONT* plf,
                    COLORREF crText, COLORREF crBack);
    CWnd* GetTipParent() const { return m_pParent; }
    void SetTipParent(CWnd* parent) { m_pParent = parent; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnPaint();

private:
    CWnd* m_pParent = nullptr;
    CRect m_rectTitle; // tip client coordinates
    CRect m_rectDisplay; // where the text goes
    DWORD m_dwLastLButtonDown = static_cast<DWORD>(-1);
    DWORD m_dwDblClickMsecs = 0;
    BOOL m_bCreated = FALSE;
    CFont m_font;
    CFont m_fontGiven; // the font of the last ShowPlaced, when one was given
    CFont* m_pFontUsed = &m_font;
    COLORREF m_crText;
    COLORREF m_crBack;
    BOOL m_bBorder = TRUE;
    CString m_strText;
};
