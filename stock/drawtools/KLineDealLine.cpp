// The trade-line layer's lines: built from the trade data store for the
// chart's product, kept current by the change notifications, and the
// switches that choose which families are shown.
#include "drawtools/KLineDealLine.h"

#include "core/StringConv.h"
#include "core/UserUsageHabit.h"
#include "kline/KLineView.h"
#include "kline/KLineWnd.h"
#include "marketdata/MarketFormat.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeResults.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

// Keeps a chart's list of trade lines in step with the trade data store. Rebuild throws the list
// away and fills it again in time order, while ApplyTradeChange touches only the lines of one
// position or order; both finish by recomputing the two average lines from the store's totals.
// Nothing is cached about the trades beyond the line items, so the store must already hold the new
// state when either is called. The current line, the tip text and the installed trading provider
// are shared by all charts of the process; the lines and switches belong to one chart.
constexpr LPCWSTR kSwitchSection = u"ChartParas";

// Without a provider the chart's calls go to the trading controller.
class CControllerDealLineTrading : public IDealLineTrading
{
public:
    void ApplyChartLineDrag(DWORD codeId, DWORD id, int kind, double price) override
    {
        // The dialog is looked up at each call, so its pointer is never held here; while there is
        // none, the request is dropped silently.
        if (CGoldTraderDlg* dlg = GetGoldTraderDlg()) dlg->ApplyChartLineDrag(codeId, id, kind, price);
    }
    void CloseOrCancelChartLine(DWORD id, int kind) override
    {
        if (CGoldTraderDlg* dlg = GetGoldTraderDlg()) dlg->CloseOrCancelChartLine(id, kind);
    }
    void OpenChartLineModify(DWORD codeId, DWORD id, int kind) override
    {
        if (CGoldTraderDlg* dlg = GetGoldTraderDlg()) dlg->OpenChartLineModify(codeId, id, kind);
    }
};

IDealLineTrading*& InstalledTrading()
{
    static IDealLineTrading* trading = nullptr;
    return trading;
}

// Stop-loss and take-profit values this close to zero count as not set: 0.0005 draws no line,
// 0.001 does.
bool IsNoPrice(double v) { return v > -0.001 && v < 0.001; }

// Group code 3 covers kinds 0 to 2 and group code 7 covers kinds 4 to 6; another code matches only
// its own kind. The range tests rely on the numeric order of EDealLineKind.
bool InGroup(int lineKind, int kind)
{
    if (kind == DEAL_LINE_GROUP_POSITION) return lineKind >= DEAL_LINE_POSITION && lineKind <= DEAL_LINE_POSITION_TP;
    if (kind == DEAL_LINE_GROUP_ORDER) return lineKind >= DEAL_LINE_ORDER && lineKind <= DEAL_LINE_ORDER_TP;
    return lineKind == kind;
}

// The stop-loss and take-profit lines follow their position or order line.
void AppendWithStops(const tagDealLineItem& base, double sl, double tp,
                     std::vector<std::unique_ptr<tagDealLineItem>>& out)
{
    out.push_back(std::make_unique<tagDealLineItem>(base));
    for (int i = 0; i < 2; ++i) {
        const double price = i == 0 ? sl : tp;
        if (IsNoPrice(price)) continue;
        auto stop = std::make_unique<tagDealLineItem>(base);
        // Stop loss is the base kind plus 1 and take profit plus 2, so an order (4) gives 5 and 6.
        // With no stop loss set, a position yields kinds 0 and 2. The copy keeps the id and time
        // key of its base, which is how group removal finds it and how sorting keeps it beside its
        // base.
        stop->nKind = uint16_t(base.nKind + 1 + i);
        stop->dPrice = price;
        stop->nLabelPos = 1;
        out.push_back(std::move(stop));
    }
}

} // namespace

// The pointer is stored, not owned: the provider must stay alive while it is installed. Passing
// null brings the controller default back.
void SetDealLineTrading(IDealLineTrading* trading) { InstalledTrading() = trading; }

IDealLineTrading* GetDealLineTrading()
{
    static CControllerDealLineTrading controller;
    return InstalledTrading() ? InstalledTrading() : &controller;
}

DWORD DealLineCodeOfProduct(const tagTradeProduct& product)
{
    // The quote code text (up to three characters) is the product's chart code.
    if (!product.strSourceName.empty()) return CodeStringToInt(product.strSourceName.c_str());
    return product.nQuoteCodeId;
}

// The switches are reduced to 0 or 1. The list stays empty until the first Rebuild.
CKLineDealLine::CKLineDealLine(CKLineWnd& chart) : m_chart(chart)
{
    m_bDealLine = GetUserSettingInt(kSwitchSection, u"DealLine", 0) != 0 ? 1 : 0;
    m_bAverageLine = GetUserSettingInt(kSwitchSection, u"DealAverageLine", 0) != 0 ? 1 : 0;
    m_bConsignLine = GetUserSettingInt(kSwitchSection, u"ConsignLine", 0) != 0 ? 1 : 0;
}

CKLineDealLine::~CKLineDealLine()
{
    // A drag of this chart ends with it (the confined mouse is freed).
    if (m_bArmed) CancelInteraction();
    ClearLines();
}

// Holds a copy rather than a pointer, so it can still be read after the line has left its chart's
// list. Look the line up with FindLine before changing it.
tagDealLineItem& CKLineDealLine::CurrentLine()
{
    static tagDealLineItem line;
    return line;
}

CString& CKLineDealLine::LastTipText()
{
    static CString text;
    return text;
}

DWORD CKLineDealLine::ChartCode() const { return m_chart.m_nId; }

void CKLineDealLine::LoadChartFlag(int chartNumber)
{
    // Only the flag changes here; the lines follow at the next Rebuild.
    m_bDealLine = GetChartFlag(chartNumber, u"JYX", m_bDealLine);
}

void CKLineDealLine::SetDealLine(int flag)
{
    m_bDealLine = flag ? 1 : 0;
    // The rebuild reads the flag, so the flag has to be set first.
    Rebuild(ChartCode());
    SetChartFlag(m_chart.m_nViewNumber, u"JYX", m_bDealLine != 0);
}

void CKLineDealLine::SetAverageLineFlag(int flag) { m_bAverageLine = flag ? 1 : 0; }

// Stored only: pending-order lines already in the list stay until a Rebuild.
void CKLineDealLine::SetConsignLineFlag(int flag) { m_bConsignLine = flag ? 1 : 0; }

// The list keeps ownership, and the pointer dies when the line is removed or the list rebuilt. A
// group code finds nothing, as no line has one as its kind.
tagDealLineItem* CKLineDealLine::FindLine(DWORD id, int kind)
{
    for (auto& line : m_lines)
        if (line->nId == id && line->nKind == kind) return line.get();
    return nullptr;
}

void CKLineDealLine::ClearLines() { m_lines.clear(); }

void CKLineDealLine::BuildPositionLines(const RAVN5_CHICANG_INDENT& row,
                                        std::vector<std::unique_ptr<tagDealLineItem>>& out) const
{
    // A row whose product no longer exists gives no lines. Rebuild tests this itself; the change
    // path relies on the test here.
    if (!row.pProduct.lock()) return;
    tagDealLineItem line;
    line.nKind = DEAL_LINE_POSITION;
    line.dPrice = row.openprice;
    // The decimal id text becomes a number, and ApplyTradeChange formats it back to find the row,
    // so "10482" and 10482 must name the same position.
    line.nId = uint32_t(std::strtoul(row.strID.ToUtf8().c_str(), nullptr, 10));
    line.dVolume = row.lots;
    line.nDirection = row.dr;
    line.nTimeKey = uint64_t(row.opentime);
    AppendWithStops(line, row.sl, row.tp, out);
}

void CKLineDealLine::BuildOrderLines(const RAVN5_DATA_ORDER& order,
                                     std::vector<std::unique_ptr<tagDealLineItem>>& out) const
{
    tagDealLineItem line;
    line.nKind = DEAL_LINE_ORDER;
    line.dPrice = order.price;
    line.nId = order.id;
    line.dVolume = order.volume;
    line.nDirection = order.dr;
    line.nTimeKey = uint64_t(order.time);
    AppendWithStops(line, order.sl, order.tp, out);
}

void CKLineDealLine::Rebuild(DWORD codeId)
{
    // Labels return to their default places, since the new items carry nothing over from the old
    // ones.
    ClearLines();
    CTradeData* store = CTradeData::GetInstance();
    // By time; equal times keep the order of insertion (a multimap inserts
    // after the equal keys).
    std::multimap<uint64_t, std::unique_ptr<tagDealLineItem>> byTime;
    std::vector<std::unique_ptr<tagDealLineItem>> built;
    if (m_bDealLine) {
        for (const auto& [idText, row] : store->GetHoldingRows()) {
            auto product = row ? row->pProduct.lock() : nullptr;
            if (!product || DealLineCodeOfProduct(*product) != codeId) continue;
            built.clear();
            BuildPositionLines(*row, built);
            // A line and its stops share one key and go in together, so they stay in that order.
            // An order timed 100 comes before a position opened at 200, although positions are
            // read first.
            for (auto& line : built) byTime.emplace(line->nTimeKey, std::move(line));
        }
    }
    if (m_bConsignLine) {
        for (const auto& [id, order] : store->GetOrders()) {
            if (!order) continue;
            auto product = CTradeResults::ProductOfTradeSymbol(CStringToAnsi(order->Symbol));
            if (!product || DealLineCodeOfProduct(*product) != codeId) continue;
            built.clear();
            BuildOrderLines(*order, built);
            for (auto& line : built) byTime.emplace(line->nTimeKey, std::move(line));
        }
    }
    for (auto& [key, line] : byTime) m_lines.push_back(std::move(line));
    RecalcAverageLines(codeId);
    // When the product or its symbol is not found, the previous digits stay.
    if (auto product = store->FindProductByName(CodeIntToString(codeId)); product && product->pSymbol)
        m_nDigits = product->pSymbol->Digits;
}

void CKLineDealLine::RecalcAverageLines(DWORD codeId)
{
    CTradeData* store = CTradeData::GetInstance();
    // Both sides are cleared before the early returns, so a product without holdings leaves
    // direction 0 and no old price behind.
    m_buyAverage = tagDealAverageLine{};
    m_sellAverage = tagDealAverageLine{};
    m_buyAverage.nDirection = m_sellAverage.nDirection = 0;
    m_buyAverage.fLabelFraction = m_sellAverage.fLabelFraction = 1.0f;
    auto product = store->FindProductByName(CodeIntToString(codeId));
    if (!product || product->nHoldingCount <= 0) return;
    auto totals = store->FindSymbolPositionTotals(product->strTradeName);
    if (!totals) return;
    auto fill = [](tagDealAverageLine& line, uint16_t direction, double lots, double amount) {
        line.nDirection = direction;
        line.dVolume = lots;
        // Amount over lots is the volume-weighted price: 0.5 lots with an amount of 1000 gives
        // 2000. Lots of practically zero give 0 instead of a division by zero.
        line.dPrice = lots > -1e-6 && lots < 1e-6 ? 0 : amount / lots;
        line.nLabelPos = 0;
        line.fLabelFraction = 1.0f;
        line.bCustomPos = 0;
        line.rcBox.SetRectEmpty();
    };
    fill(m_buyAverage, 1, totals->buyLots, totals->buyAmount);
    fill(m_sellAverage, 2, totals->sellLots, totals->sellAmount);
}

void CKLineDealLine::RemoveLines(DWORD id, int kind, std::vector<std::unique_ptr<tagDealLineItem>>* removed)
{
    const bool group = kind == DEAL_LINE_GROUP_POSITION || kind == DEAL_LINE_GROUP_ORDER;
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        if ((*it)->nId != id || !InGroup((*it)->nKind, kind)) {
            ++it;
            continue;
        }
        // Ownership moves to the caller before the emptied node is erased; without a receiver the
        // line is destroyed by the erase.
        if (removed) removed->push_back(std::move(*it));
        it = m_lines.erase(it);
        // A single kind occurs once per id, so the search ends at the first match, while a group
        // goes on to its remaining lines.
        if (!group) break;
    }
    RecalcAverageLines(ChartCode());
}

// Change 0 removes, 1 adds and 2 replaces; other values only refresh the averages and repaint. The
// product of the id is not compared with codeId, so the caller must pass only changes that belong
// to this chart's product.
void CKLineDealLine::ApplyTradeChange(DWORD id, int group, int change, DWORD codeId)
{
    if (group != DEAL_LINE_GROUP_POSITION && group != DEAL_LINE_GROUP_ORDER) return;
    const bool orders = group == DEAL_LINE_GROUP_ORDER;
    CTradeData* store = CTradeData::GetInstance();
    // Pending-order lines follow the pending-order switch, position lines the
    // trade-line switch, in a change as in a rebuild.
    const bool shown = orders ? m_bConsignLine != 0 : m_bDealLine != 0;
    // Reads the store afresh and leaves the output empty when the id is no longer there.
    auto build = [&](std::vector<std::unique_ptr<tagDealLineItem>>& out) {
        if (orders) {
            auto order = store->FindOrder(id);
            if (order && CTradeResults::ProductOfTradeSymbol(CStringToAnsi(order->Symbol))) BuildOrderLines(*order, out);
        } else {
            CString idText;
            idText.Format(u"%u", id);
            if (auto row = store->FindHoldingRow(idText)) BuildPositionLines(*row, out);
        }
    };
    if (change == 0) {
        // The line being worked on is gone: the drag ends without a request.
        const tagDealLineItem& current = CurrentLine();
        // The current line is shared by all charts, so the armed flag is what ties it to this one.
        if (m_bArmed && current.nId == id && InGroup(current.nKind, group)) CancelInteraction();
        // Removal does not depend on the switch, so lines left from before it was turned off go as
        // well.
        RemoveLines(id, group, nullptr);
    } else if (change == 1 && shown) {
        std::vector<std::unique_ptr<tagDealLineItem>> built;
        build(built);
        for (auto& line : built) m_lines.push_back(std::move(line));
    } else if (change == 2 && shown) {
        std::vector<std::unique_ptr<tagDealLineItem>> removed, built;
        // The old items are kept until the new ones are built, so that labels keep their places.
        // They are paired by id and kind; a stop loss set for the first time has no twin and
        // starts at its default place.
        RemoveLines(id, group, &removed);
        build(built);
        for (auto& line : built) {
            for (const auto& twin : removed)
                if (twin->nId == line->nId && twin->nKind == line->nKind) {
                    line->nLabelPos = twin->nLabelPos;
                    line->fLabelFraction = twin->fLabelFraction;
                    line->bCustomPos = twin->bCustomPos;
                }
            m_lines.push_back(std::move(line));
        }
    }
    // Needed even when the family is hidden, because the totals change with the trade whether or
    // not its lines are drawn.
    RecalcAverageLines(codeId);
    InvalidateLayer(1);
}

void CKLineDealLine::InvalidateLayer(int layer, const CRect* rc)
{
    if (m_chart.m_pScreen) m_chart.m_pScreen->InvalidateWnd(layer, &m_chart, rc);
}

// ---- registration ----

void RegisterKLineDealLines()
{
    // The images are shared by all layers, so they are loaded once here, before the factory can
    // create a layer.
    CKLineDealLine::LoadResources();
    // Each layer keeps a reference to its chart, so the chart must outlive it.
    SetKLineDealLinesFactory([](CKLineWnd& chart) -> std::unique_ptr<IKLineDealLines> {
        return std::make_unique<CKLineDealLine>(chart);
    });
}

