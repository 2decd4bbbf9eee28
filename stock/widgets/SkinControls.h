// The owner-drawn button family of the skinned dialogs: CSkinButton (an image
// strip or a flat coloured box with an optional icon, hover, press, tooltip,
// and a click posted to the parent under a message number the parent
// chooses), the check boxes CSkinCheckBox and CMySkinCheckBox, the radio
// button CMySkinRadioButton, and the plain CSkinEdit and CSkinMenu.
#pragma once

#include "win/Dialog.h"
#include "win/Gdi.h"
#include "win/ImageList.h"
#include "win/Menu.h"

class CSkinButton : public CWnd
{
public:
    CSkinButton();
    ~CSkinButton() override;

    BOOL Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id, int notifyMsg);
    void SetText(LPCTSTR text);
    void EnableAndRefresh(BOOL enable);
    BOOL SetTooltipText(LPCTSTR text);
    CString GetTooltipText() const { return m_strTip; }

    int m_bVerticalText = 0;
    CBitmap m_bmpIcon; // owned
    CBitmap* m_pImage = nullptr; // the owner's strip of state frames
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    int m_bPressed = 0;
    int m_bFourState = 1;
    int m_nNotifyMsg = 0;
    int m_bHover = 0;
    CFont m_font;
    CFont* m_pTextFont = nullptr;
    COLORREF m_crBack = 0x525152;
    COLORREF m_crText = 0xD6D6D6;
    COLORREF m_crTextDisabled = 0xCECBCE;
    int m_bShowIcon = 1;
    int m_bLeftAlign = 0;

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    CFont* TextFont() { return m_pTextFont ? m_pTextFont : &m_font; }
    CString m_strTip;
    bool m_bTipCreated = false;
    DECLARE_MESSAGE_MAP()
};

// Gives a button its strip of state frames with the strip's own size (the
// button slices frames by it; without a size it draws its flat box). A null
// or empty bitmap leaves the flat box.
void SetSkinButtonStrip(CSkinButton& button, CBitmap* strip);

class CSkinCheckBox : public CSkinButton
{
public:
    int m_bChecked = 0;

protected:
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CMySkinCheckBox : public CSkinCheckBox
{
public:
    int m_bMarkLeft = 1;
    CImageList* m_pMarks = nullptr; // image 0 unchecked, 1 checked; the owner's
    COLORREF m_crBackground = 0x525152;
    COLORREF m_crTextColor = 0xD6D6D6;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CMySkinRadioButton : public CSkinButton
{
public:
    // Keeps the hover bit; repaints when the checked state changed.
    void SetCheck(BOOL bCheck);
    BOOL GetCheck() const { return (m_nState & 1) != 0; }

    CBitmap* m_pStateBitmaps[4] = {nullptr, nullptr, nullptr, nullptr}; // normal, checked, hover, hover+checked
    int m_nState = 0;
    COLORREF m_crHighlight = 0x1E46BE;

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// A plain edit control and a plain menu holding a font.
class CSkinEdit : public CEdit
{};

class CSkinMenu : public CMenu
{
public:
    CFont m_font;
};
