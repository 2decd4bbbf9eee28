// The chart page's title bar: a 24-pixel strip with five drop-down buttons
// (product, period, bar style, indicators, price lines), the list, link and
// two collapse buttons, and per chart mode a set of small tool buttons
// (scroll, zoom, cross-hair, right blank bars, drawing tools). Tools that do
// not fit are hidden and offered in an overflow menu behind the list button.
// The period selector lives in TitlePeriod.cpp, the product selector and its
// blocks in TitleProducts.cpp.
#pragma once

#include "widgets/PngButtons.h"
#include "widgets/StockWidgets.h"
#include "widgets/VirtualWnd.h"
#include "win/CString.h"
#include "win/Gdi.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CKLineWnd;
class CKLineView;
class CPngMenu;
class IIntradayChart;

// Ids of the bar's real buttons and the messages they post to the host.
enum ETitleButtonId : UINT
{
    TITLE_BTN_LIST = 5100,
    TITLE_BTN_INDICATOR = 5101,
    TITLE_BTN_LINK = 5102,
    TITLE_BTN_PRODUCT = 5103,
    TITLE_BTN_BARSTYLE = 5104,
    TITLE_BTN_PERIOD = 5105,
    TITLE_BTN_PRICELINE = 5106,
    TITLE_BTN_COLLAPSE_LEFT = 5200,
    TITLE_BTN_COLLAPSE_RIGHT = 5201,
};
constexpr UINT WM_TITLE_DRAWTOOLS = 0x778;
constexpr UINT WM_TITLE_REFRESH = 0x779;
constexpr UINT WM_TITLE_LIST = 0x78E;
constexpr UINT WM_TITLE_LINK = 0x78F;
constexpr UINT WM_TITLE_INDICATOR = 0x790;
constexpr UINT WM_TITLE_PRODUCT = 0x791;
constexpr UINT WM_TITLE_BARSTYLE = 0x792;
constexpr UINT WM_TITLE_PERIOD = 0x793;
constexpr UINT WM_TITLE_PRICELINE = 0x794;
constexpr UINT WM_TITLE_COLLAPSE_LEFT = 0x798;
constexpr UINT WM_TITLE_COLLAPSE_RIGHT = 0x799;
constexpr UINT WM_TITLE_CONTROL = 0x4CD;
// Posted to the side toolbar: toggle the right blank bars of every chart.
constexpr UINT WM_TOOLS_RIGHT_BLANK = 0x468;

// One entry of a tool table.
struct tagTitleBarTool
{
    int nCode;
    UINT nBitmapId; // fallback two-state bitmap
    UINT nTextId; // language text
};

// The tool tables of the three chart modes, in bar order.
const std::vector<tagTitleBarTool>& GetTitleToolTable(int nMode);

// A drop-down button with the current and previous choice the bar keeps.
struct tagTitleDropButton
{
    CPngButtonEx btn;
    int nCurrent = 0;
    int nPrevious = 0;
    bool bShown = true;
    // The previous choice takes the old current one (or the new one when the
    // old one was -1).
    void SetCurrent(int n)
    {
        nPrevious = nCurrent == -1 ? n : nCurrent;
        nCurrent = n;
    }
};

// Shows a popup of the bar at a screen point and returns the chosen command
// (0 when dismissed). Tests replace the tracker to see and answer the menus.
using TitleMenuTracker = std::function<UINT(CPngMenu& menu, CPoint ptScreen)>;
void SetTitleMenuTracker(TitleMenuTracker tracker);
UINT TrackTitleMenu(CPngMenu& menu, CPoint ptScreen, CWnd* pOwner);

// One product of a block: in the drop-down by sort key, by code for names.
struct tagBlockProduct
{
    int nCode = 0;
    CString strName;
};
struct tagBlockName
{
    int nSortKey = 0;
    CString strName;
};
using BlockByOrder = std::map<int, std::multimap<int, tagBlockProduct>>;
using BlockByCode = std::map<int, std::map<int, tagBlockName>>;

constexpr int kFavouriteBlock = 255;
constexpr int kPagedBlock = 0x080307;
constexpr int kProductMenuPage = 50;

class CTitleWnd : public CVirtualWnd, public CVirtualButtonEventHandler
{
public:
    CTitleWnd();
    ~CTitleWnd() override;

    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    BOOL CanFocus() override { return FALSE; }
    void OnButtonDown(UINT nId) override;

    void SetCharts(CKLineWnd* pKLine, IIntradayChart* pFenShi, IIntradayChart* pTick);

    // ---- the bar ----
    void RefreshButtons();
    void UpdateLang();
    void ApplySkinColors();
    void ShowIndicatorMenu();
    void ShowPriceLineMenu();
    void ShowBarStyleMenu(bool bLabelOnly);
    void SetBarStyle(int nStyle);
    // The style (0 to 6) of the bar-style button's current command; -1 when none.
    int GetBarStyle() const;
    // The link button in screen coordinates; empty when it has no window.
    CRect GetLinkButtonRect() const;
    // Hidden tool slots for the bar's width in the view's chart mode.
    int GetOverflowCount() const;
    // Where the first tool button goes in a chart mode: after the price-line button.
    int GetToolStart(int nMode) const;
    void Relayout();
    void LayoutControls();
    void ShowModeTools(int nMode);
    void UpdateToolChecks();
    // The overflow menu's items of the current mode (command, text).
    std::unique_ptr<CPngMenu> BuildOverflowMenu();
    std::unique_ptr<CPngMenu> BuildBarStyleMenu();
    std::unique_ptr<CPngMenu> BuildPriceLineMenu();
    // The handler of controls 5001 to 5003 (message 0x4CD, which the bar
    // registers with its host).
    void OnControlMessage(LPARAM lParam);
    void OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- the period selector ----
    void ShowPeriodMenu(bool bLabelOnly);
    void SyncChartMode();
    // The mode argument is ignored: the bar reads the view's chart mode.
    void SyncChartMode(int) { SyncChartMode(); }
    void SelectPeriodEntry(int nEntry);
    void SetKLinePeriod(int nPeriod, int nMultiple);
    void RestorePeriodAfterCustom();
    static CString PeriodEntryLabel(int nEntry);

    // ---- the product selector ----
    void LoadBlocks();
    void RebuildBlockProducts();
    void ShowProductMenu(bool bBuildOnly);
    std::unique_ptr<CPngMenu> BuildProductMenu();
    void SetSymbol(DWORD nCodeId);
    // The product label in the configuration's language (after a language change).
    void UpdateProductLabel();

    // ---- state (public for the page and its tests) ----
    CKLineView* GetView() const;
    int GetChartMode() const;
    DWORD GetSymbol() const { return DWORD(m_product.nCurrent); }
    int GetPeriodEntry() const { return m_period.nCurrent; }
    CString GetButtonText(UINT nId) const;
    tagTitleDropButton* DropButton(UINT nId);
    CPngButtonEx* ButtonById(UINT nId);
    // The button's shown flag as the bar last set it.
    bool IsButtonShown(UINT nId) const;
    CRect GetButtonRect(UINT nId) const;

    CKLineWnd* m_pKLine = nullptr;
    IIntradayChart* m_pFenShi = nullptr;
    IIntradayChart* m_pTick = nullptr;
    CFont m_titleFont;
    tagTitleDropButton m_product, m_period, m_barStyle, m_indicator, m_priceLine;
    struct tagImageButton
    {
        CPngButtonEx btn;
        bool bShown = false;
    } m_collapseLeft, m_collapseRight, m_list, m_link;
    std::vector<int> m_textPos;
    std::vector<std::unique_ptr<CVirtualButton>> m_tools[3];
    int m_nOverflow = 0;
    std::map<int, CString> m_periodLabels;
    int m_nPeriodCode = 16;
    int m_nCustomMultiple = 0;
    BlockByOrder m_blocksByOrder;
    BlockByCode m_blocksByCode;

private:
    void SetButtonText(CPngButtonEx& btn, const CString& text);
    void MoveButton(CPngButtonEx& btn, const CRect& rc);
    void ShowButton(CPngButtonEx& btn, bool& flag, bool bShow);
    // The label's width in the title font (0 without a window or a label).
    int MeasureButtonText(const CPngButtonEx& btn) const;
    // At least nWidth; wider when the label and its arrow need it.
    int FitTextButtonWidth(const CPngButtonEx& btn, int nWidth) const;
    void FitTextPositions();
    // Whether the text button's place ends inside the bar.
    bool TextButtonFits(UINT nId) const;
    void CreateDropButton(tagTitleDropButton& b, UINT nId, UINT nMsg, const CString& text, const CRect& rc);
    void CreateImageButton(tagImageButton& b, UINT nId, UINT nMsg, const char16_t* image, int nFrames);
    void BuildToolSets();
    void HideAllTools();
    CPoint BelowButton(const CPngButtonEx& btn) const;
    void OnPeriodEntry(int nEntry);
    std::map<UINT, CRect> m_rects;
    int m_nUsualToolStart = 0; // where the tools start with the product button at its usual width
};

// The tool's tooltip when the bar is created.
CString GetToolTipText(int nCode);
