// The business-view base: a child window of the main view that is at the
// same time a leaf of its pane tree. Alone it is an empty pane; the quote
// board, the chart page, the trade-detail view and the tools strip derive
// from it. It draws its frame and two title buttons, asks the main view for
// layout changes with message 0x464 and keeps its layout record.
#pragma once

#include "shell/LayoutRecord.h"
#include "shell/TreeNode.h"
#include "widgets/PngButtons.h"
#include "widgets/SkinControls.h"
#include "win/Gdi.h"
#include "win/Window.h"

#include <memory>
#include <vector>

// Layout requests to the main view (wParam of 0x464, lParam the view).
constexpr UINT WM_PANE_REQUEST = 0x464;
constexpr UINT WM_PANE_CLOSE_BUTTON = 0x465;
enum EPaneRequest : int
{
    PANE_CLOSE = 0,
    PANE_MAXIMISE = 1,
    PANE_RESTORE = 2,
    PANE_SPLIT_HORZ = 3,
    PANE_SPLIT_VERT = 4,
    PANE_SHOW_BOARD_HERE = 5,
    PANE_CHART_KLINE = 6,
    PANE_CHART_FENSHI = 7,
    PANE_CHART_TICK = 8,
    PANE_KIND3 = 9,
    PANE_KIND4 = 10,
    PANE_GO_BACK = 11,
    PANE_SWITCH_TO_BOARD = 12,
};

// Control ids and commands of the view's title strip and context menu.
constexpr UINT IDC_PANE_MAX_BUTTON = 5100;
constexpr UINT IDC_PANE_CLOSE_BUTTON = 20001;
constexpr UINT ID_PANE_CLOSE = 33385;
constexpr UINT ID_PANE_SPLIT_HORZ = 33393;
constexpr UINT ID_PANE_SPLIT_VERT = 33394;
constexpr UINT ID_PANE_BOARD_HERE = 33229;
constexpr UINT ID_PANE_CHART_KLINE = 33233;
constexpr UINT ID_PANE_CHART_FENSHI = 33232;
constexpr UINT ID_PANE_CHART_TICK = 33231;
constexpr UINT ID_PANE_TO_BOARD = 33228;
constexpr UINT ID_VIEW_TO_MAINVIEW = 33236;
constexpr UINT ID_VIEW_NOTHING = 33237;
constexpr UINT ID_VIEW_PARENT_FIRST = 33418;
constexpr UINT ID_VIEW_PARENT_LAST = 33421;
constexpr UINT WM_BOARD_SHOW_GRID = 0x590;

// Change code of WM_USER+1 that repaints a view with erasing.
constexpr WPARAM CHANGE_REPAINT_ERASE = 16;

// Window id and style of every business view.
constexpr UINT IDC_BUSINESS_VIEW = 100;
constexpr DWORD BUSINESS_VIEW_STYLE = 0x56010000;

// The base class of every business view, and an empty pane by itself: its
// title strip, buttons, layout record, history and messages to the main view
// are behaviour of its own, so it is a class to derive from, not an interface.
class CBusinessWnd : public CWnd, public CTreeNode
{
public:
    CBusinessWnd();
    ~CBusinessWnd() override;

    // Creates the visible child window; FALSE when that fails.
    BOOL CreateView(CWnd* pParent, const RECT& rc, UINT nId);

    // ---- the tree node ----
    int IsLeaf() override { return 1; }
    void Arrange() override;
    int Show(int nCmdShow) override;
    int GetSerializedSize() override;
    int Serialize(uint8_t* pOut, int* pId) override;
    int Activate() override;
    CTreeNode* HitTest(int x, int y) override;
    CTreeNode* Find(CTreeNode* pNode) override { return pNode == this ? this : nullptr; }

    // ---- the view ----
    // 0 plain pane, 1 quote board, 2 chart page, 12 trade detail, 13 tools strip.
    virtual int GetViewType() { return VIEW_KIND_PANE; }
    // A new record of this view's state.
    virtual LayoutRecord SaveLayout();
    // Takes maximised and linkage from the base part; a null record is ignored.
    // The caller guarantees nTotalSize readable bytes (records are checked
    // when they come from outside).
    virtual void RestoreLayout(const tagBusinessWndLayout* pRecord);
    // 1 at most once per 5,000 ms (and not within 5,000 ms of construction).
    virtual int CanRefresh();
    virtual void UpdateTitleButtons();

    // The process-wide active view; returns the previous one.
    static CBusinessWnd* SetActive(CBusinessWnd* pView);
    static CBusinessWnd* GetActive();

    // The shared close-button picture, loaded by the main view.
    static void LoadSharedResources();
    static void ReleaseSharedResources();

    // The pane's history: the views this pane showed before, newest last.
    std::vector<LayoutRecord>& History();
    bool HasHistory() const { return m_pHistory && !m_pHistory->empty(); }
    std::unique_ptr<std::vector<LayoutRecord>> m_pHistory;

    CFont m_fontTitle;
    int32_t m_bDrawBorder = 1;
    int32_t m_bActiveFrame = 0;
    CRect m_rcTitleBtn[2]; // 0 maximise/restore, 1 close
    int32_t m_nHotBtn = -1;
    uint8_t m_bPressed = 0;
    int32_t m_bCloseBtn = 1;
    DWORD m_dwLastRefresh = 0;
    CPngButtonEx m_btnMax;
    CSkinButton m_btnClose;
    // The skin's close strip with its key filled by the pane's ground.
    CBitmap m_bmpCloseOnGround;
    int32_t m_bMaximised = 0;
    int32_t m_bLinkage = 0;
    // The quote board's drop marker while cells are dragged.
    CRect m_rcDropMark[2];
    int32_t m_nDropEnd = 0;
    int32_t m_bDropShow = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Posts a layout request about this view to the parent (the main view).
    void PostPaneRequest(int nCode);
    LRESULT OnCreate(WPARAM, LPARAM);
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnDestroy();
    void OnMouseMove(UINT nFlags, CPoint point);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnFocusChange(WPARAM, LPARAM);
    LRESULT OnMaxButton(WPARAM, LPARAM);
    LRESULT OnCloseButton(WPARAM, LPARAM);
    LRESULT OnChange(WPARAM wParam, LPARAM);
    // Commands 33228 to 33421 that the base routes.
    void OnPaneCommand(UINT id);
    // The pre-translation of Escape, the title buttons and mouse leave.
    void PreTranslate(UINT message, WPARAM wParam, LPARAM lParam);

    int32_t m_bTracking = 0;
    DECLARE_MESSAGE_MAP()
};
