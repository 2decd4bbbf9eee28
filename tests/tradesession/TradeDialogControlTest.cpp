// The controller's control operations: mini mode, busy trade dialogs, the
// quote server check and the positions panel's tabs.
#include "support/TestTradeSideHooks.h"
#include "marketdata/State.h"
#include "support/TestSupport.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/RecordingTradeWindows.h"
#include "platform/TextRes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the calls as short words.
struct ControlRecordingWindows : TestTradeWindows
{
    // Tests set these fields directly to play the state of the real windows; the controller reads
    // them through the overrides below.
    bool foreignPopup = false;
    // Indexed by the ETradeDialog value without a bounds check, so the five slots have to cover
    // each dialog the controller asks about.
    bool busy[5] = {false, false, false, false, false};
    bool panelVisible = false;
    int containerMode = 0;
    std::vector<std::string> calls;
    std::vector<CString> boxes;

    bool IsForeignPopupOpen() const override { return foreignPopup; }
    // Returns at once instead of blocking on a real box. The text is kept for the test, the
    // caption and flags are dropped.
    int ShowMessageBox(const CString& text, const CString&, UINT) override
    {
        boxes.push_back(text);
        return 1;
    }
    void SwitchMiniMode(bool on) override { calls.push_back(on ? "mini on" : "mini off"); }
    bool IsDialogBusy(ETradeDialog d) const override { return busy[d]; }
    BOOL RaiseDialog(ETradeDialog d) override
    {
        // The enum value is written as a number, so an expected word such as "raise 1" depends on
        // the order of ETradeDialog.
        calls.push_back("raise " + std::to_string(d));
        return TRUE;
    }
    bool HasPositionsPanel() const override { return true; }
    bool IsPositionsPaneVisible() const override { return panelVisible; }
    void SetPositionsTab(int tab) override { calls.push_back("tab " + std::to_string(tab)); }
    void ShowPositionsPanelCentred(bool floatSize) override { calls.push_back(floatSize ? "show float" : "show"); }
    void PostPaneContainer(int wParam) override { calls.push_back("post " + std::to_string(wParam)); }
    int GetPaneContainerMode() const override { return containerMode; }
};

struct MessageHooks : TestTradeSideHooks
{
    std::vector<CString> messages;
    void ShowMessage(const CString& text) override { messages.push_back(text); }
};

// The controller is declared last and therefore destroyed first, while the hooks and windows it
// was given still exist.
class TradeDialogControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTextRes::DestroyInstance(); // the tables of this program folder
        // The slots are in place before the controller's window is created, so whatever the
        // controller asks of the trade windows goes to the recorder.
        SetTradeWindowSlots(SlotsOf(&windows));
        dlg.SetHooks(&hooks);
        ASSERT_TRUE(dlg.CreateMessageWindow());
    }
    void TearDown() override
    {
        // The mini mode flag is read through a free function, not from the controller, so a test
        // that ends in mini mode must switch it off here. This comes before the slots are cleared
        // because switching calls into the windows.
        if (GetMiniModeFlag()) dlg.SwitchMiniMode(0);
        // The slots were built from the address of a fixture member and must not outlive it.
        SetTradeWindowSlots({});
        CTextRes::DestroyInstance();
    }
    testsupport::TempAppFolder folder; // the language tables
    ControlRecordingWindows windows;
    MessageHooks hooks;
    CGoldTraderDlg dlg;
};

} // namespace

TEST_F(TradeDialogControlTest, MiniModeIsRefusedOnlyOnEntryWithAForeignPopupOpen)
{
    windows.foreignPopup = true;
    EXPECT_FALSE(dlg.SwitchMiniMode(1));
    EXPECT_EQ(GetMiniModeFlag(), 0);
    ASSERT_EQ(windows.boxes.size(), 1u);
    EXPECT_EQ(windows.boxes[0], CString(u"请先关闭提示窗口,再进行切换！"));
    EXPECT_TRUE(windows.calls.empty());

    windows.foreignPopup = false;
    EXPECT_TRUE(dlg.SwitchMiniMode(1));
    EXPECT_EQ(GetMiniModeFlag(), 1);
    EXPECT_TRUE(dlg.IsMiniMode());

    // Leaving is never refused.
    windows.foreignPopup = true;
    EXPECT_TRUE(dlg.SwitchMiniMode(0));
    EXPECT_EQ(GetMiniModeFlag(), 0);
    // Three switches give two words: the refused one never reached the windows.
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"mini on", "mini off"}));
}

TEST_F(TradeDialogControlTest, BusyDialogsAreRaisedInOrder)
{
    EXPECT_TRUE(CGoldTraderDlg::IsTradeDialogFree());
    EXPECT_FALSE(CGoldTraderDlg::BringTradeDialogToTop());
    windows.busy[TD_CLOSE] = true;
    windows.busy[TD_TICKET] = true;
    EXPECT_FALSE(CGoldTraderDlg::IsTradeDialogFree());
    EXPECT_TRUE(CGoldTraderDlg::BringTradeDialogToTop());
    // Two dialogs are busy but one is raised: the search stops at the first busy dialog in its
    // order.
    EXPECT_EQ(windows.calls, std::vector<std::string>{"raise 1"});
    // The one-click panel is not a modal trade dialog.
    windows.busy[TD_CLOSE] = windows.busy[TD_TICKET] = false;
    windows.busy[TD_FLASH] = true;
    EXPECT_TRUE(CGoldTraderDlg::IsTradeDialogFree());
}

TEST_F(TradeDialogControlTest, QuoteServerStateDecidesAlone)
{
    CState* state = CState::GetInstance();
    const int savedQuote = state->m_nQuoteServerState, savedTrade = state->m_nTradeServerState;
    // The trade server state is 0 while the quote server is ready and 1 while it is not, so an
    // answer that followed the trade state would fail in both halves.
    state->m_nTradeServerState = 0;
    for (int s : {1, 3})
    {
        state->m_nQuoteServerState = s;
        EXPECT_TRUE(dlg.CheckQuoteServerReady()) << s;
    }
    state->m_nTradeServerState = 1;
    state->m_nQuoteServerState = 2;
    EXPECT_FALSE(dlg.CheckQuoteServerReady());
    // The message may reach the hook after the check has returned, so the test waits for it before
    // counting.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !hooks.messages.empty(); }));
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_FALSE(hooks.messages[0].IsEmpty());
    state->m_nQuoteServerState = savedQuote;
    state->m_nTradeServerState = savedTrade;
}

TEST_F(TradeDialogControlTest, PositionsTabs)
{
    dlg.ShowIndentPositionsTab();
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"tab 0", "post 2"}));

    ASSERT_TRUE(dlg.SwitchMiniMode(1));
    // Entering mini mode records "mini on" itself, which has to go before the tab calls are
    // compared.
    windows.calls.clear();
    dlg.ShowIndentPositionsTab();
    // With the panel hidden, mini mode adds the "show" step and posts 1, where normal mode posted
    // 2 without showing anything.
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"tab 0", "show", "post 1"}));
    windows.calls.clear();
    dlg.ShowIndentPendingOrdersTab();
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"tab 1", "show", "post 1"}));

    // A visible panel only changes its tab.
    windows.panelVisible = true;
    windows.calls.clear();
    dlg.ShowIndentPositionsTab();
    EXPECT_EQ(windows.calls, std::vector<std::string>{"tab 0"});

    windows.panelVisible = false;
    // Still in mini mode with a hidden panel, tab 3 follows the container mode: 1 to 3 show the
    // panel, only 3 at its floating size, and 0 posts without showing it.
    const struct
    {
        int mode;
        std::vector<std::string> calls;
    } cases[] = {
        {1, {"tab 3", "show", "post 2"}},
        {2, {"tab 3", "show", "post 1"}},
        {3, {"tab 3", "show float", "post 2"}},
        {0, {"tab 3", "post 1"}},
    };
    for (const auto& c : cases)
    {
        windows.containerMode = c.mode;
        windows.calls.clear();
        dlg.ShowIndentTab3();
        EXPECT_EQ(windows.calls, c.calls) << c.mode;
    }
}
