// The program's composition as main() runs it: every call upward has a
// provider, an emptied slot is listed, and a feature not in this version
// tells the user its name instead of doing nothing.
#include "app/Composition.h"
#include "core/LangPublic.h"
#include "kline/ChartViewHooks.h"
#include "shell/MessageBoxes.h"
#include "support/TestSupport.h"
#include "tradepanels/IndentPane.h"
#include "tradesession/TradeWindows.h"

#include <gtest/gtest.h>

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
    SetIndentDisclaimerRunner(nullptr);
    const std::vector<std::string> empty = ListEmptySlots();
    EXPECT_TRUE(Lists(empty, "ITradePanes"));
    EXPECT_TRUE(Lists(empty, "IndentDisclaimerRunner"));
    EXPECT_EQ(empty.size(), 2u);
    ComposeProgram(); // composing again fills them
    EXPECT_EQ(ListEmptySlots(), std::vector<std::string>{});
}

// Each request of a feature not in this version shows one box naming it.
TEST_F(CompositionTest, AFeatureNotBuiltNamesItselfToTheUser)
{
    struct Case
    {
        void (*ask)();
        const char16_t* name;
    };
    const Case cases[] = {
        {[] { TradeReportWindows().ShowSwapTable(); }, u"Swap table"},
        {[] { TradeNotices().ShowMessageCenter(1, u"x"); }, u"Message centre"},
        {[] { TradeNotices().ShowSpecification(1, "{}"); }, u"Contract specification"},
        {[] { TradeNotices().ShowNotice(tagPushNotice{}, u"Notice"); }, u"Notice pop-up"},
    };
    for (const Case& c : cases) {
        g_boxes.clear();
        c.ask();
        ASSERT_EQ(g_boxes.size(), 1u) << CString(c.name).ToUtf8();
        CString expected;
        expected.Format(LoadLangText(IDS_FEATURE_UNAVAILABLE).GetString(), c.name);
        EXPECT_EQ(g_boxes[0], expected);
    }
}

// The questions about windows that are not in this version answer with
// what is on screen, and never ask the user anything.
TEST_F(CompositionTest, QuestionsAboutMissingWindowsAnswerNoWithoutABox)
{
    EXPECT_FALSE(TradeNotices().IsLatestNoticePageVisible());
    EXPECT_FALSE(TradeReportWindows().IsSwapTableVisible());
    EXPECT_TRUE(g_boxes.empty());
}

} // namespace
