// The display modes (skin, chart layout, rise/fall colours) have one owner:
// whichever window a person changes one in (the Tools menu's colour scheme,
// the display settings, the first-use defaults), the owner announces it once
// and every window of the running program shows the new value at once.
#include "LoggedInProgram.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/DataBase.h"
#include "core/UserUsageHabit.h"
#include "shell/DlgDefaultSetting.h"
#include "shell/DlgSysSetting.h"
#include "shell/LayoutManager.h"
#include "shell/MainView.h"
#include "support/TestSupport.h"
#include "tradepanels/TradePanelCommon.h"
#include "win/WidgetOwner.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <functional>
#include <vector>

using namespace testsupport;

namespace {

enum class Writer
{
    ToolsMenu,
    DisplaySettings,
    FirstUseDefaults,
};

const char* Name(Writer w)
{
    switch (w) {
    case Writer::ToolsMenu: return "Tools menu";
    case Writer::DisplaySettings: return "display settings";
    case Writer::FirstUseDefaults: return "first-use defaults";
    }
    return "?";
}

// The median brightness (0..255) of what a window shows.
int MedianBrightness(QWidget* w)
{
    const QImage image = w->grab().toImage();
    std::vector<int> values;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) values.push_back(qGray(image.pixel(x, y)));
    if (values.empty()) return -1;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

int PageViews(CMainView* view, int kind, CBusinessWnd** first = nullptr)
{
    std::vector<CBusinessWnd*> views;
    view->CollectViewsByType(view->GetRoot(), kind, views);
    if (first) *first = views.empty() ? nullptr : views.front();
    return static_cast<int>(views.size());
}

int RegisteredCharts(CMainView* view)
{
    int n = 0;
    for (auto& [id, chart] : view->GetLayoutManager().m_registeredCharts) n += chart != nullptr;
    return n;
}

// Ticks the box of a settings page as a click does.
void Tick(CDlgDefaultSetting& page, UINT box) { page.SendMessage(WM_DS_BOX_FIRST, box, 0); }

} // namespace

TEST(DisplayModes, AChangeInAnyWriterIsAnnouncedOnceAndShownByEveryWindow)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    CMainView* view = frame->GetMainView();
    ASSERT_TRUE(view);
    // The system page: board and chart side by side.
    frame->SendMessage(WM_COMMAND, 32980, 0);
    LoggedInProgram::Settle();
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();

    MessageRecorder notices;
    habit->AddObserver(notices.m_hWnd);

    // Each writer changes one mode to a value other than the current one.
    struct Case
    {
        Writer writer;
        int mode; // EDisplayModeChange
    };
    const Case cases[] = {
        {Writer::ToolsMenu, DISPLAY_MODE_THEME},
        {Writer::DisplaySettings, DISPLAY_MODE_THEME},
        {Writer::DisplaySettings, DISPLAY_MODE_CHART_LAYOUT},
        {Writer::DisplaySettings, DISPLAY_MODE_UPDOWN_COLOURS},
        {Writer::FirstUseDefaults, DISPLAY_MODE_THEME},
        {Writer::FirstUseDefaults, DISPLAY_MODE_CHART_LAYOUT},
        {Writer::FirstUseDefaults, DISPLAY_MODE_UPDOWN_COLOURS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.writer)) + ", mode " + std::to_string(c.mode));
        const int theme = c.mode == DISPLAY_MODE_THEME ? 1 - habit->GetTheme() : habit->GetTheme();
        const int layout = c.mode == DISPLAY_MODE_CHART_LAYOUT ? (habit->GetChartMode() == 1 ? 2 : 1) : habit->GetChartMode();
        const int colours =
            c.mode == DISPLAY_MODE_UPDOWN_COLOURS ? 1 - habit->GetUpDownColorMode() : habit->GetUpDownColorMode();
        // A settings page ticked for the wanted values, the others as they stand.
        auto tickAll = [&](CDlgDefaultSetting& page) {
            Tick(page, theme == 1 ? IDC_DS_WHITE : IDC_DS_BLACK);
            Tick(page, layout == 2 ? IDC_DS_CHART4 : layout == 1 ? IDC_DS_CHART2 : IDC_DS_CHART1);
            Tick(page, colours == 1 ? IDC_DS_RED_UP : IDC_DS_RED_DOWN);
        };
        notices.got.clear();
        switch (c.writer) {
        case Writer::ToolsMenu: frame->SendMessage(WM_COMMAND, 33211 + UINT(theme), 0); break;
        case Writer::DisplaySettings:
            // 系统 → 系统设置, confirmed as a person confirms it.
            program.SetBlockHandler([&] {
                auto* dlg = dynamic_cast<CDlgSysSetting*>(WndFromWidget(QApplication::activeModalWidget()));
                if (!dlg) return false;
                tickAll(dlg->m_page);
                dlg->PostMessage(WM_SYS_CONFIRM, IDOK, 0);
                return true;
            });
            frame->SendMessage(WM_COMMAND, 32933, 0);
            break;
        case Writer::FirstUseDefaults:
            // Asked of a user who never confirmed the display defaults.
            SetUserSettingString(u"DefaultMode", u"LastTime", u"");
            ASSERT_TRUE(NeedFirstUseDefaultSetting());
            program.SetBlockHandler([&] {
                auto* dlg = dynamic_cast<CDlgDefaultSetting*>(WndFromWidget(QApplication::activeModalWidget()));
                if (!dlg) return false;
                tickAll(*dlg);
                dlg->PostMessage(WM_DS_APPLY, 0, 0);
                return true;
            });
            ShowFirstUseDefaultSetting(frame);
            break;
        }
        program.SetBlockHandler(nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !notices.got.empty(); }, kEventWaitMs)) << "no notice";
        LoggedInProgram::Settle(3);
        EXPECT_EQ(notices.got, (std::vector<std::pair<WPARAM, LPARAM>>{{DC_DISPLAY_MODE, c.mode}}))
            << "one notice, of the mode that changed";

        EXPECT_EQ(habit->GetTheme(), theme);
        EXPECT_EQ(habit->GetChartMode(), layout);
        EXPECT_EQ(habit->GetUpDownColorMode(), colours);
        // The skin: what the frame's bars, the board and the chart show.
        const bool white = theme == 1;
        EXPECT_EQ(CConfig::GetInstance()->IsWhiteSkin(), white);
        EXPECT_EQ(CColorManager::GetInstance()->IsWhiteSkin(), white);
        EXPECT_EQ(CConfig::GetInstance()->m_curColors[0], CColorManager::GetInstance()->GetColor(48));
        CBusinessWnd* board = nullptr;
        CBusinessWnd* chart = nullptr;
        ASSERT_GE(PageViews(view, VIEW_KIND_BOARD, &board), 1);
        ASSERT_GE(PageViews(view, VIEW_KIND_CHART, &chart), 1);
        for (const auto& [name, w] : {std::pair<const char*, QWidget*>{"board", board->GetWidget()},
                                      {"chart", chart->GetWidget()},
                                      {"title bar", frame->GetTitleBar().GetWidget()}}) {
            const int brightness = MedianBrightness(w);
            if (white)
                EXPECT_GT(brightness, 160) << name;
            else
                EXPECT_LT(brightness, 110) << name;
        }
        // The chart layout: as many charts on the page, each the layout's.
        const int charts = layout == 2 ? 4 : layout == 1 ? 2 : 1;
        EXPECT_EQ(PageViews(view, VIEW_KIND_CHART), charts);
        EXPECT_EQ(RegisteredCharts(view), charts);
        // The rise/fall colours: the configuration's painters, the boards and
        // the trade panels take the same convention.
        const COLORREF up = CColorManager::GetInstance()->GetUpColor(colours);
        EXPECT_EQ(CConfig::GetInstance()->GetRiseFallColor(2, 11.0f, 10.0f), up);
        EXPECT_EQ(GetTradeRiseColor(), up);
        EXPECT_EQ(up, CColorManager::GetInstance()->GetColor(colours == 1 ? 173 : 172));
    }
    habit->RemoveObserver(notices.m_hWnd);
}
