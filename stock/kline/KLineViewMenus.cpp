// The chart page's context menus, built directly from the items each chart
// mode offers, and the pane-count popup of the title bar.
#include "kline/KLineView.h"

#include "core/Config.h"
#include "core/HotKeys.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaRecord.h"
#include "kline/ChartDialogs.h"
#include "kline/ChartSettingsDialogs.h"
#include "marketdata/Data.h"
#include "shell/MainView.h"
#include "widgets/PngMenu.h"
#include "win/PopupWindow.h"

#include <algorithm>
#include <functional>

namespace {

// Commands of the dynamic indicator list (45000 + its index).
constexpr UINT kIndicatorListFirst = 45000;

// A tree of items with their checks, turned into a drawn menu at the end.
struct tagChartMenuItem
{
    UINT nId = 0; // 0 separator
    CString strText;
    bool bChecked = false;
    bool bEnabled = true;
    std::vector<tagChartMenuItem> sub; // a popup when not empty
};

// Makes an enabled entry without children. A caller that wants it greyed clears bEnabled on the
// result, as the "nothing to offer" entries below do.
tagChartMenuItem Item(UINT id, const CString& text, bool checked = false) { return {id, text, checked, true, {}}; }
tagChartMenuItem Separator() { return {}; }
// The id UINT(-1) keeps a popup from being read as a separator, whose id is 0. Fill knows a popup
// by its children, so pass at least one item: with none it would be inserted as an ordinary
// command with that id.
tagChartMenuItem Popup(const CString& text, std::vector<tagChartMenuItem> items)
{
    tagChartMenuItem p;
    p.nId = UINT(-1);
    p.strText = text;
    p.sub = std::move(items);
    return p;
}

// Appends the items after whatever the menu already holds and goes down into popups by calling
// itself. Because it appends, BuildChartContextMenu can call it several times on one menu, and the
// order of the calls is the order on screen.
void Fill(CPngMenu& menu, const std::vector<tagChartMenuItem>& items)
{
    UseMenuCheckPicture(menu);
    for (const tagChartMenuItem& it : items) {
        const UINT at = UINT(menu.GetItemCount());
        if (it.nId == 0) {
            menu.InsertItem(at, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        } else if (!it.sub.empty()) {
            // The insert call wants a menu for the popup, so an empty local one is passed. The
            // children then go into the record's own pSubMenu, never into this object, which ends
            // with the branch.
            CMenu shape;
            menu.InsertItem(at, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(&shape), it.strText.GetString());
            if (tagPNGMENUITEM* rec = menu.GetItem(int(at)); rec && rec->pSubMenu) {
                rec->pSubMenu->DestroyMenu();
                Fill(*rec->pSubMenu, it.sub);
            }
        } else {
            // Check and grey states reach the menu only for plain commands; a popup entry is
            // inserted with its text alone.
            UINT flags = MF_BYPOSITION | MF_STRING;
            if (it.bChecked) flags |= MF_CHECKED;
            if (!it.bEnabled) flags |= MF_GRAYED;
            menu.InsertItem(at, flags, it.nId, it.strText.GetString());
        }
    }
}

// n counts the main pane too, so the text shows how many panes are added to it: n = 3 gives "+2"
// followed by text 7168. A single pane has a text of its own.
CString PaneCountText(int n)
{
    if (n == 1) return LoadLangText(7166);
    CString text;
    text.Format(u"+%d", n - 1);
    return text + LoadLangText(7168);
}

// The commands run from 33324 for one pane to 33328 for five. They go out as WM_COMMAND, unlike
// those of BuildPaneCountMenu, whose ids are the bare counts.
std::vector<tagChartMenuItem> PaneItems(int current)
{
    std::vector<tagChartMenuItem> items;
    for (int n = 1; n <= 5; ++n) items.push_back(Item(UINT(33323 + n), PaneCountText(n), n == current));
    return items;
}

// The formulas a chart offers, from the main view's list menu; a filter (an
// intraday chart's default list) keeps only the built-in formulas it names,
// since an intraday chart computes no other, and every user formula.
// Whether an intraday chart takes the indicator of a menu item's text: a
// name of its default list or a user formula. Without a filter (the K-line
// chart) every indicator is taken.
bool ChartTakes(const CString& text, const std::vector<CString>* filter)
{
    if (!filter) return true;
    // Only the part before the first blank is the formula's name; the rest of an item's text is
    // ignored. ApplyIndicatorMenuCommand cuts the text the same way, so both must change together.
    const int blank = text.Find(u' ');
    const CString name = blank < 0 ? text : text.Left(blank);
    const CFormularContent* f = CData::GetInstance()->m_kline.FindFormula(name);
    // A name that is no formula at all passes, and so does a user formula (systemFlag 0). Only a
    // built-in formula has to be named in the filter.
    return !f || f->m_block.systemFlag == 0 || std::find(filter->begin(), filter->end(), name) != filter->end();
}

std::vector<tagChartMenuItem> IndicatorList(const std::vector<CString>* filter)
{
    // The builder hangs its entries under an existing item, here the one at index 0, so the list
    // is read back from built[0].subItems.
    MenuItems built(1);
    CMainView::BuildIndicatorListMenu(built, 0, filter);
    std::vector<tagChartMenuItem> items;
    for (const tagMenuItem& m : built[0].subItems)
        if (ChartTakes(m.strText, filter)) items.push_back(Item(m.nId, m.strText));
    // A popup must not be empty, so a greyed entry takes the place of the list. It borrows the id
    // of the list's first command, which is harmless because ApplyIndicatorMenuCommand passes over
    // disabled entries.
    if (items.empty()) {
        tagChartMenuItem none = Item(kIndicatorListFirst, LoadLangText(4172));
        none.bEnabled = false;
        items.push_back(none);
    }
    return items;
}

// Copies a tree of the main view's items level by level, in the same order, into the form Fill
// draws. A popup hands on its text and children only; a plain command also keeps its check and its
// enabled state.
std::vector<tagChartMenuItem> ChartItemsOf(const MenuItems& src)
{
    std::vector<tagChartMenuItem> out;
    for (const tagMenuItem& m : src) {
        if (!m.subItems.empty()) {
            out.push_back(Popup(m.strText, ChartItemsOf(m.subItems)));
        } else if (m.nId == 0 && m.strText.IsEmpty()) {
            out.push_back(Separator());
        } else {
            tagChartMenuItem it = Item(m.nId, m.strText, m.bChecked);
            it.bEnabled = m.bEnabled;
            out.push_back(it);
        }
    }
    return out;
}

// An indicator-category popup of the main view's kind (selector bytes), by
// its title text, over the chart's name filter.
// The drawing tools whose objects the chart paints: (command, type, name
// text); the erase tool and deleting every object of the chart close it.
std::vector<tagChartMenuItem> DrawToolItems(int current, bool bKLine)
{
    struct tagTool
    {
        UINT nCommand;
        // Compared with the chart's current tool to set the check; the menu itself sends nCommand.
        int nType;
        UINT nText;
    };
    // The rows stand in menu order, not in command order: 704 comes after 706. Rows may be moved
    // freely, but a new command has to lie within 699 to 729, the range TrackChartContextMenu
    // tests to tell the frame that a tool was chosen.
    static constexpr tagTool kTools[] = {
        {700, 0, 4944},   {699, 24, 4943},  {701, 4, 4945},   {702, 1, 4946},   {703, 2, 4947},
        {705, 3, 5127},   {706, 25, 5128},  {704, 21, 4960},  {707, 26, 5129},  {708, 27, 5130},
        {718, 22, 4959},  {720, 19, 4958},  {723, 20, 4957},  {721, 29, 5133},  {722, 30, 5134},
        {724, 31, 5135},  {725, 32, 5136},
    };
    // The analysis tools: fans, levels, cycles and the regression tools.
    static constexpr tagTool kAnalysis[] = {
        {709, 5, 4950},  {710, 7, 4949},  {711, 8, 4952},  {712, 10, 4951}, {713, 28, 5131},
        {714, 14, 4956}, {715, 15, 4955}, {716, 11, 4953}, {717, 12, 4954},
    };
    std::vector<tagChartMenuItem> items;
    for (const tagTool& t : kTools)
        // The text dialog opens for the K-line chart's panes only.
        if (bKLine || t.nType != 22) items.push_back(Item(t.nCommand, LoadLangText(t.nText), current == t.nType));
    items.push_back(Separator());
    for (const tagTool& t : kAnalysis) items.push_back(Item(t.nCommand, LoadLangText(t.nText), current == t.nType));
    // The snail calendar is a panel of the K-line chart only.
    if (bKLine) items.push_back(Item(719, LoadLangText(5132), GetChartDatePanel().bShown));
    items.push_back(Separator());
    // Type 33 stands in neither table, so its check is tested here. Command 729 is an action
    // without a state and never shows a check.
    items.push_back(Item(726, LoadLangText(54680), current == 33));
    items.push_back(Item(729, LoadLangText(54681)));
    return items;
}

// Builds one category popup; the title text is both the name handed to the builder and the
// caption. The callers pair the bytes and titles as (1, 0) with 6068, (0, 0) with 6069 and (0, 1)
// with 6070. The result always has at least one child.
tagChartMenuItem CategoryPopup(UINT title, uint8_t first, uint8_t second, const std::vector<CString>* filter)
{
    MenuItems built(1);
    const uint8_t mode[2] = {first, second};
    CMainView::BuildIndicatorCategoryMenu(built, 0, mode, LoadLangText(title), filter);
    std::vector<tagChartMenuItem> items = ChartItemsOf(built[0].subItems);
    // An intraday chart lists only what it takes: a category left with
    // nothing shows greyed.
    if (filter)
        for (tagChartMenuItem& category : items) {
            if (category.sub.empty()) continue;
            // Only commands are tested against the chart; separators and deeper popups stay where
            // they are.
            std::erase_if(category.sub, [&](const tagChartMenuItem& it) {
                return it.sub.empty() && it.nId != 0 && !ChartTakes(it.strText, filter);
            });
            if (category.sub.empty()) {
                category.nId = 0;
                category.bEnabled = false;
            }
        }
    // Commands that stand directly in the category, outside any group, get the same test. Without
    // a filter the condition is false for each item, so the K-line chart keeps the whole category.
    std::erase_if(items, [&](const tagChartMenuItem& it) {
        return filter && it.sub.empty() && it.nId != 0 && it.nId != UINT(-1) && !ChartTakes(it.strText, filter);
    });
    // As in IndicatorList, a greyed entry keeps the popup from being empty; here it repeats the
    // category's title.
    if (items.empty()) {
        tagChartMenuItem none = Item(kIndicatorListFirst, LoadLangText(title));
        none.bEnabled = false;
        items.push_back(none);
    }
    return Popup(LoadLangText(title), std::move(items));
}

// Gives the menu command of a period. The three custom kinds share 32899, so the menu compares
// commands and not periods when it sets its checks. A period not listed gives 0, which equals no
// item's command, and then no period is checked.
int PeriodCommandOf(int period)
{
    switch (period) {
    case KP_MIN1: return 32891;
    case KP_MIN3: return 50243;
    case KP_MIN5: return 32890;
    case KP_MIN15: return 32889;
    case KP_MIN30: return 32888;
    case KP_HOUR: return 32892;
    case KP_HOUR2: return 50244;
    case KP_HOUR4: return 50245;
    case KP_DAY: return 32896;
    case KP_WEEK: return 32897;
    case KP_MONTH: return 32898;
    case KP_NDAY:
    case KP_NMIN:
    case KP_NHOUR: return 32899;
    default: return 0;
    }
}

} // namespace

// Appends the layout popup to the end of a menu that is already partly filled. Commands 8006 to
// 8008 stand for the chart modes 0 to 2; any other stored value leaves all three unchecked.
void CKLineView::AddChartLayoutSubmenu(CPngMenu& menu)
{
    const int choice = CUserUsageHabit::GetInstance()->GetChartMode();
    Fill(menu, {Popup(LoadLangText(63511), {Item(8006, LoadLangText(33454), choice == 0),
                                             Item(8007, LoadLangText(33457), choice == 1),
                                             Item(8008, LoadLangText(33460), choice == 2)})});
}

// Builds one of three menus: a short one when an indicator is selected, else the K-line chart's or
// an intraday chart's full one. It gives null for the detail list and for no chart, so callers
// test the result; otherwise the caller owns the menu.
std::unique_ptr<CPngMenu> CKLineView::BuildChartContextMenu()
{
    if (m_nChartMode == CHART_MODE_DETAIL_LIST || m_nChartMode == CHART_MODE_NONE) return nullptr;
    std::vector<tagChartMenuItem> items;
    // The intraday branch below uses this pointer without a test, so CurrentIntraday must return a
    // chart in each mode that reaches that branch.
    IIntradayChart* intraday = CurrentIntraday();
    const CString selected = intraday ? intraday->GetMainIndicatorName() : m_kline.GetSelectedIndicatorName();
    const CConfig* cfg = CConfig::GetInstance();
    // Stays false for a selected indicator. The end of the method then leaves out the layout popup
    // and the candle settings.
    bool full = false;
    if (!selected.IsEmpty()) {
        items = {Item(ID_KLINE_DELETE_INDICATOR, LoadLangText(77010)), Item(ID_KLINE_INDICATOR_PARAMS, LoadLangText(77011)),
                 Item(33417, LoadLangText(77012)), Item(33414, LoadLangText(77015)), Separator(),
                 Item(ID_KLINE_NEW_INDICATOR, LoadLangText(77014))};
    } else if (m_nChartMode == CHART_MODE_KLINE) {
        full = true;
        std::vector<tagChartMenuItem> periods;
        for (int p : {KP_MIN1, KP_MIN3, KP_MIN5, KP_MIN15, KP_MIN30, KP_HOUR, KP_HOUR2, KP_HOUR4, KP_DAY, KP_WEEK,
                      KP_MONTH})
            periods.push_back(Item(UINT(PeriodCommandOf(p)), GetPeriodName(p), PeriodCommandOf(m_kline.m_nPeriod) == PeriodCommandOf(p)));
        // KP_NDAY, KP_NMIN and KP_NHOUR all map to 32899, so this one item stands for the three
        // and is checked while any of them is active.
        periods.push_back(Item(32899, LoadLangText(77056), PeriodCommandOf(m_kline.m_nPeriod) == 32899));
        std::vector<tagChartMenuItem> styles;
        // The position in this array is the KlineType value and also the offset from text 77020.
        // The commands are not in numeric order: type 3 is 33480 with text 77023, type 4 is 33474
        // with text 77024. A new style has to keep the three in step and raise the loop's limit.
        const UINT styleIds[] = {33471, 33472, 33473, 33480, 33474, 33478, 33477};
        for (int i = 0; i < 7; ++i) styles.push_back(Item(styleIds[i], LoadLangText(UINT(77020 + i)), m_kline.KlineType == i));
        // The first three entries exclude one another, as each stands for one value of
        // CoordinateType. The two after the separator are independent switches.
        const std::vector<tagChartMenuItem> axis = {
            Item(33365, LoadLangText(77030), m_kline.CoordinateType == 0),
            Item(33370, LoadLangText(77031), m_kline.CoordinateType == 1),
            Item(33369, LoadLangText(77032), m_kline.CoordinateType == 2), Separator(),
            Item(33371, LoadLangText(77033), m_kline.CoordinateReverse != 0),
            Item(33373, LoadLangText(77034), m_kline.FuTuCoordinateReverse != 0)};
        // The null filter means that the K-line chart takes every indicator. The overlay entry
        // changes both its command and its text with the state: 33362 while there is no overlay,
        // 33363 once there is one.
        items = {Item(8000, LoadLangText(63540)),
                 Separator(),
                 CategoryPopup(6068, 1, 0, nullptr),
                 CategoryPopup(6069, 0, 0, nullptr),
                 CategoryPopup(6070, 0, 1, nullptr),
                 Popup(LoadLangText(4172), IndicatorList(nullptr)),
                 Item(ID_KLINE_NEW_INDICATOR, LoadLangText(77014)),
                 Item(ID_FORMULA_MANAGER, LoadLangText(63513)),
                 Popup(LoadLangText(77052), periods),
                 Popup(LoadLangText(77053), styles),
                 Popup(LoadLangText(77054), axis),
                 Popup(LoadLangText(77055), PaneItems(m_kline.GetVisiblePaneCount())),
                 Popup(LoadLangText(4158), DrawToolItems(GetChartDrawTool(CHART_MODE_KLINE), true)),
                 Item(33267, LoadLangText(77041), m_kline.ZhiBiaoOverlay != 0),
                 Item(m_kline.m_overlays.empty() ? 33362 : 33363,
                      LoadLangText(m_kline.m_overlays.empty() ? 77042 : 77043), true),
                 Separator(),
                 Item(33245, LoadLangText(77044), cfg->m_nRightsMode == 0),
                 Item(33246, LoadLangText(77045), cfg->m_nRightsMode == 1),
                 Item(33247, LoadLangText(77046), cfg->m_nRightsMode == 2),
                 Separator(),
                 Item(32919, LoadLangText(77047)),
                 Item(33688, LoadLangText(33481))};
    } else {
        full = true;
        const bool fenshi = m_nChartMode == CHART_MODE_FENSHI;
        // An intraday chart offers two of the three categories, and its indicator popups are
        // narrowed by its default list. The last entry is always checked and depends on the mode:
        // 33232 for the time-sharing chart, 33231 otherwise.
        items = {Item(8000, LoadLangText(63540)), Separator(),
                 CategoryPopup(6069, 0, 0, &intraday->m_defaultIndicators),
                 CategoryPopup(6070, 0, 1, &intraday->m_defaultIndicators),
                 Popup(LoadLangText(4172), IndicatorList(&intraday->m_defaultIndicators)),
                 Item(ID_KLINE_NEW_INDICATOR, LoadLangText(77014)),
                 Item(ID_FORMULA_MANAGER, LoadLangText(63513)),
                 Popup(LoadLangText(77055), PaneItems(intraday->GetVisiblePaneCount())),
                 Item(fenshi ? 33232 : 33231, LoadLangText(fenshi ? 77057 : 77061), true)};
        // The time-sharing chart also takes several main-pane indicators; the
        // tick chart has no main-pane indicators.
        if (fenshi) items.push_back(Item(33267, LoadLangText(77041), intraday->m_bSeveralMain != 0));
        // Both intraday charts take drawings: each offers the drawing tools.
        items.push_back(Popup(LoadLangText(4158), DrawToolItems(GetChartDrawTool(m_nChartMode), false)));
        if (fenshi) {
            std::vector<tagChartMenuItem> days;
            // Indexed by the day count less one. The command for one day stands outside the run: 1
            // gives 33346, while 2 to 6 give 33340 to 33344.
            const UINT dayIds[] = {33346, 33340, 33341, 33342, 33343, 33344};
            // Without a series the count is taken as 0, so none of the six entries is checked.
            const int shown = intraday->m_bHasSeries ? intraday->m_nDays : 0;
            for (int d = 1; d <= 6; ++d) {
                CString text;
                // The loaded text serves as the format string, so text 77058 must hold exactly one
                // integer placeholder in every language.
                text.Format(LoadLangText(77058).GetString(), d);
                days.push_back(Item(dayIds[d - 1], text, shown == d));
            }
            // Checked for a day count outside 1 to 6. The series test is needed because shown is 0
            // without a series and would otherwise pass as such a count.
            days.push_back(Item(33345, LoadLangText(77059), intraday->m_bHasSeries && (shown < 1 || shown > 6)));
            items.push_back(Popup(LoadLangText(77062), days));
        }
        items.push_back(Item(33688, LoadLangText(33481)));
    }
    const int cross = intraday ? intraday->m_bCrossHair : m_kline.m_bCrossHair;
    items.push_back(Separator());
    items.push_back(Item(33443, LoadLangText(77048), cross != 0));
    if (full) {
        std::vector<tagChartMenuItem> layout;
        // The full menu is filled in three steps because the layout popup, which writes straight
        // into the menu, belongs between the chart's items and the closing ones.
        auto menu = std::make_unique<CPngMenu>();
        Fill(*menu, items);
        AddChartLayoutSubmenu(*menu);
        std::vector<tagChartMenuItem> tail = {Item(50232, LoadLangText(77013), m_bSwitchBar != 0)};
        if (m_nChartMode == CHART_MODE_KLINE) {
            tail.push_back(Item(8001, LoadLangText(5113), cfg->m_bHollowFallingCandles != 0));
            tail.push_back(Item(8002, LoadLangText(5114), cfg->m_bSolidRisingCandles != 0));
            tail.push_back(Item(8003, LoadLangText(4142), cfg->m_bAntiAliasCurves != 0));
            tail.push_back(Item(8004, LoadLangText(63532), IsTradeLinesOn()));
        }
        tail.push_back(Separator());
        tail.push_back(Item(33350, LoadLangText(77049), m_bTradePanel != 0));
        tail.push_back(Item(33351, LoadLangText(77050), m_bTitle != 0));
        tail.push_back(Item(ID_CHART_LINKAGE, LoadLangText(77051), m_bLinkage != 0));
        Fill(*menu, tail);
        return menu;
    }
    // The short menu ends with the same four switches as the full one, without its separator. A
    // change to one of these commands or texts is needed in both places.
    items.push_back(Item(50232, LoadLangText(77013), m_bSwitchBar != 0));
    items.push_back(Item(33350, LoadLangText(77049), m_bTradePanel != 0));
    items.push_back(Item(33351, LoadLangText(77050), m_bTitle != 0));
    items.push_back(Item(ID_CHART_LINKAGE, LoadLangText(77051), m_bLinkage != 0));
    auto menu = std::make_unique<CPngMenu>();
    Fill(*menu, items);
    return menu;
}

// The point passed in is ignored. The menu opens at the mouse's present place, which GetCursorPos
// gives in screen coordinates, as TrackChartContextMenu expects.
void CKLineView::ShowChartContextMenu(CPoint)
{
    POINT pt;
    GetCursorPos(&pt);
    TrackChartContextMenu(pt);
}

void CKLineView::TrackChartContextMenu(POINT screen)
{
    std::unique_ptr<CPngMenu> menu = BuildChartContextMenu();
    if (!menu) return;
    const UINT id = menu->TrackPopupMenu(screen.x, screen.y, this);
    if (!id) return;
    // Posted and not sent, so the command runs from the message loop after this method has
    // returned and the menu is gone. A command that opens a dialog or switches the chart does not
    // run inside the menu's lifetime.
    PostMessage(WM_COMMAND, id, 0);
    // A drawing tool chosen here brings the frame's palette of all the tools.
    if (id >= 699 && id <= 729)
        if (CMainView* mv = CMainView::GetMainView()) mv->NoteDrawingToolChosen();
}

// The ids are the counts 1 to 5 themselves, which leaves 0 free to mean that nothing was chosen.
// ShowPaneCountMenu reads the result as a count.
std::unique_ptr<CPngMenu> CKLineView::BuildPaneCountMenu()
{
    auto menu = std::make_unique<CPngMenu>();
    std::vector<tagChartMenuItem> items;
    const int current = GetActivePaneCount();
    for (int n = 1; n <= 5; ++n) items.push_back(Item(UINT(n), PaneCountText(n), n == current));
    Fill(*menu, items);
    return menu;
}

void CKLineView::ShowPaneCountMenu(int x, int y)
{
    // Messages go on being handled while the menu is up, so another click could arrive here again.
    // The flag turns it away, and it has to be cleared on every way out once it is set.
    if (m_bPaneMenuOpen) return;
    m_bPaneMenuOpen = true;
    std::unique_ptr<CPngMenu> menu = BuildPaneCountMenu();
    POINT pt{x, y};
    // The caller gives the place in client coordinates, the menu wants screen coordinates.
    ClientToScreen(&pt);
    const UINT n = menu->TrackPopupMenu(pt.x, pt.y, this);
    if (n >= 1 && n <= 5) ApplyPaneCount(int(n));
    m_bPaneMenuOpen = false;
    m_host.InvalidateWnd(0, m_pTick.get());
}

// The indicator list as a menu of its own, for the three modes that draw indicators; null in any
// other mode. An intraday chart passes its default list as the filter, the K-line chart none.
std::unique_ptr<CPngMenu> CKLineView::BuildIndicatorMenu()
{
    if (m_nChartMode != CHART_MODE_KLINE && m_nChartMode != CHART_MODE_FENSHI && m_nChartMode != CHART_MODE_TICK)
        return nullptr;
    IIntradayChart* intraday = CurrentIntraday();
    auto menu = std::make_unique<CPngMenu>();
    Fill(*menu, IndicatorList(intraday ? &intraday->m_defaultIndicators : nullptr));
    return menu;
}

void CKLineView::ApplyIndicatorMenuCommand(UINT nId)
{
    IIntradayChart* intraday = CurrentIntraday();
    if (m_nChartMode == CHART_MODE_DETAIL_LIST) return;
    // The command comes from one of the indicator popups the mode's menu
    // shows (a category or the list): the same popups are built to read the
    // chosen item's text.
    const std::vector<CString>* filter = intraday ? &intraday->m_defaultIndicators : nullptr;
    const std::vector<tagChartMenuItem> popups = {
        CategoryPopup(6068, 1, 0, filter), CategoryPopup(6069, 0, 0, filter), CategoryPopup(6070, 0, 1, filter),
        Popup(LoadLangText(4172), IndicatorList(filter))};
    // A std::function, because a lambda held by auto could not call itself by name. The search
    // goes depth first and the first match wins. The pointer it returns points into popups, so it
    // is good only while that vector lives unchanged.
    std::function<const tagChartMenuItem*(const std::vector<tagChartMenuItem>&)> find =
        [&](const std::vector<tagChartMenuItem>& items) -> const tagChartMenuItem* {
        for (const tagChartMenuItem& it : items) {
            // The enabled test matters: the greyed placeholders carry kIndicatorListFirst too, and
            // their text would otherwise be taken for a formula's name.
            if (it.nId == nId && it.sub.empty() && it.bEnabled) return &it;
            if (const tagChartMenuItem* inner = find(it.sub)) return inner;
        }
        return nullptr;
    };
    // A command found in none of the popups changes nothing.
    if (const tagChartMenuItem* it = find(popups)) {
        const int blank = it->strText.Find(u' ');
        SetIndicatorByName(blank < 0 ? it->strText : it->strText.Left(blank));
    }
}

// Replaces the contents of out with one entry for each formula in the list. The two groups are
// independent, so a formula may be in both or in neither.
void CKLineView::GetFormulas(std::vector<tagZhiBiaoFormula>& out)
{
    out.clear();
    // The second group is the user formulas marked in the indicator-bar
    // settings dialog.
    const std::set<CString> marks = LoadSwitchBarMarks();
    for (CFormularContent* f : CData::GetInstance()->m_kline.GetFormulaList()) {
        if (!f) continue;
        tagZhiBiaoFormula z;
        z.strName = f->m_name;
        z.nMainChart = f->m_block.mainChart;
        z.nGroup1 = f->m_block.commonFlag != 0;
        // Both conditions must hold: a mark stored under the name of a built-in formula has no
        // effect.
        z.nGroup2 = f->m_block.systemFlag == 0 && marks.count(f->m_name) != 0;
        out.push_back(z);
    }
}

// Looks in the default list alone, by exact name. A user formula that is not listed gives false
// here, although ChartTakes lets it into the menus.
bool CKLineView::IsUsableOnFenShi(const CString& name)
{
    const auto& list = m_pFenShi->m_defaultIndicators;
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool CKLineView::IsUsableOnTick(const CString& name)
{
    const auto& list = m_pTick->m_defaultIndicators;
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Shows the dialog for the first or second indicator group and returns true only when it was
// closed with OK, so the caller knows whether there is anything to reload.
bool CKLineView::RunSettingsDialog(bool bSecondGroup)
{
    CDlgZhibiaoSetting dlg(this);
    dlg.m_nMode = bSecondGroup ? 1 : 0;
    return RunChartDialog(dlg) == IDOK;
}

void CKLineView::NotifyFormulasChanged() { CConfig::GetInstance()->NotifyFormulasChanged(); }

// Shows a flat menu and returns the chosen command, or 0 when it was dismissed; nothing is posted,
// the caller acts on the result. Only id, text and check are taken over, so children and a
// disabled state of the items are not shown.
UINT CKLineView::TrackOverflowMenu(const std::vector<tagMenuItem>& items, CPoint ptScreen)
{
    std::vector<tagChartMenuItem> list;
    for (const tagMenuItem& it : items) list.push_back(Item(it.nId, it.strText, it.bChecked));
    CPngMenu menu;
    Fill(menu, list);
    return menu.TrackPopupMenu(ptScreen.x, ptScreen.y, this);
}
