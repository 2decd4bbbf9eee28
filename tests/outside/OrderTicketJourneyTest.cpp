// A person placing orders through the order ticket with the keyboard and its
// buttons: a lots preset fills the lots box, Enter sends the order (pressed
// twice, one order still), a buy limit above the market is refused before
// anything leaves, and a pending order opened for a change is sent again only
// when something in it changed; a buy with a stop-loss typed into the stops
// section carries that stop to the dealer.
#include "driver/OrderSteps.h"
#include "driver/Readings.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace outside;

class OrderTicketJourney : public OrderJourney
{
protected:
    std::string OpenPositions() { return dealer->Value("SELECT COUNT(*) FROM positions WHERE status = 1"); }
    std::string Orders() { return dealer->Value("SELECT COUNT(*) FROM orders"); }
    // The price box of the ticket once it holds a price.
    std::optional<CensusWindow> PriceBox()
    {
        std::optional<CensusWindow> box;
        WaitUntil([&](const Census& c) { return (box = TicketBox(c, "价格")) && !box->text.empty(); });
        return box;
    }
    // The value written with as many decimals as `like` has.
    static std::string Price(double v, const std::string& like)
    {
        const size_t dot = like.find('.');
        const int decimals = dot == std::string::npos ? 0 : static_cast<int>(like.size() - dot - 1);
        char text[32];
        std::snprintf(text, sizeof(text), "%.*f", decimals, v);
        return text;
    }
    // Answers the message box that says `words` with its first button.
    bool Refused(const std::string& words)
    {
        if (!WaitUntil([&](const Census& c) { return !c.TextsContaining(words, kMessageBox).empty(); })) return false;
        return ClickControl(kMessageBoxFirst) && WaitGone(kMessageBox);
    }
};

TEST_F(OrderTicketJourney, APresetAndTwoEntersSendOneOrderAndAPendingOrderIsCheckedBeforeItLeaves)
{
    ASSERT_TRUE(StartFromDemoLink());

    // ---- a market order: a preset's lots, sent with Enter pressed twice ----
    // A product whose lots choices the dealer gives (the presets show them).
    const std::string product = "欧元美元";
    ASSERT_FALSE(TicketLotsFor(product).empty()) << census.Dump();
    const CensusWindow* preset = nullptr;
    std::string presetText;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* d = c.Find(kOrderTicket);
        preset = d ? c.Control(*d, kTicketThirdLotPreset) : nullptr;
        if (preset) presetText = preset->text;
        return !presetText.empty();
    })) << "the ticket shows no lots presets";
    const double presetLots = std::stod(presetText);
    ASSERT_TRUE(ClickControl(kTicketThirdLotPreset));
    std::optional<CensusWindow> lots;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        return (lots = TicketBox(c, "手数")) && lots->text == Price(presetLots, "0.00");
    })) << "the lots box after the preset "
        << presetText << ": " << (lots ? lots->text : "none");
    const int before = std::stoi(OpenPositions());
    ClickAt(lots->rect); // the keyboard in the ticket, as a person gives it
    screen.Key("Return");
    screen.Key("Return");
    ASSERT_TRUE(WaitText("市价单已成交", kOrderTicket)) << census.Dump();
    const std::string posId = dealer->Value("SELECT id FROM positions WHERE status = 1 ORDER BY id DESC LIMIT 1");
    EXPECT_NEAR(std::stod(dealer->Value("SELECT volume FROM positions WHERE id = " + posId)), presetLots, 1e-9);
    ASSERT_TRUE(ClickControl(kTicketToPositions));
    ASSERT_TRUE(WaitGone(kOrderTicket));
    ASSERT_TRUE(PositionRow(product));

    // ---- a buy limit above the market: refused, nothing leaves ----
    const std::string ordersBefore = Orders();
    screen.Key("F4");
    ASSERT_TRUE(WaitWindow(kOrderTicket));
    ASSERT_TRUE(ClickText("挂单", kOrderTicket));
    ASSERT_TRUE(ClickControl(kTicketBuyLimit));
    auto box = PriceBox();
    ASSERT_TRUE(box);
    const std::string offered = box->text;
    TypeInto(box->rect, Price(std::stod(offered) * 1.2, offered));
    ASSERT_TRUE(ClickControl(kTicketSend));
    ASSERT_TRUE(Refused("挂单价格不在允许范围内")) << census.Dump();
    EXPECT_TRUE(census.Find(kOrderTicket)) << "the form went with the refusal";
    EXPECT_EQ(Orders(), ordersBefore);

    // ---- the same form with a price below the market: the order waits ----
    const std::string waiting = Price(std::stod(offered) * 0.98, offered);
    box = PriceBox();
    ASSERT_TRUE(box);
    TypeInto(box->rect, waiting);
    ASSERT_TRUE(ClickControl(kTicketSend));
    ASSERT_TRUE(WaitText("挂单已提交", kOrderTicket)) << census.Dump();
    ASSERT_TRUE(ClickControl(kTicketToPositions));
    ASSERT_TRUE(WaitGone(kOrderTicket));
    const std::string orderId = dealer->Value("SELECT id FROM orders WHERE status = 1 ORDER BY id DESC LIMIT 1");
    const double placed = std::stod(dealer->Value("SELECT price FROM orders WHERE id = " + orderId));
    EXPECT_NEAR(placed, std::stod(waiting), 1e-9);
    // Requests are numbered from 257 on in a run, each after the one before.
    const int placedSeq = std::stoi(dealer->Value("SELECT seq FROM orders WHERE id = " + orderId));
    EXPECT_GT(placedSeq, 256);

    // ---- that order opened for a change ----
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return PanelTab(c, "挂单").rfind("挂单(", 0) == 0; }));
    ASSERT_TRUE(ClickText(PanelTab(census, "挂单"), kPositionsPanel));
    const auto row = WaitText(product, kPanelGrid);
    ASSERT_TRUE(row);
    RightClickAt(row->rect);
    ASSERT_TRUE(ChoosePopup("修改"));
    ASSERT_TRUE(WaitWindow(kOrderTicket));
    // Its caption names the order being changed.
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* d = c.Find(kOrderTicket);
        return d && (d->text + d->title).find("#" + orderId) != std::string::npos;
    })) << "the ticket does not name the order: "
        << census.Dump();
    // Nothing changed: said so, nothing sent.
    box = PriceBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, waiting);
    ASSERT_TRUE(ClickControl(kTicketSend));
    ASSERT_TRUE(Refused("挂单没有任何修改")) << census.Dump();
    // A new price: the dealer's order moves, and no second order is made.
    const std::string moved = Price(placed * 0.99, waiting);
    box = PriceBox();
    ASSERT_TRUE(box);
    TypeInto(box->rect, moved);
    ASSERT_TRUE(ClickControl(kTicketSend));
    EXPECT_TRUE(WaitFor(
        [&] {
            return std::fabs(std::stod(dealer->Value("SELECT price FROM orders WHERE id = " + orderId)) -
                             std::stod(moved)) < 1e-9;
        },
        kWaitMs, "the dealer's order at the new price"));
    EXPECT_EQ(Orders(), std::to_string(std::stoi(ordersBefore) + 1));
    EXPECT_GT(std::stoi(dealer->Value("SELECT seq FROM orders WHERE id = " + orderId)), placedSeq)
        << "the change went out under an old request number";

    // ---- a buy with a stop-loss ----
    screen.Key("Escape");
    ASSERT_TRUE(WaitGone(kOrderTicket));
    ASSERT_FALSE(TicketLotsFor(product).empty());
    ASSERT_TRUE(ClickControl(kTicketStopSection));
    ASSERT_TRUE(ClickControl(kTicketStopLossTick));
    // The stop-loss box, on the line of its tick, offers a level once ticked.
    std::optional<CensusWindow> slBox;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* d = c.Find(kOrderTicket);
        const CensusWindow* tick = d ? c.Control(*d, kTicketStopLossTick) : nullptr;
        slBox.reset();
        for (const CensusWindow& w : c.Windows())
            if (tick && w.cls == "QLineEdit" && w.enabled && c.Within(w, *d) &&
                w.rect.Contains(w.rect.x, tick->rect.CenterY()))
                slBox = w;
        return slBox && !slBox->text.empty() && slBox->text.find_first_not_of("0123456789.") == std::string::npos;
    })) << "the ticked stop-loss offers no level: "
        << census.Dump();
    const std::string stop = Price(std::stod(slBox->text) * 0.97, slBox->text);
    TypeInto(slBox->rect, stop);
    ASSERT_TRUE(ClickControl(kTicketSend));
    ASSERT_TRUE(WaitText("市价单已成交", kOrderTicket)) << census.Dump();
    const std::string stopped = dealer->Value("SELECT id FROM positions WHERE status = 1 ORDER BY id DESC LIMIT 1");
    EXPECT_NE(stopped, posId);
    EXPECT_NEAR(std::stod(dealer->Value("SELECT sl FROM positions WHERE id = " + stopped)), std::stod(stop), 1e-9);
    ASSERT_TRUE(ClickControl(kTicketToPositions));
    ASSERT_TRUE(WaitGone(kOrderTicket));

    // Two Enters made one position, the buy with a stop the other.
    EXPECT_EQ(std::stoi(OpenPositions()), before + 2);
}
// Enter goes where the keyboard is, and the refusals are message boxes in
// front of the ticket: as on a person's desktop too.
JOURNEY_UNDER_WINDOW_MANAGER(OrderTicketJourney,
                             APresetAndTwoEntersSendOneOrderAndAPendingOrderIsCheckedBeforeItLeaves);
