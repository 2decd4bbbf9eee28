// The program's composition as main() runs it: every call upward has a
// provider, an emptied slot is listed, and a feature not in this version
// tells the user its name instead of doing nothing.
#include "app/Composition.h"
#include "core/LangPublic.h"
#include "intraday/FenShiWnd.h"
#include "kline/KLineWnd.h"
#include "kline/ChartViewHooks.h"
#include "shell/BusinessViews.h"
#include "shell/MessageBoxes.h"
#include "shell/TradePaneContainer.h"
#include "support/TestSupport.h"
#include "tradepanels/DlgIntrest.h"
#include "tradepanels/IndentPane.h"
#include "tradesession/TradeWindows.h"
#include "web/MessageCentre.h"
#include "web/NoticePopup.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

std::vector<CString> g_boxes;
int RecordBox(const CString& text, UINT)
{
    g_boxes.push_back(text);
    return 1;
}

bool Lists(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

class CompositionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_boxes.clear();
        SetMessageBoxAnswerHook(&RecordBox);
        CLangPublic::GetInstance()->SetLanguage(2);
        ComposeProgram();
    }
    void TearDown() override
    {
        DecomposeProgram();
        SetMessageBoxAnswerHook(nullptr);
        CLangPublic::GetInstance()->SetLanguage(0);
    }
    testsupport::TempAppFolder app;
};

TEST_F(CompositionTest, TheProgramsCompositionLeavesNoSlotEmpty)
{
    EXPECT_EQ(ListEmptySlots(), std::vector<std::string>{});
    EXPECT_TRUE(CheckCompositionAtStartup());
}

TEST_F(CompositionTest, AnEmptiedSlotIsListedByName)
{
    tagTradeWindowSlots slots = GetTradeWindowSlots();
    slots.panes = nullptr;
    SetTradeWindowSlots(slots);
    SetTradePaneHeaderProbe(nullptr);
    const std::vector<std::string> empty = ListEmptySlots();
    EXPECT_TRUE(Lists(empty, "ITradePanes"));
    EXPECT_TRUE(Lists(empty, "TradePaneHeaderProbe"));
    EXPECT_EQ(empty.size(), 2u);
    ComposeProgram(); // composing again fills them
    EXPECT_EQ(ListEmptySlots(), std::vector<std::string>{});
}

// Every kind of view a page holds has its class: a page restored without one
// would show a stand-in in its place.
TEST_F(CompositionTest, AViewKindWithoutItsClassIsListed)
{
    const std::pair<int, const char*> kinds[] = {{VIEW_KIND_BOARD, "QuoteBoardView"},
                                                 {VIEW_KIND_CHART, "ChartPageView"},
                                                 {VIEW_KIND_TRADE_DETAIL, "TradeDetailView"},
                                                 {VIEW_KIND_TOOLS, "ChartToolsView"}};
    for (const auto& [kind, name] : kinds) {
        UnregisterBusinessView(kind);
        EXPECT_EQ(ListEmptySlots(), std::vector<std::string>{name});
        ComposeProgram();
        EXPECT_EQ(ListEmptySlots(), std::vector<std::string>{}) << name;
    }
}

// The chart pages' K-line and time-sharing charts draw with the drawing tools.
TEST_F(CompositionTest, EveryChartPaneGetsADrawingManager)
{
    CKLineWnd kline;
    for (int i = 0; i < CKLineWnd::kPaneCount; ++i) EXPECT_NE(NewKLineDrawingManager(kline, i), nullptr) << i;
    const std::unique_ptr<IIntradayChart> chart = NewIntradayChart(INTRADAY_FENSHI);
    const auto* fenshi = dynamic_cast<const CFenShiWnd*>(chart.get());
    ASSERT_NE(fenshi, nullptr);
    for (int i = 0; i < kChartPaneCount; ++i) EXPECT_NE(fenshi->m_pDrawMgr[i], nullptr) << i;
}

// The message centre and the notice pop-up are real windows: asking for them
// shows them, never a box.
TEST_F(CompositionTest, TheMessageCentreAndTheNoticePopupOpenTheirWindows)
{
    g_boxes.clear();
    tagPushNotice notice;
    notice.nDataId = 7;
    notice.nSubColumn = 8;
    notice.strTitle = u"Title";
    notice.strDescription = u"<p>Body</p>";
    TradeNotices().ShowNotice(notice, u"Notice");
    CNewPopDlg* popup = FindOldestNoticePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsWindowVisible());
    EXPECT_EQ(popup->m_strText, u"Body");
    EXPECT_EQ(popup->GetWindowTextString(), LoadLangText(79308));
    TradeNotices().ShowMessageCenter(7, u"");
    CNoticePageHolder* holder = GetNoticePageHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->GetMessageCentre()->IsWindowVisible());
    EXPECT_EQ(holder->GetMessageCentre()->m_nRequestedMessage, 7);
    EXPECT_FALSE(TradeNotices().IsLatestNoticePageVisible());
    EXPECT_TRUE(g_boxes.empty());
}

// The questions about windows that are not in this version answer with
// what is on screen, and never ask the user anything.
TEST_F(CompositionTest, QuestionsAboutMissingWindowsAnswerNoWithoutABox)
{
    EXPECT_FALSE(TradeNotices().IsLatestNoticePageVisible());
    EXPECT_TRUE(g_boxes.empty());
}

// The swap-rate table and the contract specification are real windows now:
// asking for them shows them, never a box.
TEST_F(CompositionTest, TheSwapTableAndTheSpecificationOpenTheirWindows)
{
    DestroySwapTable();
    EXPECT_FALSE(TradeReportWindows().IsSwapTableVisible());
    TradeReportWindows().ShowSwapTable();
    EXPECT_TRUE(TradeReportWindows().IsSwapTableVisible());
    CDlgIntrest* table = GetSwapTable(false);
    TradeReportWindows().ShowSwapTable();
    EXPECT_EQ(GetSwapTable(false), table); // one table, brought to the top
    DestroySwapTable();

    // The specification runs modally: it is closed once it runs (its table
    // is the dialog's own tests' business; here: no "not built" box).
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (GetRunningModalCount() > 0) EndRunningModals(IDOK);
    });
    closer.start();
    TradeNotices().ShowSpecification(1, "{\"showName\": \"x\"}");
    closer.stop();
    EXPECT_TRUE(g_boxes.empty());
}

} // namespace
