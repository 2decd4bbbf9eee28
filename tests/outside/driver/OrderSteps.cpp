#include "driver/OrderSteps.h"

#include "driver/Readings.h"

#include <cmath>
#include <cstdio>

namespace outside {

namespace {

// The ticket's price box: the edit on the line of its "价格" label.
std::optional<CensusWindow> TicketPriceBox(const Census& c)
{
    const CensusWindow* d = c.Find("CDlgOdd");
    const auto label = c.Text("价格", "CDlgOdd");
    if (!d || !label) return std::nullopt;
    for (const CensusWindow& w : c.Windows())
        if (w.cls == "QLineEdit" && c.Within(w, *d) && w.rect.Contains(w.rect.x, label->rect.CenterY())) return w;
    return std::nullopt;
}

} // namespace

bool OrderJourney::PlaceBuyLimit(std::string& product) { return PlaceBuyLimitAt({}, product); }

bool OrderJourney::PlaceBuyLimitAt(const std::string& price, std::string& product)
{
    screen.Key("F4");
    if (!WaitWindow("CDlgOdd")) return false;
    for (const CensusWindow& w : census.Windows())
        if (w.cls == "CComboBox" && census.Within(w, *census.Find("CDlgOdd"))) product = w.text;
    if (product.empty() || !ClickText("挂单", "CDlgOdd") || !ClickControl("CDlgOdd", 2206)) return false; // 买入限价
    // The box offers the market's price; a tenth below it the order waits.
    std::optional<CensusWindow> box;
    if (!WaitUntil(
            [&](const Census& c) { return (box = TicketPriceBox(c)) && (!price.empty() || !box->text.empty()); }))
        return false;
    std::string typed = price;
    if (typed.empty()) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.3f", std::floor(std::stod(box->text) * 0.9));
        typed = text;
    }
    const std::string before = dealer->Value("SELECT COUNT(*) FROM orders");
    TypeInto(box->rect, typed);
    if (!ClickControl("CDlgOdd", 1362) || !WaitText("挂单已提交", "CDlgOdd")) return false;
    if (dealer->Value("SELECT COUNT(*) FROM orders") == before) return false;
    return ClickControl("CDlgOdd", 1363) && WaitGone("CDlgOdd");
}

bool OrderJourney::CancelPendingOrder(const std::string& product)
{
    if (!WaitUntil([&](const Census& c) { return PanelTab(c, "挂单").rfind("挂单(", 0) == 0; })) return false;
    if (!ClickText(PanelTab(census, "挂单"), "CDlgIndent")) return false;
    const auto row = WaitText(product, "CGridCtrl2");
    if (!row) return false;
    RightClickAt(row->rect);
    if (!ChoosePopup("撤单") || !ClickControl("CDlgMessage", 1)) return false; // 确定要撤销该挂单吗？ 确定
    if (!WaitFor([&] { return dealer->Value("SELECT COUNT(*) FROM orders WHERE status = 1") == "0"; }, kWaitMs))
        return false;
    return WaitUntil([&](const Census& c) { return PanelTab(c, "挂单") == "挂单"; });
}

} // namespace outside
