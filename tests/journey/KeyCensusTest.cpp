// The keys of the program's windows, pressed as the keyboard gives them: to
// the window that has the focus in the program as composed and logged in to
// the dealer. For each window kind and key the census checks what a person
// sees afterwards, and that the key arrived exactly once (a key delivered
// twice moves a cross-hair two steps, or takes the chart out of its mode
// where it should only take the cross-hair away). The table of what each key
// did is printed.
#include "JourneySupport.h"

#include "../app/CensusTrades.h"

#include "kline/KLineView.h"
#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgOdd.h"
#include "orders/DlgPingCang.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "orders/TradeEntry.h"
#include "quoteboard/ReportView.h"
#include "shell/BusinessViews.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "tradepanels/DlgAccount.h"
#include "widgets/PngMenu.h"
#include "win/PopupWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>
#include <QKeyEvent>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace journey;

namespace {

// The program logged in to its own dealer, as every journey starts.
class KeyCensus : public Journey
{
};

void Settle() { LoggedInProgram::Settle(4); }

// A key pressed and released where the keyboard sends it: the focused
// widget of the window in front.
void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
{
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    ASSERT_TRUE(target) << "no window takes the keyboard";
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    if (QWidget* now = QApplication::focusWidget()) QApplication::sendEvent(now, &release);
    Settle();
}

CKLineView* PageChart(CMainView* view)
{
    std::vector<CBusinessWnd*> charts;
    view->CollectViewsByType(view->GetRoot(), VIEW_KIND_CHART, charts);
    return charts.empty() ? nullptr : dynamic_cast<CKLineView*>(charts.front());
}

// The chart widget the page shows in its mode, with the cross-hair state
// and the slot under it.
IIntradayChart* Intraday(CKLineView* c)
{
    if (c->GetChartMode() == CHART_MODE_FENSHI) return c->m_pFenShi.get();
    if (c->GetChartMode() == CHART_MODE_TICK) return c->m_pTick.get();
    return nullptr;
}
bool CrossHairOn(CKLineView* c)
{
    if (IIntradayChart* i = Intraday(c)) return i->m_bCrossHair != 0;
    return c->m_kline.m_bCrossHair != 0;
}

// Where the keyboard is when the key is pressed: inside the chart (the page
// clicked), or elsewhere in the main window (its tool bar), so that the key
// route hands the key to the active view.
enum class Focus { Chart, Frame };

struct Row
{
    const char* window;
    int mode; // the chart mode the key is pressed in
    Focus focus;
    std::vector<int> keys;
    const char* sees;
    std::function<bool(CKLineView*, int before)> check; // before: the mode before the keys
};

} // namespace

TEST_F(KeyCensus, ChartsAndListsTakeEachKeyOnceWhereTheFocusIs)
{
    CMainFrame* frame = program.Frame();
    CMainView* view = frame->GetMainView();
    ASSERT_TRUE(view);
    CKLineView* chart = PageChart(view);
    ASSERT_TRUE(chart);
    ASSERT_TRUE(WaitUntil([] { return HasTradePrices("101"); }, kEventWaitMs));

    const std::vector<Row> rows = {
        {"time-sharing", CHART_MODE_FENSHI, Focus::Chart, {Qt::Key_Left}, "cross-hair on",
         [](CKLineView* c, int) { return CrossHairOn(c) && c->GetChartMode() == CHART_MODE_FENSHI; }},
        {"time-sharing", CHART_MODE_FENSHI, Focus::Chart, {Qt::Key_Left, Qt::Key_Escape}, "cross-hair off, mode kept",
         [](CKLineView* c, int) { return !CrossHairOn(c) && c->GetChartMode() == CHART_MODE_FENSHI; }},
        {"time-sharing", CHART_MODE_FENSHI, Focus::Chart, {Qt::Key_Left, Qt::Key_Escape, Qt::Key_Escape},
         "back to the K-line", [](CKLineView* c, int) { return c->GetChartMode() == CHART_MODE_KLINE; }},
        {"time-sharing", CHART_MODE_FENSHI, Focus::Frame, {Qt::Key_Left, Qt::Key_Escape}, "cross-hair off, mode kept",
         [](CKLineView* c, int) { return !CrossHairOn(c) && c->GetChartMode() == CHART_MODE_FENSHI; }},
        {"tick", CHART_MODE_TICK, Focus::Chart, {Qt::Key_Left, Qt::Key_Escape}, "cross-hair off, mode kept",
         [](CKLineView* c, int) { return !CrossHairOn(c) && c->GetChartMode() == CHART_MODE_TICK; }},
        {"tick", CHART_MODE_TICK, Focus::Frame, {Qt::Key_Left, Qt::Key_Escape, Qt::Key_Escape}, "back to the K-line",
         [](CKLineView* c, int) { return c->GetChartMode() == CHART_MODE_KLINE; }},
        {"full trade list", CHART_MODE_DETAIL_LIST, Focus::Chart, {Qt::Key_Escape}, "back to the K-line",
         [](CKLineView* c, int) { return c->GetChartMode() == CHART_MODE_KLINE; }},
        {"full trade list", CHART_MODE_DETAIL_LIST, Focus::Frame, {Qt::Key_Escape}, "back to the K-line",
         [](CKLineView* c, int) { return c->GetChartMode() == CHART_MODE_KLINE; }},
        {"K-line", CHART_MODE_KLINE, Focus::Chart, {Qt::Key_Left}, "cross-hair on",
         [](CKLineView* c, int) { return CrossHairOn(c) && c->GetChartMode() == CHART_MODE_KLINE; }},
        // Enter steps the K-line to the time-sharing chart: once, not on to the tick chart.
        {"K-line", CHART_MODE_KLINE, Focus::Frame, {Qt::Key_Return}, "one step to the time-sharing chart",
         [](CKLineView* c, int) { return c->GetChartMode() == CHART_MODE_FENSHI; }},
    };

    std::vector<std::string> failures;
    std::printf("%-16s %-6s %-22s %-34s %s\n", "window", "focus", "keys", "a person sees", "result");
    for (const Row& row : rows) {
        // Each row starts from the K-line chart, the page's chart active.
        CBusinessWnd::SetActive(chart);
        chart->SetChartMode(CHART_MODE_KLINE);
        Settle();
        if (row.mode != CHART_MODE_KLINE) chart->SetChartMode(row.mode);
        ASSERT_TRUE(WaitUntil([&] {
            IIntradayChart* i = Intraday(chart);
            return chart->GetChartMode() == row.mode && (!i || i->m_bHasSeries);
        }, kEventWaitMs)) << row.window;
        // A cross-hair left from the row before is taken away first.
        if (IIntradayChart* i = Intraday(chart)) i->m_bCrossHair = 0;
        chart->m_kline.m_bCrossHair = 0;
        frame->GetWidget()->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == frame->GetWidget()->window(); }));
        if (row.focus == Focus::Chart)
            chart->SetFocus();
        else
            frame->SetFocus();
        Settle();
        const bool inChart = chart->GetWidget()->isAncestorOf(QApplication::focusWidget()) ||
                             QApplication::focusWidget() == chart->GetWidget();
        ASSERT_EQ(inChart, row.focus == Focus::Chart) << row.window;
        const int before = chart->GetChartMode();
        std::string keys;
        for (int key : row.keys) {
            Press(key);
            keys += key == Qt::Key_Escape ? "Esc " : key == Qt::Key_Left ? "Left " : "Enter ";
        }
        const bool ok = row.check(chart, before);
        std::printf("%-16s %-6s %-22s %-34s %s\n", row.window, row.focus == Focus::Chart ? "chart" : "frame",
                    keys.c_str(), row.sees, ok ? "yes" : "NO");
        if (!ok)
            failures.push_back(std::string(row.window) + " / " + keys + ": the chart shows mode " +
                               std::to_string(chart->GetChartMode()) + ", cross-hair " +
                               (CrossHairOn(chart) ? "on" : "off"));
    }
    std::fflush(stdout);
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

TEST_F(KeyCensus, LeftTwiceMovesTheCrossHairOneBarAtATime)
{
    // A key that arrived twice would move two bars per press.
    CMainFrame* frame = program.Frame();
    CKLineView* chart = PageChart(frame->GetMainView());
    ASSERT_TRUE(chart);
    CBusinessWnd::SetActive(chart);
    chart->SetChartMode(CHART_MODE_KLINE);
    frame->GetWidget()->activateWindow();
    chart->SetFocus();
    Settle();
    // F7 gives the chart the page, so that it shows more than a bar or two.
    Press(Qt::Key_F7);
    ASSERT_TRUE(WaitUntil([&] { return chart->m_bMaximised && chart->m_kline.HasBars(); }, kEventWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return chart->m_kline.m_bars.nWindowCount > 3; }, kEventWaitMs));
    // Bars counted back from the newest shown one (a new bar may come in
    // between the presses and move the window on).
    auto barsBack = [&] {
        const CKLineWnd& k = chart->m_kline;
        return k.m_bars.nWindowStart + k.m_bars.nWindowCount - 1 - k.XToIndex(k.m_nCursorX);
    };
    for (bool focusInChart : {true, false}) {
        chart->m_kline.m_bCrossHair = 0;
        if (focusInChart)
            chart->SetFocus();
        else
            frame->SetFocus();
        Settle();
        Press(Qt::Key_Left); // the cross-hair comes on at the newest bar
        ASSERT_TRUE(chart->m_kline.m_bCrossHair);
        EXPECT_EQ(barsBack(), 0) << "focus in chart " << focusInChart;
        Press(Qt::Key_Left);
        EXPECT_EQ(barsBack(), 1) << "focus in chart " << focusInChart;
    }
}

namespace {

// The shown window of the class is in front, has the keyboard, and lies
// inside the work area of its screen.
template <class T> bool InFrontWithKeys(T* wnd)
{
    return wnd && wnd->IsWindowVisible() && QApplication::activeWindow() == wnd->GetWidget()->window();
}

// The program's window under the middle of this one is this one.
bool OnTopAt(CWnd* wnd)
{
    const QPoint c = wnd->GetWidget()->window()->frameGeometry().center();
    CWnd* top = WindowFromPoint(POINT{c.x(), c.y()});
    return top && top->GetWidget() && top->GetWidget()->window() == wnd->GetWidget()->window();
}

bool InsideWorkArea(CWnd* wnd)
{
    QWidget* w = wnd->GetWidget()->window();
    QScreen* screen = w->screen();
    return screen && screen->availableGeometry().contains(w->frameGeometry());
}

} // namespace

TEST_F(KeyCensus, EscapeClosesTheTradeDialogsAndGivesTheKeysBack)
{
    CMainFrame* frame = program.Frame();
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    // A position to close or protect, and an order to modify.
    census::PlacePositionAndPendingOrder(panel);
    if (HasFatalFailure()) return;
    Settle();
    const int row = panel->m_gridChiCang.GetFixedRowCount();
    // The main window smaller than the screen, in its corner: a dialog
    // centred on the screen is not centred on it.
    QWidget* top = frame->GetWidget()->window();
    const QRect screen = top->screen()->availableGeometry();
    top->setGeometry(screen.x(), screen.y(), screen.width() * 3 / 4, screen.height() * 3 / 4);
    Settle();

    struct DialogRow
    {
        const char* window;
        std::function<void()> open;
        std::function<CWnd*()> find;
    };
    const std::vector<DialogRow> dialogs = {
        {"order ticket (new order, F4)", [] { Press(Qt::Key_F4); }, [] { return FindOrderTicket(); }},
        {"close dialog (position's close cell)", [&] { ClickGridCell(panel->m_gridChiCang, row, 4); },
         [] { return FindCloseDialog(); }},
        {"stop dialog (position's stop cell)", [&] { ClickGridCell(panel->m_gridChiCang, row, 5); },
         [] { return FindStopsDialog(); }},
        {"modify ticket (pending order)",
         [&] { panel->ShowModifyOrder(*panel->GetOrderRecord(panel->m_gridGuaDan.GetFixedRowCount())); },
         [] { return FindOrderTicket(); }},
    };
    std::vector<std::string> failures;
    std::printf("%-40s %-10s %-8s %-8s %-10s %s\n", "window", "in front", "inside", "centred", "Esc closes", "keys back");
    for (const DialogRow& d : dialogs) {
        frame->GetWidget()->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == frame->GetWidget()->window(); }));
        frame->SetFocus();
        Settle();
        d.open();
        Settle();
        CWnd* dlg = d.find();
        const bool front = WaitUntil([&] { return InFrontWithKeys(dlg); }, kEventWaitMs);
        const bool inside = dlg && InsideWorkArea(dlg);
        const QPoint off = dlg ? dlg->GetWidget()->window()->frameGeometry().center() - top->frameGeometry().center()
                               : QPoint(1000, 1000);
        const bool centred = off.manhattanLength() <= 4;
        Press(Qt::Key_Escape);
        const bool closed = dlg && WaitUntil([&] { return !dlg->IsWindowVisible(); }, kEventWaitMs);
        const bool back = WaitUntil([&] { return QApplication::activeWindow() == frame->GetWidget()->window(); });
        std::printf("%-40s %-10s %-8s %-8s %-10s %s\n", d.window, front ? "yes" : "NO", inside ? "yes" : "NO",
                    centred ? "yes" : "NO", closed ? "yes" : "NO", back ? "yes" : "NO");
        if (!(front && inside && centred && closed && back)) failures.push_back(d.window);
        if (dlg && dlg->IsWindowVisible()) {
            if (auto* dialog = dynamic_cast<CDialog*>(dlg)) dialog->EndDialog(IDCANCEL);
            Settle();
        }
    }
    std::fflush(stdout);
    for (const std::string& f : failures) ADD_FAILURE() << f << ": not in front with the keys, not centred on the main window, or Esc left it open";
}

TEST_F(KeyCensus, WindowsThatOpenCentredShowInsideTheScreenInFront)
{
    CMainFrame* frame = program.Frame();
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    ASSERT_TRUE(WaitUntil([] { return HasTradePrices("101"); }, kEventWaitMs));
    // The main window in the screen's top-left corner, smaller than the
    // screen, as it stands without a window manager: its middle is not the
    // screen's.
    QWidget* top = frame->GetWidget()->window();
    const QRect screen = top->screen()->availableGeometry();
    top->setGeometry(screen.x(), screen.y(), screen.width() * 3 / 4, screen.height() * 3 / 4);
    Settle();
    QRect main = top->frameGeometry();

    // The account summary, from the main view's menu.
    frame->SendMessage(WM_COMMAND, 33732, 0);
    Settle();
    CDlgAccount* account = GetAccountSummaryWindow();
    ASSERT_TRUE(account && account->IsWindowVisible());
    EXPECT_TRUE(InsideWorkArea(account));
    // Centred across the main window, not the screen (it may move up to
    // clear the positions panel).
    const QRect shown = account->GetWidget()->frameGeometry();
    EXPECT_LE(std::abs(shown.center().x() - main.center().x()), 4)
        << "the account summary is not centred on the main window: its middle at " << shown.center().x() << ", the main window's at "
        << main.center().x();
    EXPECT_TRUE(main.contains(shown)) << "the account summary lies past the main window";
    EXPECT_TRUE(OnTopAt(account)) << "the account summary is behind another window";

    // The one-click result panel of a one-click order.
    ASSERT_TRUE(PlaceFlashOrderForSymbol(QuoteCodeOf("101"), 0, 0, 0.10));
    CDlgFlashTradeShow* flash = FindFlashTradePanel();
    ASSERT_TRUE(flash);
    ASSERT_TRUE(WaitUntil([&] { return flash->IsWindowVisible(); }, kEventWaitMs));
    EXPECT_TRUE(InsideWorkArea(flash));
    const QRect at = flash->GetWidget()->frameGeometry();
    EXPECT_NE(at.topLeft(), QPoint(0, 0)) << "the one-click panel opened at the screen's corner";
    EXPECT_TRUE(OnTopAt(flash)) << "the one-click panel is behind another window";
}

namespace {

// A key as the keyboard gives it: each press and release to where the keys
// are at that moment (a menu that a press opened gets the releases), through
// the window's shortcuts (a menu bar's Alt+letter).
void KeyToFocusWindow(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const std::pair<Qt::KeyboardModifier, Qt::Key> modifierKeys[] = {
        {Qt::ShiftModifier, Qt::Key_Shift}, {Qt::ControlModifier, Qt::Key_Control}, {Qt::AltModifier, Qt::Key_Alt}};
    auto send = [](bool press, Qt::Key k, Qt::KeyboardModifiers m) {
        // An open pop-up has the keys; else the focused widget of the window
        // in front.
        QWidget* w = QApplication::activePopupWidget();
        if (w && w->focusWidget()) w = w->focusWidget();
        if (!w) w = QApplication::focusWidget();
        if (!w) w = QApplication::activeWindow();
        ASSERT_TRUE(w) << "no window has the keyboard";
        if (press)
            QTest::keyPress(w, k, m);
        else
            QTest::keyRelease(w, k, m);
    };
    Qt::KeyboardModifiers held;
    for (const auto& [mod, k] : modifierKeys)
        if (mods & mod) {
            send(true, k, held);
            held |= mod;
        }
    send(true, key, mods);
    send(false, key, mods);
    for (const auto& [mod, k] : modifierKeys)
        if (mods & mod) send(false, k, held);
    Settle();
}

QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// The letter after '&' in an item's text.
QChar Mnemonic(const QString& text)
{
    const int at = text.indexOf(u'&');
    return at >= 0 && at + 1 < text.size() ? text[at + 1].toUpper() : QChar();
}

} // namespace

// The main menu's entries open with Alt and their underlined letter; the
// arrows walk an open menu and Enter runs the entry; Escape closes the menu
// and nothing behind it hears the key.
TEST_F(KeyCensus, AltAndALetterOpenTheMainMenuWhoseArrowsEnterAndEscapeStayInIt)
{
    CMainFrame* frame = program.Frame();
    CKLineView* chart = PageChart(frame->GetMainView());
    ASSERT_TRUE(chart);
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    // The watchdog leaves open menus alone while the keys drive them.
    program.SetBlockHandler([] { return OpenMenu() != nullptr; });
    // The cross-hair is on in the time-sharing chart: an Escape that got past
    // the menu would take it away.
    CBusinessWnd::SetActive(chart);
    chart->SetChartMode(CHART_MODE_FENSHI);
    ASSERT_TRUE(WaitUntil([&] { return chart->m_pFenShi && chart->m_pFenShi->m_bHasSeries; }, kEventWaitMs));
    frame->GetWidget()->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QGuiApplication::focusWindow() == frame->GetWidget()->windowHandle(); }));
    chart->SetFocus();
    Settle();
    Press(Qt::Key_Left);
    ASSERT_TRUE(CrossHairOn(chart));

    QMenuBar* bar = frame->GetWidget()->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    // The trade menu holds the account window's entry.
    QString tradeMenu, accountEntry;
    for (QAction* a : bar->actions())
        if (a->menu())
            for (QAction* sub : a->menu()->actions())
                if (sub->data().isNull() && !sub->isSeparator() && sub->text().contains(u"\u8d26\u6237\u7a97\u53e3")) {
                    tradeMenu = a->text();
                    accountEntry = sub->text();
                }
    ASSERT_FALSE(tradeMenu.isEmpty() || accountEntry.isEmpty()) << "no account window entry in the main menu";
    const QChar letter = Mnemonic(tradeMenu);
    ASSERT_FALSE(letter.isNull()) << tradeMenu.toStdString() << " carries no letter";
    const Qt::Key key = Qt::Key(Qt::Key_A + (letter.unicode() - u'A'));

    std::printf("%-28s %-22s %s\n", "keys", "a person sees", "result");
    auto row = [](const char* keys, const char* sees, bool ok) {
        std::printf("%-28s %-22s %s\n", keys, sees, ok ? "yes" : "NO");
        EXPECT_TRUE(ok) << keys << ": " << sees;
    };
    KeyToFocusWindow(key, Qt::AltModifier);
    row("Alt+letter", "the trade menu open", OpenMenu() && OpenMenu()->title() == tradeMenu);
    KeyToFocusWindow(Qt::Key_Escape);
    row("Alt+letter Esc", "menu shut, cross-hair on", !OpenMenu() && CrossHairOn(chart) && frame->IsWindowVisible());

    KeyToFocusWindow(key, Qt::AltModifier);
    QMenu* menu = OpenMenu();
    ASSERT_TRUE(menu);
    const int entries = int(menu->actions().size());
    QAction* first = menu->activeAction();
    KeyToFocusWindow(Qt::Key_Down);
    row("Alt+letter Down", "the next entry lit", menu->activeAction() && menu->activeAction() != first);
    auto onAccount = [&] { return menu->activeAction() && menu->activeAction()->text() == accountEntry; };
    for (int i = 0; i < entries && !onAccount(); ++i) KeyToFocusWindow(Qt::Key_Down);
    ASSERT_TRUE(onAccount()) << "the arrows never reached the account window's entry";
    KeyToFocusWindow(Qt::Key_Return);
    CDlgAccount* window = nullptr;
    row("... Down to it, Enter", "the account window",
        WaitUntil([&] { return (window = GetAccountSummaryWindow()) && window->IsWindowVisible(); }, kEventWaitMs) &&
            !OpenMenu());
    std::fflush(stdout);
    program.SetBlockHandler(nullptr);
}

namespace {

// The commands of a menu, in order.
std::vector<UINT> MenuIds(const CPngMenu& menu)
{
    std::vector<UINT> ids;
    for (int i = 0; i < menu.GetItemCount(); ++i) ids.push_back(menu.GetItem(i)->nId);
    return ids;
}

} // namespace

// The context-menu key and Shift+F10 open the menu of the window the keys
// are in, as its right click does: the chart, the board's list and its
// tiles. Escape closes the menu only: the chart keeps its cross-hair.
TEST_F(KeyCensus, TheContextMenuKeyAndShiftF10OpenTheMenuOfTheWindowWithTheKeys)
{
    CMainFrame* frame = program.Frame();
    CMainView* view = frame->GetMainView();
    CKLineView* chart = PageChart(view);
    std::vector<CBusinessWnd*> boards;
    view->CollectViewsByType(view->GetRoot(), VIEW_KIND_BOARD, boards);
    auto* board = boards.empty() ? nullptr : dynamic_cast<CReportView*>(boards.front());
    ASSERT_TRUE(chart && board);
    ASSERT_TRUE(WaitUntil([] { return HasTradePrices("101"); }, kEventWaitMs));

    // A person at the open menu: reads what it offers, then presses Escape
    // in it.
    std::vector<UINT> offered;
    int menus = 0;
    program.SetBlockHandler([&] {
        CPngMenu* menu = CPngMenu::GetTrackingMenu();
        if (!menu) return false;
        if (offered.empty()) {
            ++menus;
            offered = MenuIds(*menu);
            if (CWnd* w = CPngMenu::GetTrackingWindow()) w->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        }
        return true;
    });

    struct Row
    {
        const char* window;
        std::function<void()> focus; // puts the keys into the window
        std::function<std::vector<UINT>()> expected; // what its right click offers
        std::function<bool()> kept; // what the Escape must not have changed
    };
    const std::vector<Row> rows = {
        {"time-sharing chart",
         [&] {
             CBusinessWnd::SetActive(chart);
             chart->SetChartMode(CHART_MODE_FENSHI);
             ASSERT_TRUE(WaitUntil([&] { return chart->m_pFenShi && chart->m_pFenShi->m_bHasSeries; }, kEventWaitMs));
             chart->SetFocus();
             Settle();
             Press(Qt::Key_Left);
         },
         [&] { return MenuIds(*chart->BuildChartContextMenu()); },
         [&] { return CrossHairOn(chart) && chart->GetChartMode() == CHART_MODE_FENSHI; }},
        {"board list",
         [&] {
             CBusinessWnd::SetActive(board);
             frame->SendMessage(WM_COMMAND, 33229, 0);
             LoggedInProgram::Settle(6);
             board->SetFocus();
             if (CGridCtrl* g = board->GetGridManager().GetGrid()) g->SetFocus();
             Settle();
         },
         [&] {
             CPngMenu m;
             board->BuildGridMenu(m);
             return MenuIds(m);
         },
         [&] { return board->IsListMode() != 0; }},
        {"board tiles",
         [&] {
             CBusinessWnd::SetActive(board);
             frame->SendMessage(WM_COMMAND, 33230, 0);
             LoggedInProgram::Settle(6);
             board->SetFocus();
             Settle();
         },
         [] {
             return std::vector<UINT>{ID_BOARD_CHART,           ID_BOARD_ADD_FAVOURITE,   ID_BOARD_SPECIFICATION,
                                      ID_BOARD_CHART_TICK,      ID_BOARD_TOGGLE_FIRST + 2, ID_BOARD_SHOW_LIST,
                                      ID_BOARD_SHOW_TILES};
         },
         [&] { return board->IsListMode() == 0; }},
    };
    std::printf("%-20s %-10s %-26s %s\n", "window", "key", "a person sees", "result");
    for (const Row& row : rows) {
        for (bool shiftF10 : {false, true}) {
            frame->GetWidget()->activateWindow();
            ASSERT_TRUE(WaitUntil([&] { return QGuiApplication::focusWindow() == frame->GetWidget()->windowHandle(); }));
            row.focus();
            if (HasFatalFailure()) return;
            offered.clear();
            const int before = menus;
            if (shiftF10)
                KeyToFocusWindow(Qt::Key_F10, Qt::ShiftModifier);
            else
                KeyToFocusWindow(Qt::Key_Menu);
            const bool shown = WaitUntil([&] { return menus == before + 1 && !CPngMenu::GetTrackingMenu(); }, kEventWaitMs);
            LoggedInProgram::Settle(6);
            const bool right = shown && offered == row.expected();
            const bool kept = row.kept();
            std::printf("%-20s %-10s %-26s %s\n", row.window, shiftF10 ? "Shift+F10" : "Menu",
                        "its menu, Esc shuts only it", right && kept ? "yes" : "NO");
            EXPECT_TRUE(shown) << row.window << ": no menu";
            EXPECT_TRUE(right) << row.window << ": another menu than its right click's";
            EXPECT_TRUE(kept) << row.window << ": the Escape reached the window behind the menu";
            EXPECT_EQ(menus, before + (shown ? 1 : 0)) << row.window << ": the key opened more than one menu";
        }
    }
    std::fflush(stdout);
    program.SetBlockHandler(nullptr);
}
