// The trade preferences as a person sets them: through the preferences
// window (the fast modes only after the trade disclaimer, answered in its own
// window), kept by the account when the program starts again; and the close
// modes as the positions panel lives them: the close dialog waits for the
// person's confirmation in the normal mode, and after the disclaimer a double
// click on the price closes at once.
#include "JourneySupport.h"

#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgPingCang.h"
#include "orders/DlgTradeMZSM.h"
#include "orders/DlgTradeSetting.h"
#include "orders/TradeEntry.h"
#include "platform/TextRes.h"
#include "tradesession/TradeSettings.h"

using namespace journey;

namespace {

constexpr UINT kCmdTradePreferences = 33724; // the trade menu's preferences

void ClickTradePreferencesOk(CDlgTradeSetting& d) { ClickButton(d.m_btnOK); }

} // namespace

TEST_F(Journey, PreferencesSetInTheirWindowAreKeptAcrossARestart)
{
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    ASSERT_EQ(CTradeSettings::GetInstance()->GetTradeMode(), 0);
    ASSERT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 0);

    // One-click orders, fast close, fixed lots of 2: the person picks them,
    // presses OK, and agrees to the disclaimer that follows.
    int disclaimers = 0;
    ModalSteps steps;
    steps.Then<CDlgTradeSetting>([](CDlgTradeSetting& d) {
        ClickButton(d.m_radioMode[1]);
        ClickButton(d.m_radioClose[1]);
    });
    steps.Then<CDlgTradeSetting>([](CDlgTradeSetting& d) { d.SendMessage(WM_TS_TAB, 1); });
    steps.Then<CDlgTradeSetting>([](CDlgTradeSetting& d) {
        ClickButton(d.m_radioFixed);
        d.m_comboLots.SetWindowText(u"2.00");
    });
    steps.Then<CDlgTradeSetting>(&ClickTradePreferencesOk);
    steps.Then<CDlgTradeMZSM>([&](CDlgTradeMZSM& d) {
        ++disclaimers;
        ClickButton(d.m_btnAgree);
    });
    program.SetBlockHandler([&] { return steps.Drive(); });
    program.Frame()->PostMessage(WM_COMMAND, kCmdTradePreferences, 0);
    ASSERT_TRUE(WaitUntil([&] { return steps.Done() && CTradeSettings::GetInstance()->GetTradeMode() == 1; }, kEventWaitMs))
        << "trade mode " << CTradeSettings::GetInstance()->GetTradeMode();
    program.SetBlockHandler(nullptr);
    EXPECT_EQ(disclaimers, 1);
    EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 1);
    EXPECT_EQ(int(CTradeSettings::GetInstance()->IsFixedLots()), 1);
    EXPECT_DOUBLE_EQ(CTradeSettings::GetInstance()->GetFixedLots(), 2.0);
    EXPECT_FALSE(FindShownWindow<CDlgTradeSetting>());

    // The person quits and starts the program again; a new process knows
    // nothing of the last one's preferences but what the account's file keeps.
    ASSERT_TRUE(program.Restart([] { CTradeSettings::DestroyInstance(); }));
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    EXPECT_EQ(CTradeSettings::GetInstance()->GetTradeMode(), 1);
    EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 1);
    EXPECT_EQ(int(CTradeSettings::GetInstance()->IsFixedLots()), 1);
    EXPECT_DOUBLE_EQ(CTradeSettings::GetInstance()->GetFixedLots(), 2.0);
    // The panel's close-mode button and the preferences window show them.
    EXPECT_EQ(GetPositionsPanel()->m_btnCloseMode.GetWindowTextString(), LoadLangText(63507));
    int trade = -1, close = -1, fixed = -1;
    CString lots;
    ModalSteps look;
    look.Then<CDlgTradeSetting>([&](CDlgTradeSetting& d) {
        trade = d.GetTradeModeChoice();
        close = d.GetCloseModeChoice();
        fixed = d.m_radioFixed.GetCheck() ? 1 : 0;
        lots = d.m_comboLots.GetWindowTextString();
        ClickButton(d.m_btnCancel);
    });
    program.SetBlockHandler([&] { return look.Drive(); });
    program.Frame()->PostMessage(WM_COMMAND, kCmdTradePreferences, 0);
    ASSERT_TRUE(WaitUntil([&] { return look.Done() && !FindShownWindow<CDlgTradeSetting>(); }, kEventWaitMs));
    program.SetBlockHandler(nullptr);
    EXPECT_EQ(trade, 1);
    EXPECT_EQ(close, 1);
    EXPECT_EQ(fixed, 1);
    EXPECT_EQ(lots, CString(u"2.00"));
}

TEST_F(Journey, CloseModesAskForConfirmationOrTheDisclaimerAsSet)
{
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    ASSERT_TRUE(WaitUntil([] { return HasTradePrices("101"); }, kEventWaitMs));
    ASSERT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 0);
    for (size_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(PlaceFlashOrderForSymbol(QuoteCodeOf("101"), 0, 0, 0.10)) << n;
        ASSERT_TRUE(WaitUntil([&] { return PanelPositionRows() == n; }, kEventWaitMs)) << n;
        if (CDlgFlashTradeShow* flash = FindFlashTradePanel()) flash->OnOK();
    }
    const int row = panel->m_gridChiCang.GetFixedRowCount();

    // Normal close mode: a click on the price opens the close dialog, which
    // sends nothing until the person confirms.
    const CString first = panel->m_gridChiCang.GetItemText(row, 11);
    ASSERT_TRUE(ClickGridCell(panel->m_gridChiCang, row, 4));
    CDlgPingCang* close = FindCloseDialog();
    ASSERT_TRUE(close && close->IsWindowVisible()) << "a click on the price opened no close dialog";
    EXPECT_EQ(close->m_holding.strID, first);
    EXPECT_EQ(close->m_nState, 0);
    EXPECT_TRUE(store->FindHoldingRow(first));
    ClickButton(close->m_btnMain);
    ASSERT_TRUE(WaitUntil([&] { return close->m_nState == 2 && !store->FindHoldingRow(first); }, kEventWaitMs));
    EXPECT_EQ(close->m_nResultCode, 0);
    close->OnCancel();
    ASSERT_TRUE(WaitUntil([] { return PanelPositionRows() == 2; }, kEventWaitMs));

    // The close-mode button asks for the trade disclaimer; declined in its
    // window, the mode stays.
    int asked = 0;
    ModalSteps decline;
    decline.Then<CDlgTradeMZSM>([&](CDlgTradeMZSM& d) {
        ++asked;
        ClickButton(d.m_btnDisagree);
    });
    program.SetBlockHandler([&] { return decline.Drive(); });
    ClickButton(panel->m_btnCloseMode);
    ASSERT_TRUE(WaitUntil([&] { return decline.Done() && !FindShownWindow<CDlgTradeMZSM>(); }, kEventWaitMs));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(CTradeSettings::GetInstance()->GetCloseMode(), 0);
    // Agreed, the fast close with a double click on the price is on.
    ModalSteps agree;
    agree.Then<CDlgTradeMZSM>([&](CDlgTradeMZSM& d) {
        ++asked;
        ClickButton(d.m_btnAgree);
    });
    program.SetBlockHandler([&] { return agree.Drive(); });
    ClickButton(panel->m_btnCloseMode);
    ASSERT_TRUE(WaitUntil([&] { return agree.Done() && CTradeSettings::GetInstance()->GetCloseMode() == 2; }, kEventWaitMs))
        << "close mode " << CTradeSettings::GetInstance()->GetCloseMode();
    program.SetBlockHandler(nullptr);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(panel->m_btnCloseMode.GetWindowTextString(), LoadLangText(64103));

    // Fast close: a single click on the price does nothing, a double click
    // closes at once, without a question.
    const CString second = panel->m_gridChiCang.GetItemText(row, 11);
    program.Reset();
    ASSERT_TRUE(ClickGridCell(panel->m_gridChiCang, row, 4));
    EXPECT_TRUE(store->FindHoldingRow(second));
    CRect cell;
    ASSERT_TRUE(panel->m_gridChiCang.GetCellRect(row, 4, &cell));
    const LPARAM at = MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y);
    panel->m_gridChiCang.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    panel->m_gridChiCang.SendMessage(WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(WaitUntil([&] { return !store->FindHoldingRow(second) && PanelPositionRows() == 1; }, kEventWaitMs))
        << "a double click on the price in fast close mode did not close the position";
    EXPECT_TRUE(program.seen().boxes.empty());
    EXPECT_EQ(program.seen().modals, 0);

    // The next step of the button, fast close (after the disclaimer again): a
    // single click on the price closes at once.
    ModalSteps again;
    again.Then<CDlgTradeMZSM>([&](CDlgTradeMZSM& d) {
        ++asked;
        ClickButton(d.m_btnAgree);
    });
    program.SetBlockHandler([&] { return again.Drive(); });
    ClickButton(panel->m_btnCloseMode);
    ASSERT_TRUE(WaitUntil([&] { return again.Done() && CTradeSettings::GetInstance()->GetCloseMode() == 1; }, kEventWaitMs))
        << "close mode " << CTradeSettings::GetInstance()->GetCloseMode();
    program.SetBlockHandler(nullptr);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(panel->m_btnCloseMode.GetWindowTextString(), LoadLangText(63507));
    const CString third = panel->m_gridChiCang.GetItemText(row, 11);
    ASSERT_TRUE(ClickGridCell(panel->m_gridChiCang, row, 4));
    ASSERT_TRUE(WaitUntil([&] { return !store->FindHoldingRow(third) && PanelPositionRows() == 0; }, kEventWaitMs))
        << "a click on the price in fast close mode did not close the position";
    EXPECT_TRUE(program.seen().boxes.empty());
    EXPECT_EQ(program.seen().modals, 0);
}
