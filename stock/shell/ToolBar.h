// The main frame's row of command buttons. Its buttons, their texts in both
// scripts and their pictures for both skins come from the environment's
// server ini; buttons that do not fit are hidden from the right and offered
// in a drop-down behind a last overflow button. It also keeps the current
// chart-period button and steps a chart to its next period.
#pragma once

#include "win/Gdi.h"
#include "win/Window.h"

#include <map>
#include <memory>
#include <vector>

class CPngMenu;

constexpr UINT AFX_IDW_TOOLBAR = 59392;
constexpr UINT ID_TOOLBAR_OVERFLOW = 33430;
constexpr UINT ID_NEXT_PERIOD = 33479;
constexpr int kToolBarHeight = 30;

class CZQToolBar : public CWnd
{
public:
    CZQToolBar();
    ~CZQToolBar() override;

    static CZQToolBar* GetInstance();

    BOOL CreateBar(CWnd* parent);
    void LoadButtons();
    static void ReloadButtons();
    void ApplySkin(int skin);
    void LoadButtonImages(int set);
    static void RefreshButtonTexts();
    void HideOverflowButtons();
    void ShowFittingButtons();
    // The drop-down of the hidden buttons; the chosen command goes to the
    // owner. Returns the command chosen (0 none).
    static UINT ShowOverflowMenu(CWnd* pOwner);
    // The drop-down's items: the hidden buttons by ascending command, each
    // with its text and picture.
    void FillOverflowMenu(CPngMenu& menu);
    static void SelectPeriodButton(UINT nCommand);
    static void RestoreSelectedPeriod();
    int GetButtonTextWidth(UINT nCommand);
    void OnNextPeriod();

    // Toolbar index of the command, -1 when it has no button.
    int CommandToIndex(UINT nCommand) const;
    bool IsButtonHidden(int index) const { return index >= 0 && index < Count() && m_hidden[index]; }
    int Count() const { return static_cast<int>(m_ids.size()); }
    int GetBarHeight() const { return kToolBarHeight; }
    // The button under a client point (-1 none).
    int HitTest(CPoint point) const;
    // Lays the visible buttons out from the left edge.
    void LayoutButtons();
    // Commands of the drop-down, in its order.
    std::vector<UINT> OverflowCommands() const;

    std::vector<UINT> m_ids;
    std::vector<CString> m_names, m_namesTrad, m_namesEn;
    std::vector<CRect> m_rects;
    std::vector<CString> m_picWhite, m_picBlack;
    std::vector<std::unique_ptr<CBitmap>> m_bitmaps;
    std::vector<bool> m_hidden;
    int m_nCurPeriod = 15;
    int m_nSavedPeriod = 15;
    int m_nHot = -1;
    bool m_bPressed = false;
    bool m_bTracking = false;
    int m_nAvailable = 0;
    struct OverflowEntry
    {
        CRect rect;
        CString text;
    };
    std::map<UINT, OverflowEntry> m_overflow; // by command id
    bool m_bOverflow = false;
    CRect m_rcOverflow;

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnChange(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CString TextOf(int index) const;
    int AvailableWidth() const;
    CFont m_font;
    int m_nSkin = 0;
    int m_nPressedAt = -1;
};

// The chart period that follows a K-line period code: the period command to
// send and the button index it makes current; false for codes without a
// next period.
bool NextPeriodOf(int periodCode, UINT& command, int& index);
