// Small owner-drawn buttons that draw themselves from fixed colours, skin
// bitmaps or PNG strips: CButtonEx and CSkinButtonEx (flat or skinned, with
// hover and pressed looks), CPngButton2 (a PNG strip of states) and CRadioEx
// (a radio button drawn from two-half bitmaps).
//
// A button tells its parent of a click by posting the message number chosen
// at creation, and only when the release happens over the button.
#pragma once

#include "win/Gdi.h"
#include "win/Window.h"

// The one id every CSkinButtonEx carries (what it posts names no control).
constexpr UINT IDC_SKIN_BUTTON_EX = 10002;

// The hover, press and click handling the buttons share.
class COwnerButtonBase : public CWnd
{
public:
    int m_bPressed = 0;
    int m_nNotifyMsg = 0;
    int m_bHover = 0;
    UINT m_nCtrlId = 0;

protected:
    LRESULT OnMouseMoveMsg(WPARAM, LPARAM);
    LRESULT OnMouseLeaveMsg(WPARAM, LPARAM);
    LRESULT OnLButtonDownMsg(WPARAM, LPARAM);
    LRESULT OnLButtonUpMsg(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    BOOL CreateButton(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id, int notify);
    // What a click posts to the parent.
    virtual WPARAM NotifyWParam() const { return m_nCtrlId; }
    // CPngButton2 also drops the pressed look when the mouse goes out.
    virtual bool ClearsPressOnLeave() const { return false; }
    DECLARE_MESSAGE_MAP()
};

class CButtonEx : public COwnerButtonBase
{
public:
    CButtonEx();
    ~CButtonEx() override;
    // Style child, visible, clip siblings and children; returns 1, or 0 when
    // the window cannot be created. It reports clicks as CSkinButtonEx does,
    // with its control id in wParam.
    BOOL Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id, int notifyMsg);

    CBitmap m_bmpArrow; // owned; loaded by the creator
    CBitmap* m_pSkin = nullptr; // the creator's; null: flat drawing
    int m_nSkinWidth = 0;
    int m_nSkinHeight = 0;
    int m_nLeftCap = 0;
    int m_nRightCap = 0;
    CFont m_font;
    CFont* m_pFont = nullptr; // takes precedence when set
    COLORREF m_crText = 0xD6D6D6;
    COLORREF m_crTextDisabled = 0xCECBCE;
    int m_bArrow = 1;
    int m_bIndent = 0;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CSkinButtonEx : public COwnerButtonBase
{
public:
    CSkinButtonEx();
    ~CSkinButtonEx() override;
    // Notify message 1127, control id IDC_SKIN_BUTTON_EX; the last two arguments are not used.
    BOOL Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT unused1 = 0, int unused2 = 0);

    COLORREF m_crBack = 0x1A1A1A; // behind a skin without caps
    CBitmap m_bmpArrow;
    CBitmap* m_pSkin = nullptr;
    int m_nSkinWidth = 0;
    int m_nStateHeight = 0;
    int m_nLeftCap = 0;
    int m_nRightCap = 0;
    CFont m_font;
    COLORREF m_crCapBack = 0x525152;
    COLORREF m_crText = 0xD6D6D6;
    COLORREF m_crTextDisabled = 0xCECBCE;
    int m_bArrow = 1;
    int m_bIndent = 0;

protected:
    WPARAM NotifyWParam() const override { return 0; }
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CPngButton2 : public COwnerButtonBase
{
public:
    CPngButton2();
    BOOL Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id);
    // Stores the strip and reads the image's size once.
    void SetPngImage(const CString& path, int stateCount, int vertical);

    CString m_strPng;
    int m_nStateCount = 1;
    int m_bVertical = 1;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    COLORREF m_crText = 0;
    COLORREF m_crTextDisabled = 0x808080;
    CFont* m_pFont = nullptr;
    // The slice the button shows in its current state.
    int CurrentSlice() const;

protected:
    bool ClearsPressOnLeave() const override { return true; }
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CRadioEx : public CWnd
{
public:
    BOOL Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id);
    void SetCheck(int checked);
    int GetCheck() const { return m_bChecked; }

    COLORREF m_crBack = 0;
    COLORREF m_crText = 0xFFFFFF;
    CBitmap* m_pMark = nullptr; // the owner's: upper half unchecked, lower half checked
    CBitmap* m_pBackground = nullptr; // the owner's, the same halves
    int m_bChecked = 0;
    CFont* m_pFont = nullptr; // the control's font
    UINT m_nCtrlId = 0;

protected:
    void OnPaint();
    // A click checks the button and tells the parent (WM_COMMAND with the id).
    LRESULT OnLButtonUpMsg(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()
};
