// One trade mode everywhere, as a person lives it in the composed program:
// a mode or close mode switched in the preferences window, the quick-trade
// panel or the positions panel reaches the tiles, the quick-trade panel and
// the positions panel at once, announced once; after one-click is switched
// off a tile click opens the ticket and sends nothing; an order the dealer
// refuses leaves the product's last lots as they were.
#include "JourneySupport.h"

#include "intraday/FenbiView.h"
#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgOdd.h"
#include "orders/DlgTradeMZSM.h"
#include "orders/DlgTradeSetting.h"
#include "orders/TradeEntry.h"
#include "quoteboard/DeepReportWnd.h"
#include "quoteboard/DlgKeyAngel.h"
#include "quoteboard/ReportView.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "tradepanels/DlgSpecifications.h"
#include "tradepanels/TradeCell.h"
#include "tradesession/TradeSettings.h"

#include <QApplication>
#include <QTest>

#include <functional>
#include <map>

using namespace journey;

namespace trademode {

constexpr UINT kCmdPreferences = 33724; // the trade menu's preferences
constexpr UINT kCmdShowTiles = 33230;

CBusinessWnd* ViewOfKind(CMainView* view, int kind)
{
    std::vector<CBusinessWnd*> views;
    view->CollectViewsByType(view->GetRoot(), kind, views);
    return views.empty() ? nullptr : views.front();
}

// A person's click on a tile's buy box (the pointer comes over it first).
void ClickTileBuy(CReportView& board, CTradeCell& tile)
{
    CRect box = tile.GetLayoutRect(CTradeCell::R_BUY_BUTTON);
    tile.LocalRectToHost(box);
    const LPARAM at = MAKELPARAM(box.left + 40, box.top + 30);
    CWnd& host = board.GetCellWnd().GetHost();
    host.SendMessage(WM_MOUSEMOVE, 0, at);
    host.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    host.SendMessage(WM_LBUTTONUP, 0, at);
}

class TradeModeJourney : public Journey
{
protected:
    void SetUp() override
    {
        Journey::SetUp();
        ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kDealerWaitMs));
        CMainView* view = program.Frame()->GetMainView();
        board = dynamic_cast<CReportView*>(ViewOfKind(view, VIEW_KIND_BOARD));
        detail = dynamic_cast<CFenbiView*>(view->GetLayoutManager().m_pTradeDetail);
        ASSERT_TRUE(board && detail) << "the system page shows the board and the trade detail";
        // The board as tiles, as the default board of a new user shows it.
        CBusinessWnd::SetActive(board);
        program.Frame()->SendMessage(WM_COMMAND, kCmdShowTiles, 0);
        ASSERT_TRUE(WaitUntil([&] { return TradableTile() != nullptr; }, kDealerWaitMs)) << "no tile can trade: " << TilesSeen();
        notice = CTradeSettings::GetInstance()->Listen(
            [this](const tagTradeSettingChange& c) { ++heard[c.kind]; });
    }
    std::string TilesSeen()
    {
        std::string out;
        for (const auto& t : board->GetCellWnd().GetActiveTiles()) {
            auto* cell = dynamic_cast<CTradeCell*>(t.get());
            out += std::to_string(t->GetProductCode()) + (t->GetWidget()->m_bVisible ? "v" : "-") +
                   (cell && cell->GetBuyButton().m_bEnabled ? "e " : "- ");
        }
        return out;
    }
    // The first visible tile whose product can be traded now.
    CTradeCell* TradableTile()
    {
        for (const auto& t : board->GetCellWnd().GetActiveTiles())
            if (t->GetProductCode() != 0 && t->GetWidget()->m_bVisible)
                if (auto* cell = dynamic_cast<CTradeCell*>(t.get()); cell && cell->GetBuyButton().m_bEnabled)
                    return cell;
        return nullptr;
    }
    // Answers the trade disclaimer with "agree" while `act` runs.
    void Agreeing(const std::function<void()>& act)
    {
        ModalSteps agree;
        agree.Then<CDlgTradeMZSM>([](CDlgTradeMZSM& d) { ClickButton(d.m_btnAgree); });
        program.SetBlockHandler([&] { return agree.Drive(); });
        act();
        WaitUntil([&] { return agree.Done() && !FindShownWindow<CDlgTradeMZSM>(); }, kDealerWaitMs);
        program.SetBlockHandler(nullptr);
    }
    // What a person sees of the trade mode in each window.
    void ExpectModeShown(int mode)
    {
        const UINT modeText = mode == 1 ? 64006 : mode == 2 ? 64003 : 64000;
        EXPECT_EQ(detail->m_tradePanel.m_mode.m_strText, LoadLangText(modeText));
        EXPECT_EQ(detail->m_tradePanel.m_bLotsEnabled, mode != 0);
        CTradeCell* tile = TradableTile();
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->GetTradeMode(), mode);
        // The tile's lot box is there only while a fast mode is on.
        EXPECT_TRUE(WaitUntil([&] { return bool(tile->GetLotBox().IsWindowVisible()) == (mode != 0); }, kDealerWaitMs))
            << "lot box of mode " << mode;
    }
    void ExpectCloseModeShown(int mode)
    {
        const UINT text = mode == 0 ? 63505 : mode == 1 ? 63507 : 64103;
        EXPECT_EQ(GetPositionsPanel()->m_btnCloseMode.GetWindowTextString(), LoadLangText(text));
    }

    CReportView* board = nullptr;
    CFenbiView* detail = nullptr;
    CTradeSettings::CSubscription notice;
    std::map<ETradeSetting, int> heard;
};

} // namespace trademode

using trademode::TradeModeJourney;

TEST_F(TradeModeJourney, AModeSwitchedInAnyWindowHoldsInEveryWindowAndIsAnnouncedOnce)
{
    CTradeSettings* ts = CTradeSettings::GetInstance();
    ASSERT_EQ(ts->GetTradeMode(), 0);
    ASSERT_EQ(ts->GetCloseMode(), 0);
    ExpectModeShown(0);

    struct Row
    {
        const char* writer;
        ETradeSetting kind;
        std::function<void()> write;
        int value;
    };
    const Row rows[] = {
        {"preferences: one click", TS_TRADE_MODE,
         [&] {
             ModalSteps steps;
             steps.Then<CDlgTradeSetting>([](CDlgTradeSetting& d) { ClickButton(d.m_radioMode[1]); });
             steps.Then<CDlgTradeSetting>([](CDlgTradeSetting& d) { ClickButton(d.m_btnOK); });
             steps.Then<CDlgTradeMZSM>([](CDlgTradeMZSM& d) { ClickButton(d.m_btnAgree); });
             program.SetBlockHandler([&] { return steps.Drive(); });
             program.Frame()->PostMessage(WM_COMMAND, trademode::kCmdPreferences, 0);
             WaitUntil([&] { return steps.Done() && !FindShownWindow<CDlgTradeSetting>(); }, kDealerWaitMs);
             program.SetBlockHandler(nullptr);
         },
         1},
        // One click on the panel's mode button from one-click: back to the
        // ticket, without a question.
        {"quick-trade panel: ticket", TS_TRADE_MODE, [&] { detail->m_tradePanel.OnPriceButtonClick(ID_QUICK_MODE); }, 0},
        {"quick-trade panel: double click", TS_TRADE_MODE,
         [&] { Agreeing([&] { detail->m_tradePanel.OnPriceButtonClick(ID_QUICK_MODE); }); }, 2},
        {"positions panel: fast close by double click", TS_CLOSE_MODE,
         [&] { Agreeing([&] { ClickButton(GetPositionsPanel()->m_btnCloseMode); }); }, 2},
        {"positions panel: fast close", TS_CLOSE_MODE,
         [&] { Agreeing([&] { ClickButton(GetPositionsPanel()->m_btnCloseMode); }); }, 1},
        {"positions panel: dialog", TS_CLOSE_MODE, [&] { ClickButton(GetPositionsPanel()->m_btnCloseMode); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.writer);
        heard.clear();
        row.write();
        LoggedInProgram::Settle();
        const int now = row.kind == TS_TRADE_MODE ? ts->GetTradeMode() : ts->GetCloseMode();
        ASSERT_EQ(now, row.value);
        EXPECT_EQ(heard[row.kind], 1);
        EXPECT_EQ(heard.size(), 1u) << "only the setting written is announced";
        if (row.kind == TS_TRADE_MODE)
            ExpectModeShown(row.value);
        else
            ExpectCloseModeShown(row.value);
    }
}

TEST_F(TradeModeJourney, AfterOneClickIsSwitchedOffATileClickOpensTheTicketAndSendsNothing)
{
    CTradeData* store = CTradeData::GetInstance();
    CTradeSettings* ts = CTradeSettings::GetInstance();
    ASSERT_TRUE(ts->SetTradeMode(1));
    // The person switches one-click off on the quick-trade panel.
    detail->m_tradePanel.OnPriceButtonClick(ID_QUICK_MODE);
    ASSERT_EQ(ts->GetTradeMode(), 0);
    LoggedInProgram::Settle();
    const size_t positions = store->GetPositionCount();
    CTradeCell* tile = TradableTile();
    ASSERT_TRUE(tile);
    trademode::ClickTileBuy(*board, *tile);
    CDlgOdd* ticket = FindOrderTicket();
    ASSERT_TRUE(ticket && ticket->IsWindowVisible()) << "the click opened no ticket";
    EXPECT_EQ(ticket->m_nQuoteCode, tile->GetProductCode()) << "the ticket is for the tile's product";
    CDlgFlashTradeShow* flash = FindFlashTradePanel();
    EXPECT_TRUE(!flash || !flash->IsWindowVisible()) << "a one-click order went out";
    LoggedInProgram::Settle(3);
    EXPECT_EQ(store->GetPositionCount(), positions);
    ticket->OnCancel();
}

TEST_F(TradeModeJourney, ARefusedOrderLeavesTheLastLotsAndAnAcceptedOneSetsThem)
{
    CTradeData* store = CTradeData::GetInstance();
    CTradeCell* tile = TradableTile();
    ASSERT_TRUE(tile);
    const DWORD code = tile->GetProductCode();
    auto gold = store->FindProductByName(CodeIntToString(code));
    ASSERT_TRUE(gold && gold->pSymbol);
    CTradeSettings* ts = CTradeSettings::GetInstance();
    auto submit = [&](double lots) {
        OpenOrderDialogForSymbol(code, 0, 0);
        CDlgOdd* ticket = FindOrderTicket();
        EXPECT_TRUE(ticket && ticket->IsWindowVisible());
        if (!ticket) return -1;
        CString text;
        text.Format(u"%.2f", lots);
        ticket->m_editLots.SetWindowText(text);
        WaitUntil([&] { return ticket->m_quote.dValues[1] > 0 && ticket->m_quote.dValues[2] > 0; }, kDealerWaitMs);
        ticket->SendMessage(WM_ODD_SUBMIT);
        WaitUntil([&] { return ticket->m_nSubmitState == 2 || !program.seen().boxes.empty(); }, kDealerWaitMs);
        const int result = ticket->m_nSubmitState == 2 ? ticket->m_nLastResult : -2;
        ticket->OnCancel();
        return result;
    };
    // An accepted order: its lots become the product's last lots.
    const double lots = std::max(0.20, gold->pSymbol->MinVolume);
    CString lotsText;
    lotsText.Format(u"%.2f", lots);
    ASSERT_EQ(submit(lots), 0);
    EXPECT_DOUBLE_EQ(ts->GetLastLots(gold->strSourceName), lots);
    // The account cannot carry the product's largest size: refused.
    program.Reset();
    EXPECT_NE(submit(gold->pSymbol->MaxVolume), 0);
    EXPECT_DOUBLE_EQ(ts->GetLastLots(gold->strSourceName), lots);
    // The product's tile offers the accepted lots, not the refused ones.
    ASSERT_TRUE(ts->SetTradeMode(1));
    LoggedInProgram::Settle();
    EXPECT_TRUE(WaitUntil([&] { return tile->GetLotBox().GetWindowTextString() == lotsText; }, kDealerWaitMs))
        << tile->GetLotBox().GetWindowTextString().ToUtf8();
}

// The contract specification from a tile's menu means the selected tile's product, whichever
// row the hidden grid had in focus.
TEST_F(TradeModeJourney, TheSpecificationFromATileIsThatTilesProduct)
{
    CTradeCell* tile = TradableTile();
    ASSERT_TRUE(tile);
    CTradeVirtualWnd& host = board->GetCellWnd().GetHost();
    const auto& tiles = board->GetCellWnd().GetActiveTiles();
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].get() == tile) host.SetSelectedCell(int(i));
    ASSERT_EQ(host.GetSelectedTile(), static_cast<IBoardTile*>(tile));
    DWORD shown = 0;
    ModalSteps steps;
    steps.Then<CDlgSpecifications>([&](CDlgSpecifications& d) {
        shown = DWORD(d.m_nCodeId);
        d.EndDialog(IDCANCEL);
    });
    program.SetBlockHandler([&] { return steps.Drive(); });
    board->PostMessage(WM_COMMAND, ID_BOARD_SPECIFICATION, 0);
    EXPECT_TRUE(WaitUntil([&] { return steps.Done() && !FindShownWindow<CDlgSpecifications>(); }, kDealerWaitMs));
    program.SetBlockHandler(nullptr);
    EXPECT_EQ(shown, tile->GetProductCode());
}

namespace trademode {

// The tile of that product among the visible tiles that can trade now.
CTradeCell* TradableTileWhere(CReportView& board, const std::function<bool(const tagTradeProduct&)>& wanted)
{
    for (const auto& t : board.GetCellWnd().GetActiveTiles()) {
        auto* cell = dynamic_cast<CTradeCell*>(t.get());
        if (!cell || !t->GetWidget()->m_bVisible || !cell->GetBuyButton().m_bEnabled) continue;
        auto product = CTradeData::GetInstance()->FindProductByName(CodeIntToString(t->GetProductCode()));
        if (product && product->pSymbol && wanted(*product)) return cell;
    }
    return nullptr;
}

// The lots of the account's open positions in the product of that trade name.
double OpenLots(const CString& name)
{
    std::map<DWORD, std::shared_ptr<_st_Data2_Pos>> positions;
    CTradeData::GetInstance()->GetPositionsCopy(positions);
    double lots = 0;
    for (const auto& [id, p] : positions)
        if (p && p->Symbol == name) lots += p->volume;
    return lots;
}

// The keyboard's key, to the window that has the focus.
void Key(Qt::Key key)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_TRUE(target) << "no window has the keyboard";
    QTest::keyClick(target, key);
}

} // namespace trademode

// A person clicks into a tile's lot box, rubs its text out and types a size:
// the digits go into the box, not into the keyboard wizard, and the next
// one-click order goes out with that size. A product the dealer gives no
// lot choices still offers a size an order can go with.
TEST_F(TradeModeJourney, DigitsTypedIntoATileLotBoxAreItsSizeAndTheWizardStaysShut)
{
    CTradeSettings* ts = CTradeSettings::GetInstance();
    ASSERT_TRUE(ts->SetTradeMode(1));
    LoggedInProgram::Settle(2);
    for (bool withChoices : {true, false}) {
        SCOPED_TRACE(withChoices ? "product with lot choices" : "product without lot choices");
        CTradeCell* tile = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            tile = trademode::TradableTileWhere(*board, [&](const tagTradeProduct& p) {
                return p.pSymbol->PresetVolumes.empty() != withChoices;
            });
            return tile && tile->GetLotBox().IsWindowVisible();
        }, kDealerWaitMs)) << TilesSeen();
        CTradeCombobox& box = tile->GetLotBox();
        auto product = CTradeData::GetInstance()->FindProductByName(CodeIntToString(tile->GetProductCode()));
        ASSERT_TRUE(product);
        // What the box offers before anything is typed is a size an order takes.
        const CString offered = box.GetWindowTextString();
        EXPECT_GT(std::atof(offered.ToUtf8().c_str()), 0.0) << offered.ToUtf8();
        EXPECT_GE(std::atof(offered.ToUtf8().c_str()) + 1e-9, product->pSymbol->MinVolume) << offered.ToUtf8();

        // A click right of the box's text (the caret goes to its end), as the mouse gives it.
        program.Frame()->GetWidget()->activateWindow();
        QWidget* w = box.GetWidget();
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() - 20, w->height() / 2));
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == w; })) << "the click left the keyboard elsewhere";
        EXPECT_FALSE(box.GetDroppedState()) << "a click on the text opened the list";
        for (int i = 0; i < offered.GetLength(); ++i) trademode::Key(Qt::Key_Backspace);
        // Digit by digit: a size of two decimals, typed as a person does.
        QTest::keyClicks(QApplication::focusWidget(), "0.35");
        LoggedInProgram::Settle(2);
        EXPECT_EQ(box.GetWindowTextString(), CString(u"0.35"));
        CDLGKeyAngel* wizard = CDLGKeyAngel::GetInstance();
        EXPECT_TRUE(!wizard || !wizard->IsWindowVisible()) << "the typed digits opened the keyboard wizard";
        EXPECT_EQ(QApplication::focusWidget(), w) << "the box lost the keyboard while typed into";

        // The one-click order takes the typed size.
        const double before = trademode::OpenLots(product->pSymbol->Name);
        trademode::ClickTileBuy(*board, *tile);
        EXPECT_TRUE(WaitUntil([&] { return trademode::OpenLots(product->pSymbol->Name) > before + 0.34; }, kDealerWaitMs))
            << "open lots of " << product->pSymbol->Name.ToUtf8() << " stayed " << trademode::OpenLots(product->pSymbol->Name);
        EXPECT_NEAR(trademode::OpenLots(product->pSymbol->Name) - before, 0.35, 1e-6);
    }
}
