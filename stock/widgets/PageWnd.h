// The strip of page tabs under the quote board: one tab per page, 59 px or as
// wide as its name needs, the active one highlighted. A click on a tab, or a choice by name, posts 1224
// with the page index to the parent. When the tabs do not fit, two arrow
// buttons at the ends jump to the first or the last tabs. Each page carries a
// 24-bit key chosen by the owner, and the bar keeps attributes per key.
#pragma once

#include "widgets/OwnerButtons.h"
#include "win/Gdi.h"
#include "win/Window.h"

#include <list>
#include <map>
#include <vector>

constexpr UINT WM_PAGEWND_ACTIVATED = 1224; // wParam the page index
constexpr UINT WM_PAGEWND_LEFTARROW = 1044;
constexpr UINT WM_PAGEWND_RIGHTARROW = 1045;
constexpr DWORD PAGE_KEY_FAVOURITES = 255;
constexpr int PAGE_TAB_WIDTH = 59;

struct tagPageInfo
{
    CString strName;
    int32_t nReserved = -1;
    int32_t nKey = -1;
};

struct tagPageAttr
{
    int32_t nKey = 0;
    int32_t nKind = 0; // 26 for the favourites page
    int32_t nVisible = 1;
};

class CPageWnd : public CWnd
{
public:
    CPageWnd();
    ~CPageWnd() override;

    BOOL Create(LPCTSTR name, DWORD style, const RECT& rect, CWnd* pParent);
    // nPos -1: under the current number of pages.
    void InsertPage(int nPos, const CString& name, DWORD key);
    void RemoveAllPages();
    bool HasPage(const CString& name) const;
    tagPageInfo GetActivePageInfo() const;
    // An index that names no page is refused (the bar keeps its choice).
    void SetActivePage(int nIndex);
    // A page whose key matches in bytes 0 and 2 becomes active; without one
    // a page is added.
    void ActivatePage(const CString& name, DWORD key);
    void SelectPageByName(const CString& name);
    void SetPageAttributes(DWORD key, const tagPageAttr& attr);
    void GetPageAttributes(tagPageAttr& attr, DWORD key) const;
    void LoadSkinBitmaps();

    int GetActivePage() const { return m_nActivePage; }
    int GetPageCount() const { return static_cast<int>(m_names.size()); }
    // The name of the page at a place (empty past the last).
    CString GetPageName(int nIndex) const
    {
        return nIndex >= 0 && nIndex < GetPageCount() ? m_names[static_cast<size_t>(nIndex)] : CString();
    }
    int GetFirstVisible() const { return m_nFirstVisible; }
    BOOL HasArrows() const { return m_bArrows; }
    // The tab under a client point, or -1.
    int HitTab(CPoint pt) const;

    CButtonEx m_btnLeft;
    CButtonEx m_btnRight;

protected:
    LRESULT OnCreateMsg(WPARAM, LPARAM);
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnLeftArrow(WPARAM, LPARAM);
    LRESULT OnRightArrow(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    struct tagPageEntry
    {
        CString strName;
        int32_t nReserved = 0;
        DWORD nKey = 0;
    };
    void Relayout();
    bool ArrowsExist() const { return m_btnLeft.GetSafeHwnd() && m_btnRight.GetSafeHwnd(); }
    void ShowArrows(bool show);
    int TabsLeft() const { return 1 + (m_bArrows ? 15 : 0); }
    int ClientWidth() const;
    // A tab is as wide as its name needs, never narrower than the standard tab.
    int TabWidth(int i) const;
    int TabsWidthFrom(int first) const;

    CFont m_fontNormal;
    CFont m_fontBold;
    int m_nActivePage = 0;
    std::map<DWORD, tagPageAttr> m_attrs;
    CBitmap m_bmpLeft;
    CBitmap m_bmpRight;
    std::vector<CString> m_names;
    // The measured width of each page (text + 30 px), one per page: the bar
    // takes any number of pages.
    std::vector<int> m_widths;
    int m_nFirstVisible = 0;
    int m_nVisibleCount = 0;
    std::map<int, tagPageEntry> m_pages;
    std::list<CString> m_nameList;
    BOOL m_bArrows = FALSE;
};
