// The PNG-faced buttons of most dialogs (CPngButtonEx, with hover, press,
// toggle, frame, drop arrow, colour block and tooltip; CPngCheckBox) and
// the picture windows CSkinImage (a picture that may open a web link) and
// CGifImage (an animated GIF, frame by frame on the window's timer).
#pragma once

#include "widgets/GifDecoder.h"
#include "win/Gdi.h"
#include "win/ImageObj.h"
#include "win/Window.h"

#include <memory>
#include <vector>

class QImage;

class CPngButtonEx : public CWnd
{
public:
    CPngButtonEx();
    ~CPngButtonEx() override;

    BOOL Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id, int notifyMsg);
    void EnableAndRefresh(BOOL enable);
    BOOL SetTooltipText(LPCTSTR text, int delayMs);
    CString GetTooltipText() const { return m_strTip; }
    // The face state the button shows now (0 normal, 1 pressed/toggled,
    // 2 hover, 3 disabled).
    int FaceState() const;
    // A dialog's button in the skin's dialog colours: the three faces of the
    // picture png, the dialog's font; disabled, faded into the dialog's ground.
    void UseDialogLook(UINT png, CFont* font);

    CImageObj m_image;
    int m_bDropArrow = 0;
    int m_bFramed = 0;
    COLORREF m_crArrowFill = 0xCDCDCD;
    COLORREF m_crArrowFrame = 0x9B9B9B;
    CBrush m_brFrame;
    int m_bToggleMode = 0;
    int m_bToggled = 0;
    COLORREF m_crTextBack = 0;
    int m_bPressed = 0;
    int m_nNotifyMsg = 0;
    int m_bHover = 0;
    CFont* m_pTextFont = nullptr;
    COLORREF m_crBack = 0x171710;
    COLORREF m_crPressedBack = 0x12120A;
    COLORREF m_crText = 0xD6D6D6;
    COLORREF m_crTextDisabled = 0xCECBCE;
    int m_bLeftAlign = 0;
    int m_bColorBlock = 0;
    COLORREF m_crBlock = 0xFF00FF;
    CFont m_font;

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    void DrawDropArrow(CDC* dc, const CRect& rc);
    void DrawButtonText(CDC* dc, const CRect& rc, UINT extraFormat);
    CFont* TextFont() { return m_pTextFont ? m_pTextFont : &m_font; }
    CString m_strTip;
    bool m_bTip = false;
    DECLARE_MESSAGE_MAP()
};

class CPngCheckBox : public CPngButtonEx
{
public:
    int m_bChecked = 0;
    int m_nTextOffset = -1;

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// A picture in a small child window; with a link it shows the hand cursor
// and a click opens the link in the desktop's browser (http and https only).
class CSkinImage : public CWnd
{
public:
    CSkinImage();
    ~CSkinImage() override;

    virtual BOOL LoadImageFile(LPCTSTR path);
    BOOL Create(CWnd* parent, int x, int y, int width, int height);
    virtual void Release();

    CString m_strLink;
    // The picture shown now (null before loading).
    const QImage* GetPicture() const { return m_pPicture.get(); }

protected:
    void OnPaint();
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnSetCursor(WPARAM, LPARAM);
    void OnDestroy();
    // The GIF's hook; the plain image consumes nothing.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::unique_ptr<QImage> m_pPicture;
    DECLARE_MESSAGE_MAP()
};

// Opens an http or https address in the desktop's browser; anything else is
// refused (false).
bool OpenWebLink(const CString& url);

// An animated GIF in an image window, stepped on window timer 1.
class CGifImage : public CSkinImage
{
public:
    BOOL LoadImageFile(LPCTSTR path) override;
    BOOL Create(CWnd* parent, int x, int y, int width, int height);
    void Release() override;

    int m_nFrame = 0;
    int m_nFrameCount = 0;
    std::vector<int> m_delays; // hundredths of a second per frame

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::vector<QImage> m_frames;
};
