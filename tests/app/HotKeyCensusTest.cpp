// Every hot key of the user's hot-key table, pressed as the keyboard gives it
// to the program as composed and logged in to the dealer, in the window
// where it applies: each must do what it says (a window opens, a chart's
// mode or period changes, the page changes). The table of what each key did
// is printed.
#include "CensusSupport.h"

#include "core/HotKeys.h"
#include "marketdata/KLineData.h"
#include "orders/DlgOdd.h"
#include "quoteboard/DlgKeyAngel.h"
#include "tradesession/TradeWindows.h"

#include <QTest>

#include <fstream>

using namespace testsupport;
using namespace census;

namespace {

// A key text of the table as the keyboard's keys: the modifiers, the key,
// and for "X+ENTER" the Enter that follows the typed character.
struct KeyPress
{
    Qt::KeyboardModifiers mods;
    Qt::Key key = Qt::Key_unknown;
    bool thenEnter = false;
};

Qt::Key KeyOfName(const std::string& name)
{
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return Qt::Key(Qt::Key_0 + (name[0] - '0'));
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return Qt::Key(Qt::Key_A + (name[0] - 'A'));
    if (name.size() >= 2 && name[0] == 'F') return Qt::Key(Qt::Key_F1 + std::stoi(name.substr(1)) - 1);
    static const std::map<std::string, Qt::Key> named = {
        {"ESC", Qt::Key_Escape}, {"HOME", Qt::Key_Home},   {"END", Qt::Key_End},   {"LEFT", Qt::Key_Left},
        {"UP", Qt::Key_Up},      {"RIGHT", Qt::Key_Right}, {"DOWN", Qt::Key_Down}, {"INSERT", Qt::Key_Insert}};
    auto it = named.find(name);
    return it == named.end() ? Qt::Key_unknown : it->second;
}

KeyPress ParseKeyText(const std::string& text)
{
    KeyPress k;
    size_t from = 0;
    std::vector<std::string> parts;
    while (from <= text.size()) {
        const size_t plus = text.find('+', from);
        parts.push_back(text.substr(from, plus == std::string::npos ? std::string::npos : plus - from));
        if (plus == std::string::npos) break;
        from = plus + 1;
    }
    for (const std::string& p : parts) {
        if (p == "CTRL")
            k.mods |= Qt::ControlModifier;
        else if (p == "SHIFT")
            k.mods |= Qt::ShiftModifier;
        else if (p == "ALT")
            k.mods |= Qt::AltModifier;
        else if (p == "ENTER")
            k.thenEnter = true;
        else
            k.key = KeyOfName(p);
    }
    return k;
}

// A key pressed and released on the keyboard: it reaches the window in
// focus, after the shortcuts of its window had their turn.
void PressKey(Qt::Key key, Qt::KeyboardModifiers mods)
{
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    ASSERT_TRUE(target) << "no window takes the keyboard";
    QTest::keyClick(target, key, mods);
}

void Press(const KeyPress& k)
{
    PressKey(k.key, k.mods);
    if (k.thenEnter) {
        Settle();
        PressKey(Qt::Key_Return, Qt::NoModifier);
    }
}

CKLineView* PageChart(CMainView* view) { return dynamic_cast<CKLineView*>(PageView(view, VIEW_KIND_CHART)); }

// What a hot key must do, seen after it: the census's own reading of the
// effect ("dialog", "message box: ...", "opens ...", "view, window or look
// changed") starts with `effect`, and `check`, when given, holds of the
// page's chart.
struct Expected
{
    int nId;
    const char* what;
    std::vector<UINT> from; // commands that make the state the key acts from
    const char* effect;
    std::function<bool(CKLineView*)> check;
    std::vector<UINT> fromChart = {}; // the same, of the chart's own
};

auto ModePeriod(int mode, int period)
{
    return [mode, period](CKLineView* c) {
        return c && c->GetChartMode() == mode && (period < 0 || c->GetKLinePeriod() == period);
    };
}

const char* const kChanged = "view, window or look changed";
constexpr UINT kKLine = 33233, kTimeSharing = 33232;

const std::vector<Expected>& ExpectedTable()
{
    static const std::vector<Expected> table = {
        {1, "tick chart", {kKLine}, kChanged, ModePeriod(CHART_MODE_TICK, -1)},
        {50, "time-sharing chart", {kKLine}, kChanged, ModePeriod(CHART_MODE_FENSHI, -1)},
        {2, "1 minute", {kTimeSharing}, kChanged, ModePeriod(CHART_MODE_KLINE, KP_MIN1)},
        {4, "5 minutes", {kTimeSharing}, kChanged, ModePeriod(CHART_MODE_KLINE, KP_MIN5)},
        {5, "15 minutes", {kTimeSharing}, kChanged, ModePeriod(CHART_MODE_KLINE, KP_MIN15)},
        {6, "30 minutes", {kTimeSharing}, kChanged, ModePeriod(CHART_MODE_KLINE, KP_MIN30)},
        {7, "1 hour", {kTimeSharing}, kChanged, ModePeriod(CHART_MODE_KLINE, KP_HOUR)},
        {10, "day", {kTimeSharing}, kChanged, ModePeriod(CHART_MODE_KLINE, KP_DAY)},
        {11, "week", {kTimeSharing}, kChanged, ModePeriod(CHART_MODE_KLINE, KP_WEEK)},
        {12, "month", {kTimeSharing}, kChanged, ModePeriod(CHART_MODE_KLINE, KP_MONTH)},
        {13, "any period", {kKLine}, "dialog", nullptr},
        {51, "full trade list", {kKLine}, kChanged, ModePeriod(CHART_MODE_DETAIL_LIST, -1)},
        {16, "system settings", {}, "dialog", nullptr},
        {17, "one chart", {kKLine, 33325}, kChanged, [](CKLineView* c) { return c && c->GetActivePaneCount() == 1; }},
        {18, "two charts", {kKLine, 33324}, kChanged, [](CKLineView* c) { return c && c->GetActivePaneCount() == 2; }},
        {19, "three charts", {kKLine}, kChanged, [](CKLineView* c) { return c && c->GetActivePaneCount() == 3; }},
        {20, "four charts", {kKLine}, kChanged, [](CKLineView* c) { return c && c->GetActivePaneCount() == 4; }},
        {21, "five charts", {kKLine}, kChanged, [](CKLineView* c) { return c && c->GetActivePaneCount() == 5; }},
        {22,
         "value axis",
         {kKLine},
         kChanged,
         [](CKLineView* c) { return c && c->m_kline.CoordinateType == 0; },
         {33370}},
        {23, "percentage axis", {kKLine}, kChanged, [](CKLineView* c) { return c && c->m_kline.CoordinateType == 1; }},
        {25, "reversed axis", {kKLine}, kChanged, [](CKLineView* c) { return c && c->m_kline.CoordinateReverse; }},
        {27, "indicator manager", {}, "dialog", nullptr},
        {28, "profit calculator", {}, "message box", nullptr},
        {29, "drawing palette", {kKLine}, kChanged, nullptr},
        {30, "Enter to the chart", {kKLine}, kChanged, ModePeriod(CHART_MODE_FENSHI, -1)},
        {33, "maximise the view", {}, kChanged, [](CKLineView* c) { return c && c->m_bMaximised; }},
        {34, "next period", {kKLine}, kChanged, ModePeriod(CHART_MODE_KLINE, -1)},
        {57, "previous period", {kKLine}, kChanged, ModePeriod(CHART_MODE_KLINE, -1)},
        {35, "news page", {}, "opens http", nullptr},
        {40, "full screen (its hint first)", {}, "dialog", nullptr},
        {37,
         "new order",
         {},
         kChanged,
         [](CKLineView*) { return FindOrderTicket() && FindOrderTicket()->IsWindowVisible(); }},
        {38, "positions pane", {}, kChanged, nullptr},
        {39, "reports", {}, "message box", nullptr},
        {45, "account pane", {}, kChanged, nullptr},
        {55, "previous indicator", {kKLine}, kChanged, nullptr},
        {56, "next indicator", {kKLine}, kChanged, nullptr},
    };
    return table;
}

// Keys whose number has no action of its own, or whose effect a person does
// not see on this page, each with what it does instead.
const std::map<int, const char*> kNoSeenEffect = {
    {49, "no action of its own (as designed): the key goes on to the window in focus"},
    {54, "steps the saved-page counter and tells the status bar the page's name: a new user has no saved pages"},
};

} // namespace

TEST(HotKeyCensus, EveryHotKeyDoesWhatItSaysWhereItApplies)
{
    {
        LoggedInProgram program;
        // The installation names the news page, which the dealer serves.
        {
            std::ofstream ini(program.env.app.file("config/zqsvrDemo.ini"), std::ios::app);
            ini << "[URL]\nNewsInstant=http://127.0.0.1:" << program.dealer.WebPort() << "/news/instant\n";
        }
        ASSERT_TRUE(program.LogIn());
        CMainFrame* frame = program.Frame();
        CMainView* view = frame->GetMainView();
        ASSERT_TRUE(view);
        SetShellOpenHook(&RecordOpen);

        std::vector<tagHotKeyItem*> table;
        CConfig::GetInstance()->GetHotKeyList(table);
        ASSERT_GT(table.size(), 30u);
        std::map<int, const Expected*> expected;
        for (const Expected& e : ExpectedTable()) expected[e.nId] = &e;
        std::vector<std::string> failures;
        std::set<int> pressed;
        std::printf("%-4s %-10s %-20s %s\n", "no.", "key", "does", "effect");
        for (tagHotKeyItem* item : table) {
            const std::string keyText = GetHotKeyText(item->szKey, 40).ToUtf8();
            // Alt+F4 closes the program: the closing tests cover it.
            if (keyText.empty() || item->nId == 53) continue;
            const Expected* want = expected.count(item->nId) ? expected.at(item->nId) : nullptr;
            // The key is pressed with the page's chart active and in focus,
            // in the state it acts from.
            frame->SendMessage(WM_COMMAND, 32980, 0);
            Settle();
            if (CDlgOdd* ticket = FindOrderTicket(); ticket && ticket->IsWindowVisible()) ticket->OnCancel();
            if (item->nId == 38) TradePanes().ShowPositionsPane(0);
            CBusinessWnd* chart = PageView(view, VIEW_KIND_CHART);
            ASSERT_TRUE(chart);
            CBusinessWnd::SetActive(chart);
            if (want) {
                for (UINT command : want->from) {
                    frame->SendMessage(WM_COMMAND, command, 0);
                    Settle();
                }
                for (UINT command : want->fromChart) {
                    chart->SendMessage(WM_COMMAND, command, 0);
                    Settle();
                }
            }
            frame->GetWidget()->activateWindow();
            chart->GetWidget()->setFocus();
            Settle();
            const KeyPress k = ParseKeyText(keyText);
            std::string effect = Observe(program, frame, [&] { Press(k); });
            pressed.insert(item->nId);
            bool ok = false;
            if (want) {
                ok = effect.rfind(want->effect, 0) == 0 && (!want->check || want->check(PageChart(view)));
            } else if (kNoSeenEffect.count(item->nId)) {
                // A line the quotes log meanwhile is no effect of a key
                // that has no action of its own.
                ok = !Failed(effect) || effect == "NOTHING" || effect == "LOG LINE ONLY";
                if (Failed(effect)) effect = std::string("nothing on the screen: ") + kNoSeenEffect.at(item->nId);
            }
            std::printf("%-4d %-10s %-20s %s%s\n", item->nId, keyText.c_str(), want ? want->what : "-", effect.c_str(),
                        ok ? "" : "  <-- not what it says");
            if (!ok) {
                CKLineView* c = PageChart(view);
                failures.push_back(keyText + " (" + std::to_string(item->nId) + "): " + effect +
                                   "; the chart shows mode " + std::to_string(c ? c->GetChartMode() : -1) +
                                   ", period " + std::to_string(c ? c->GetKLinePeriod() : -1));
            }
        }
        std::fflush(stdout);
        SetShellOpenHook(nullptr);
        frame->SendMessage(WM_COMMAND, 32980, 0);
        for (const Expected& e : ExpectedTable())
            EXPECT_TRUE(pressed.count(e.nId)) << "hot key " << e.nId << " (" << e.what << ") has no key in the table";
        for (const std::string& f : failures) ADD_FAILURE() << f;
    }
    // The keyboard wizard the digits opened went with the program's windows.
    EXPECT_EQ(CDLGKeyAngel::GetInstance(), nullptr);
}
