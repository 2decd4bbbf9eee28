// Every text a person reads stands out from its ground, in both skins: the
// program as composed and logged in to the dealer walks the main windows
// (the chart in its three modes, the board as a grid and as tiles, the
// positions panel's tabs), the system settings' two tabs with their tab bar
// and switches, the first-use display defaults and the favourites editor,
// and reads the colour of every text drawn and of the ground under it. A
// text whose contrast ratio to its ground (as the web's accessibility rules
// reckon it from the two colours' luminance) is below 2.5 is one a person
// cannot read; the census fails on each, naming the text, its colours and
// the scene. RAVN5_CENSUS_DUMP=1 prints every text read.
#include "CensusTrades.h"

#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "quoteboard/EditBlockStock.h"
#include "shell/DlgDefaultSetting.h"
#include "shell/DlgSysSetting.h"
#include "tradesession/TradeWindows.h"
#include "win/TextCensus.h"
#include "win/WidgetOwner.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>

using namespace testsupport;
using namespace census;

namespace contrastcensus {

constexpr double kLeastContrast = 2.5;

double Luminance(COLORREF c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
}

double Contrast(COLORREF a, COLORREF b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Hex(COLORREF c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return buf;
}

// Texts that fail, each with the first scene and window it showed in.
using Faults = std::map<std::string, std::string>;

std::string WindowName(QWidget* w)
{
    CWnd* wnd = WndFromWidget(w);
    if (!wnd) return w->metaObject()->className();
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*wnd).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(*wnd).name();
    std::free(name);
    return out;
}

// One step: what every visible window draws once the step has run, window
// by window.
void Scene(Faults& faults, const std::string& scene, const std::function<void()>& step)
{
    step();
    Settle();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        StartColourCensus();
        (void)top->grab();
        for (const tagDrawnTextColours& t : StopColourCensus()) {
            const double ratio = Contrast(t.crText, t.crGround);
            char line[512];
            std::snprintf(line, sizeof line, "\"%s\" %s on %s (%.2f)", t.strText.ToUtf8().c_str(),
                          Hex(t.crText).c_str(), Hex(t.crGround).c_str(), ratio);
            const std::string where = scene + " / " + WindowName(top);
            if (std::getenv("RAVN5_CENSUS_DUMP")) std::printf("[%s] %s\n", where.c_str(), line);
            if (ratio < kLeastContrast) faults.emplace(line, where);
        }
    }
}

void WalkInSkin(CMainFrame* frame, int theme, Faults& faults)
{
    const std::string skin = theme ? "white skin: " : "black skin: ";
    CUserUsageHabit::GetInstance()->SetTheme(theme);
    frame->ApplyUserTheme();
    Settle();
    ASSERT_EQ(CColorManager::GetInstance()->IsWhiteSkin(), theme == 1);
    CMainView* view = frame->GetMainView();
    for (UINT mode : {ID_PANE_CHART_FENSHI, ID_PANE_CHART_TICK, ID_PANE_CHART_KLINE})
        Scene(faults, skin + "chart mode " + std::to_string(mode), [&] {
            if (CBusinessWnd* chart = PageView(view, VIEW_KIND_CHART)) CBusinessWnd::SetActive(chart);
            frame->SendMessage(WM_COMMAND, mode, 0);
        });
    for (UINT listMode : {33230u, 33229u})
        Scene(faults, skin + (listMode == 33229 ? "board as a grid" : "board as tiles"), [&] {
            if (CBusinessWnd* board = PageView(view, VIEW_KIND_BOARD)) CBusinessWnd::SetActive(board);
            frame->SendMessage(WM_COMMAND, listMode, 0);
        });
    for (int tab = 0; tab < 5; ++tab)
        Scene(faults, skin + "positions tab " + std::to_string(tab), [&] { TradePanes().SetPositionsTab(tab); });
    TradePanes().SetPositionsTab(0);

    {
        CDlgSysSetting settings(frame);
        Scene(faults, skin + "system settings", [&] {
            settings.Create(IDD_SYS_SETTING, frame);
            settings.ShowWindow(SW_SHOW);
        });
        Scene(faults, skin + "system settings, general tab", [&] { settings.m_tabBar.SetCurSel(1); });
        settings.DestroyWindow();
    }
    {
        // As the first login shows it: a pop-up with its confirm button.
        CDlgDefaultSettingFirst defaults(frame);
        defaults.m_bPopup = 1;
        Scene(faults, skin + "display defaults", [&] {
            defaults.Create(IDD_DEFAULT_SETTING_FIRST, frame);
            defaults.ShowWindow(SW_SHOW);
        });
        defaults.DestroyWindow();
    }
    {
        CEditBlockStock favourites(frame);
        Scene(faults, skin + "favourites editor", [&] {
            favourites.Create(IDD_EDIT_BLOCK_STOCK, frame);
            favourites.ShowWindow(SW_SHOW);
        });
        favourites.DestroyWindow();
    }
    Settle();
}

} // namespace contrastcensus

using namespace contrastcensus;

TEST(ContrastCensus, EveryTextStandsOutFromItsGroundInBothSkins)
{
    // The measure itself: white on white and dark grey on darker grey are
    // unreadable, black on white is the most there is.
    EXPECT_LT(Contrast(RGB(255, 255, 255), RGB(255, 255, 255)), kLeastContrast);
    EXPECT_LT(Contrast(RGB(47, 47, 47), RGB(26, 26, 26)), kLeastContrast);
    EXPECT_NEAR(Contrast(RGB(0, 0, 0), RGB(255, 255, 255)), 21.0, 0.01);

    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    frame->MoveWindow(0, 0, 1600, 1000);
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    PlacePositionAndPendingOrder(GetPositionsPanel());
    if (HasFatalFailure()) return;

    Faults faults;
    for (const int theme : {1, 0}) WalkInSkin(frame, theme, faults);
    std::string all;
    for (const auto& [text, where] : faults) all += "\n  " + text + " in " + where;
    EXPECT_TRUE(faults.empty()) << "texts a person cannot read:" << all;
}
