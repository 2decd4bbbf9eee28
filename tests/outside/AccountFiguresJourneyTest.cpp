// The account's figures as a person checks them against the dealer's books:
// a gold bought and a euro sold, the market moved so that one wins and one
// loses. Each position's floating profit is its price move at the price the
// list shows, with its sign; the account line and the account window add
// them up to the equity, the free margin and the margin level of the
// dealer's balance and margin, as the mini window's account lines do (whose
// list of products opens the ticket on the side of the price clicked), also
// after a restart.
#include "driver/OrderSteps.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace outside;

namespace {

// A shown amount ("100,012.34", "-3.20", "425531.91%"); none for "---" or no text.
std::optional<double> Amount(std::string text)
{
    std::string plain;
    for (char ch : text)
        if (ch != ',') plain += ch;
    if (!plain.empty() && plain.back() == '%') plain.pop_back();
    char* end = nullptr;
    const double v = std::strtod(plain.c_str(), &end);
    if (plain.empty() || end != plain.c_str() + plain.size()) return std::nullopt;
    return v;
}

double Cents(double v) { return std::round(v * 100.0) / 100.0; }

} // namespace

class AccountFigures : public OrderJourney
{
protected:
    static constexpr const char* kGold = "伦敦金";
    static constexpr const char* kEuro = "欧元美元";

    // A position as the dealer booked it, with what a point of its price is
    // worth (both products are quoted in the account's dollars).
    struct Booked
    {
        std::string product, symbol;
        bool buy = true;
        double open = 0, volume = 0, contract = 0;
    };
    Booked Position(const std::string& product, const std::string& symbol, double contract)
    {
        const auto rows =
            dealer->Query("SELECT dr, price, volume FROM positions WHERE status = 1 AND symbol = '" + symbol + "'");
        Booked b;
        b.product = product;
        b.symbol = symbol;
        b.contract = contract;
        if (rows.size() == 1) {
            b.buy = rows[0][0] != "2";
            b.open = std::stod(rows[0][1]);
            b.volume = std::stod(rows[0][2]);
        }
        return b;
    }
    // The dealer's quote of the product now: the bid and the ask.
    std::optional<std::pair<double, double>> DealerQuote(const std::string& symbol)
    {
        std::string body;
        if (dealer->Http("GET", "/demo/quote?symbol=" + symbol, &body) != 200) return std::nullopt;
        const size_t bid = body.find("\"bid\":"), ask = body.find("\"ask\":");
        if (bid == std::string::npos || ask == std::string::npos) return std::nullopt;
        return std::make_pair(std::strtod(body.c_str() + bid + 6, nullptr),
                              std::strtod(body.c_str() + ask + 6, nullptr));
    }
    bool MovePrice(const std::string& symbol, double bid) { return dealer->MovePrice(symbol, bid); }

    // The figure right of a label of the account's figures in a window of
    // the class, the positions lists' column titles left aside.
    static std::optional<double> Figure(const Census& c, const std::string& label, const std::string& inClass)
    {
        const CensusWindow* lists[] = {PanelGrid(c, false), PanelGrid(c, true)};
        for (const CensusText& at : c.TextsEqual(label, inClass)) {
            bool title = false;
            for (const CensusWindow* g : lists)
                title = title || (g && g->rect.Contains(at.rect.CenterX(), at.rect.CenterY()));
            if (title) continue;
            const CensusText* best = nullptr;
            for (const CensusText& t : c.Texts())
                if (t.window == at.window && t.rect.y == at.rect.y && t.rect.x > at.rect.x &&
                    (!best || t.rect.x < best->rect.x))
                    best = &t;
            return best ? Amount(best->text) : std::nullopt;
        }
        return std::nullopt;
    }
    struct Shown
    {
        std::optional<double> balance, equity, margin, free, floating, level;
    };
    static Shown Read(const Census& c, const std::string& inClass)
    {
        Shown s;
        s.balance = Figure(c, "余额", inClass);
        s.equity = Figure(c, "净值", inClass);
        s.margin = Figure(c, "占用保证金", inClass);
        s.free = Figure(c, "可用保证金", inClass);
        s.floating = Figure(c, "浮动盈亏", inClass);
        s.level = Figure(c, "保证金比例", inClass);
        return s;
    }

    // Where a look shows each position's floating profit: in the list of
    // open positions, in the summary beside it, or nowhere (the mini
    // window), when the figures add up the dealer's quotes instead.
    enum class Rows
    {
        List,
        Summary,
        None
    };

    // The cell of the product's row under the column's title in the mini
    // window's list of products.
    static std::optional<CensusText> MiniListCell(const Census& c, const std::string& product, const std::string& title)
    {
        const CensusWindow* mini = c.Find(kMiniWindow);
        if (!mini) return std::nullopt;
        std::optional<CensusText> head, row;
        for (const CensusText& t : c.Texts()) {
            const CensusWindow* w = c.ById(t.window);
            if (!w || w == mini || !c.Within(*w, *mini)) continue;
            if (t.text == title) head = t;
            if (t.text == product) row = t;
        }
        if (!head || !row) return std::nullopt;
        for (const CensusText& t : c.Texts())
            if (t.window == head->window && t.rect.y == row->rect.y && t.rect.x == head->rect.x) return t;
        return std::nullopt;
    }

    // The summary when it shows, else the list.
    static Rows RowsShown(const Census& c) { return PanelGrid(c, true) ? Rows::Summary : Rows::List; }

    // What in one look disagrees with the books and the prices the list
    // shows; empty when every figure holds.
    std::string Disagreements(const Census& c, const std::vector<Booked>& books, const Shown& s, Rows where)
    {
        std::ostringstream out;
        const double balance = DealerBalance();
        const double margin = std::stod(dealer->Value("SELECT margin FROM balances LIMIT 1"));
        double rows = 0;
        for (const Booked& b : books) {
            // A buy closes at the bid, a sell at the ask.
            const auto quote = DealerQuote(b.symbol);
            const double side = quote ? (b.buy ? quote->first : quote->second) : 0;
            const auto price = where == Rows::None ? std::optional<double>(side) : PositionCell(c, b.product, "当前价");
            const auto profit =
                where == Rows::None ? std::nullopt : PositionCell(c, b.product, "浮动盈亏", where == Rows::Summary);
            if (!price || (where != Rows::None && !profit)) {
                out << b.product << ": no price or profit shows; ";
                continue;
            }
            if (std::fabs(*price - side) > 1e-6 * side)
                out << b.product << " shows the price " << *price << ", not its " << (b.buy ? "bid " : "ask ") << side
                    << "; ";
            // A buy gains when the price it closes at rises, a sell when it falls.
            const double expected = (b.buy ? *price - b.open : b.open - *price) * b.contract * b.volume;
            if (profit && std::fabs(*profit - expected) > 0.011)
                out << b.product << " shows " << *profit << " at " << *price << ", opened at " << b.open << ", not "
                    << expected << "; ";
            rows += profit ? *profit : Cents(expected);
        }
        auto check = [&](const char* what, const std::optional<double>& v, double expected, double within) {
            if (!v)
                out << what << " shows no number; ";
            else if (std::fabs(*v - expected) > within)
                out << what << " shows " << *v << ", not " << expected << "; ";
        };
        check("余额", s.balance, Cents(balance), 0.001);
        check("浮动盈亏", s.floating, rows, 0.011 * books.size());
        const double floating = s.floating.value_or(rows);
        check("净值", s.equity, Cents(balance) + floating, 0.011);
        check("占用保证金", s.margin, Cents(margin), 0.001);
        check("可用保证金", s.free, Cents(balance) + floating - Cents(margin), 0.011);
        // The equity over the margin, in percent: within what a cent of the
        // equity and the margin's rounding to cents move it.
        const double equity = s.equity.value_or(balance + floating);
        const double level = equity / margin * 100.0;
        check("保证金比例", s.level, level, 0.02 + 1.1 / margin + level * std::fabs(margin - Cents(margin)) / margin);
        return out.str();
    }
};

TEST_F(AccountFigures, EachFloatingProfitHasItsSignAndTheAccountAddsThemToTheDealersBooks)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(BuyProductThroughTicket(kGold)) << census.Dump();
    ASSERT_TRUE(SellProductThroughTicket(kEuro)) << census.Dump();
    const std::vector<Booked> books{Position(kGold, "XAUUSD", 100), Position(kEuro, "EURUSD", 100000)};
    ASSERT_TRUE(books[0].buy && books[0].volume > 0) << "the gold was not bought";
    ASSERT_TRUE(!books[1].buy && books[1].volume > 0) << "the euro was not sold";

    // Both rise by far more than their spreads and their walk: the gold
    // bought wins, the euro sold loses.
    ASSERT_TRUE(MovePrice("XAUUSD", books[0].open * 1.02));
    ASSERT_TRUE(MovePrice("EURUSD", books[1].open * 1.01));
    auto signs = [&](const Census& c, bool summary) {
        const auto gold = PositionCell(c, kGold, "浮动盈亏", summary);
        const auto euro = PositionCell(c, kEuro, "浮动盈亏", summary);
        return gold && euro && *gold > 0 && *euro < 0;
    };

    // The summary beside the list (shown with the positions): each product's
    // floating profit.
    if (!PanelGrid(Look(), true)) {
        ASSERT_TRUE(ClickControl(kSummaryButton));
    }
    std::string why;
    const bool summaryAgrees = WaitUntil([&](const Census& c) {
        why = Disagreements(c, books, Read(c, kPositionsPanel), Rows::Summary);
        return why.empty() && signs(c, true);
    });
    SavePicture("positions-summary");
    EXPECT_TRUE(summaryAgrees) << "the positions summary: " << why;

    // The list of open positions alone, wide enough for its profit column.
    ASSERT_TRUE(ClickControl(kSummaryButton));
    const bool listAgrees = WaitUntil([&](const Census& c) {
        why = Disagreements(c, books, Read(c, kPositionsPanel), Rows::List);
        return why.empty() && !PanelGrid(c, true) && signs(c, false);
    });
    SavePicture("positions-list");
    EXPECT_TRUE(listAgrees) << "the list of open positions: " << why;

    // The account window of the Trade menu shows the same figures.
    ASSERT_TRUE(ChooseMenu({"交易(T)", "账户窗口"}));
    ASSERT_TRUE(WaitWindow(kAccountSummary)) << census.Dump();
    const bool windowAgrees = WaitUntil([&](const Census& c) {
        why = Disagreements(c, books, Read(c, kAccountSummary), RowsShown(c));
        return why.empty();
    });
    SavePicture("account-window");
    EXPECT_TRUE(windowAgrees) << "the account window: " << why;
    screen.Key("Escape");
    ASSERT_TRUE(WaitGone(kAccountSummary));

    // The mini window's account lines, the main frame put away: the
    // floating profit is the positions' at the dealer's quotes.
    const CensusWindow* mini = census.Control(kMiniModeButton);
    ASSERT_TRUE(mini) << census.Dump();
    ClickAt(mini->rect);
    ASSERT_TRUE(WaitWindow(kMiniWindow));
    const bool miniAgrees = WaitUntil([&](const Census& c) {
        why = Disagreements(c, books, Read(c, kMiniWindow), Rows::None);
        const auto floating = Figure(c, "浮动盈亏", kMiniWindow);
        return why.empty() && floating && *floating > 0;
    });
    SavePicture("mini-window");
    EXPECT_TRUE(miniAgrees) << "the mini window: " << why;
    // A price in its list opens the order ticket for the product, on the
    // side of the price clicked.
    for (const auto& [title, side] : {std::pair{"卖出价", kTicketMarketSell}, std::pair{"买入价", kTicketMarketBuy}}) {
        std::optional<CensusText> price;
        ASSERT_TRUE(WaitUntil([&](const Census& c) { return (price = MiniListCell(c, kGold, title)).has_value(); }))
            << title;
        ClickAt(price->rect);
        ASSERT_TRUE(WaitWindow(kOrderTicket)) << title;
        EXPECT_TRUE(WaitUntil([&](const Census& c) {
            const CensusWindow* chosen = c.Control(side);
            return chosen && chosen->checked && c.Text(kGold, kOrderTicket).has_value();
        })) << "the ticket from "
            << title << " is not for the gold on that side";
        ASSERT_TRUE(CloseTicket());
    }
    ASSERT_TRUE(ClickControl(kMiniLeave));
    ASSERT_TRUE(WaitGone(kMiniWindow));

    // The program starts again with the positions open: the figures come
    // back with the positions the dealer lists.
    ASSERT_TRUE(RestartAndLogIn());
    const bool restartAgrees = WaitUntil([&](const Census& c) {
        why = Disagreements(c, books, Read(c, kPositionsPanel), RowsShown(c));
        return why.empty() && signs(c, RowsShown(c) == Rows::Summary);
    });
    SavePicture("after-restart");
    EXPECT_TRUE(restartAgrees) << "the positions panel after a restart: " << why;
}

JOURNEY_UNDER_WINDOW_MANAGER(AccountFigures, EachFloatingProfitHasItsSignAndTheAccountAddsThemToTheDealersBooks);
