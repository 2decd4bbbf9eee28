// Full-screen mode of the main frame (command 33226): the frame goes
// top-most, hides its title bar and toolbar and covers the screen; a small
// floating toolbar hangs at the top edge, sliding down when the mouse reaches
// its 5-pixel strip and up when it leaves. The hint dialog tells the user
// which key leaves the mode, until he unchecks "always show".
#pragma once

#include "core/ImageHelpers.h"
#include "win/Dialog.h"
#include "win/Gdi.h"
#include "win/GdiplusImage.h"

#include <memory>
#include <vector>

class CMainFrame;

constexpr UINT IDD_FULLSCREEN_TISHI = 218;
constexpr UINT IDC_TISHI_PICTURE = 1062, IDC_TISHI_KEY = 1063, IDC_TISHI_ALWAYS = 1086;
constexpr UINT IDC_TISHI_TEXT1 = 2052, IDC_TISHI_TEXT2 = 2053, IDC_TISHI_LABEL = 2054;
constexpr UINT TIMER_FLOATING_SLIDE = 100;
constexpr int FLOATING_TOOLBAR_WIDTH = 700, FLOATING_TOOLBAR_HEIGHT = 50, FLOATING_TOOLBAR_STRIP = 5;
constexpr UINT ID_FULLSCREEN_TOGGLE = 33226;

class CFullScreenTishi : public CDialog
{
public:
    explicit CFullScreenTishi(CWnd* pParent = nullptr);
    ~CFullScreenTishi() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Stores the always-prompt flag as the "fullscreen" blob, then IDOK.
    void OnOK() override;

    int32_t m_bAlwaysPrompt = 1;
    CString m_strKey = u"F11";

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaint();
    // The sentence "press <key> to return" runs on one line, each piece as
    // wide as its text, however long the language's words.
    void FitSentence();

    std::unique_ptr<CWnd> m_pCheck; // the check box 1086
};

// The stored hint flag: 1 when the blob is missing or unreadable.
int LoadFullScreenPromptFlag();

class CFloatingToolbar : public CWnd
{
public:
    CFloatingToolbar();
    ~CFloatingToolbar() override;

    // The pop-up over the given window (the main view); false when no window
    // could be made.
    BOOL CreateToolbar(CWnd* pParent);
    void PlaceOverFrame(const CRect& rcFrame);
    void StartSlide(bool bDown);
    // Texts, tips and buttons for the current language and environment.
    void LoadItems();
    // The first item under the point (client coordinates), -1 for none.
    int HitItem(CPoint pt) const;

    struct tagButton
    {
        UINT nCommand;
        UINT nBitmap;
        CString strTip;
    };
    std::vector<CString> m_texts;
    std::vector<tagButton> m_buttons;
    std::vector<CRect> m_rcItems; // the text items, then the image buttons
    int m_nHotItem = -1;
    int m_bTracking = 0;
    int m_nSpeed = 0;
    int m_bFirstBuild = 1;
    CWnd* m_pOwnerView = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Layout();
    void OnPaint();
    void OnSlideTimer();
    void OnItemClick(int item);
    void UpdateTip();

    CFont m_font;
    std::unique_ptr<Image> m_pLogo;
    std::vector<std::unique_ptr<CBitmap>> m_images;
};

// The frame's full-screen switch (command 33226).
void SwitchFullScreen(CMainFrame& frame);
// Moves the frame over the whole screen (full) or the work area.
void FitFrameToScreen(CMainFrame& frame, bool bFull);
// The floating toolbar (null before the first full-screen entry).
CFloatingToolbar* GetFloatingToolbar();
// Shows the floating toolbar again and slides it up (after mini mode).
void ShowFloatingToolbarAgain(CMainFrame& frame);
// Destroys the floating toolbar (the frame's end).
void DestroyFloatingToolbar();

// Tests: runs the hint dialog instead of its modal loop.
using FullScreenHintRunner = INT_PTR (*)(CFullScreenTishi& dlg);
void SetFullScreenHintRunner(FullScreenHintRunner runner);
