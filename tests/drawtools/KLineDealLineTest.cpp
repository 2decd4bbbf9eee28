// The trade lines of an offscreen K-line chart: which lines the trade store's
// positions and orders give (kinds, labels, order, the switches, change
// notifications), how they are painted, and the mouse on them with real input:
// hover, pick-up and drop of a stop line, the label slide, the pick menu for
// lines at one price and the set-icon menus.
#include "drawtools/KLineDealLine.h"

#include "../widgets/WidgetTestUtil.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "kline/KLineTestUtil.h"
#include "marketdata/MarketFormat.h"
#include "platform/TextRes.h"
#include "tradesession/TradeData.h"
#include "widgets/PngMenu.h"

#include <cmath>
#include <functional>

using namespace klinetest;
using namespace widgettest;

namespace {

// Records what the layer hands the trading controller.
class RecordingTrading : public IDealLineTrading
{
public:
    struct Call
    {
        int what; // 0 drag, 1 close or cancel, 2 modify
        DWORD code;
        DWORD id;
        int kind;
        double price;
    };
    void ApplyChartLineDrag(DWORD codeId, DWORD id, int kind, double price) override
    {
        calls.push_back({0, codeId, id, kind, price});
    }
    void CloseOrCancelChartLine(DWORD id, int kind) override { calls.push_back({1, 0, id, kind, 0}); }
    void OpenChartLineModify(DWORD codeId, DWORD id, int kind) override { calls.push_back({2, codeId, id, kind, 0}); }
    std::vector<Call> calls;
};

constexpr const char* kSymbol = "XAUUSD";

class DealLineTest : public ChartTest
{
protected:
    void SetUp() override
    {
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        m_savedUser = CConfig::GetInstance()->m_strUserName;
        CConfig::GetInstance()->m_strUserName = u"linetest";
        ClearStore();
        product = std::make_shared<tagTradeProduct>();
        product->strTradeName = kSymbol;
        product->strSourceName = CodeIntToString(kCode);
        product->strDisplayName = u"XAUUSD";
        product->pSymbol = std::make_shared<RAVN5_DATA_SYMBOL>();
        product->pSymbol->Name = u"XAUUSD";
        product->pSymbol->Digits = 2;
        CTradeData::GetInstance()->MapProduct(product);
        SetDealLineTrading(&trading);
        CKLineDealLine::SetMenuRunner([this](CPngMenu& menu, CPoint) {
            menus.emplace_back();
            for (int i = 0; i < menu.GetItemCount(); ++i) menus.back().push_back(menu.GetItem(i)->strText);
            return menuAnswer;
        });
        ChartTest::SetUp();
        layer = std::make_unique<CKLineDealLine>(chart);
        chart.m_pDealLines = layer.get();
        layer->SetDealLine(1);
        layer->SetConsignLineFlag(1);
        layer->SetAverageLineFlag(1);
    }
    void TearDown() override
    {
        chart.m_pDealLines = nullptr;
        layer.reset();
        CKLineDealLine::SetMenuRunner(nullptr);
        SetDealLineTrading(nullptr);
        CKLineDealLine::CurrentLine() = tagDealLineItem{};
        ClearStore();
        CConfig::GetInstance()->m_strUserName = m_savedUser;
    }
    static void ClearStore()
    {
        CTradeData* store = CTradeData::GetInstance();
        store->ClearHoldingRows();
        store->ClearOrders();
        store->ClearProducts();
        store->RemoveSymbolPositionTotals(kSymbol);
    }
    std::shared_ptr<RAVN5_CHICANG_INDENT> AddPosition(const char16_t* id, BYTE dr, double lots, double open,
                                                      double sl = 0, double tp = 0, int64_t time = 1000)
    {
        auto row = std::make_shared<RAVN5_CHICANG_INDENT>();
        row->strID = id;
        row->strSymbol = kSymbol;
        row->dr = dr;
        row->lots = lots;
        row->openprice = open;
        row->sl = sl;
        row->tp = tp;
        row->opentime = time;
        row->pProduct = product;
        CTradeData::GetInstance()->AddHoldingRow(row);
        product->holdingRows.push_back(row);
        product->nHoldingCount = int(product->holdingRows.size());
        tagSymbolPositionTotals t;
        t.strSymbol = kSymbol;
        t.dr = dr;
        (dr == 2 ? t.sellLots : t.buyLots) = lots;
        (dr == 2 ? t.sellAmount : t.buyAmount) = lots * open;
        CTradeData::GetInstance()->AddProductInfo(t);
        return row;
    }
    void AddOrder(DWORD id, BYTE dr, double lots, double price, double sl = 0, double tp = 0, int64_t time = 1000)
    {
        RAVN5_DATA_ORDER o;
        o.id = id;
        o.dr = dr;
        o.Symbol = u"XAUUSD";
        o.volume = lots;
        o.price = price;
        o.sl = sl;
        o.tp = tp;
        o.time = time;
        o.Type = 2;
        CTradeData::GetInstance()->AddOrUpdateOrder(&o);
    }
    // The kinds and ids of the lines in list order.
    std::vector<std::pair<int, DWORD>> Lines() const
    {
        std::vector<std::pair<int, DWORD>> out;
        for (const auto& l : layer->GetLines()) out.emplace_back(l->nKind, l->nId);
        return out;
    }
    int PlotY(int dy) const { return chart.GetPanePlotTop(0) + dy; }
    // A price that lies on a plot row.
    double PriceAt(int dy) const
    {
        return std::round(double(chart.YToPrice(double(PlotY(dy)), 0)) * 100.0) / 100.0;
    }
    void Paint()
    {
        chart.InvalidateChart();
        host.PaintLayers();
    }
    QWidget* W() { return host.GetWidget(); }
    void ClickAt(CPoint p)
    {
        Move(W(), QPoint(p.x, p.y));
        Press(W(), QPoint(p.x, p.y));
        Release(W(), QPoint(p.x, p.y));
    }
    // A press and its release without moving there first.
    void PressAt(CPoint p)
    {
        Press(W(), QPoint(p.x, p.y));
        Release(W(), QPoint(p.x, p.y));
    }
    // A point on a line's body, away from its label and handles.
    static CPoint OnBody(const tagDealLineItem& l) { return CPoint(l.ptStart.x + 60, l.ptStart.y); }

    std::shared_ptr<tagTradeProduct> product;
    RecordingTrading trading;
    std::vector<std::vector<CString>> menus;
    UINT menuAnswer = 0;
    std::unique_ptr<CKLineDealLine> layer;
    CString m_savedUser;
};

} // namespace

TEST_F(DealLineTest, PositionsAndOrdersGiveTheirLinesInTimeOrderWithLabelsAndStopThresholds)
{
    // Stops strictly inside (-0.001, 0.001) are none.
    struct Case
    {
        double sl, tp;
        std::vector<int> kinds;
    };
    const Case cases[] = {
        {0.0005, -0.0005, {0}},
        {0.001, 0, {0, 1}},
        {0, -0.001, {0, 2}},
        {95.5, 110.25, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        ClearStore();
        CTradeData::GetInstance()->MapProduct(product);
        product->holdingRows.clear();
        AddPosition(u"7", 2, 0.3, 100, c.sl, c.tp);
        layer->Rebuild(kCode);
        std::vector<int> kinds;
        for (const auto& l : layer->GetLines()) kinds.push_back(l->nKind);
        EXPECT_EQ(kinds, c.kinds) << c.sl << " " << c.tp;
    }

    ClearStore();
    CTradeData::GetInstance()->MapProduct(product);
    product->holdingRows.clear();
    // Two positions of one second: the text order of their numbers (10
    // before 9), each followed by its stops; an order of that time after
    // them, an older order first.
    AddPosition(u"9", 1, 0.1, 100, 99, 0, 5000);
    AddPosition(u"10", 2, 0.25, 101, 0, 90, 5000);
    AddOrder(31, 1, 0.5, 98, 97, 105, 5000);
    AddOrder(30, 2, 1.0, 103, 0, 0, 4000);
    layer->Rebuild(kCode);
    const std::vector<std::pair<int, DWORD>> want = {{4, 30}, {0, 10}, {2, 10}, {0, 9}, {1, 9}, {4, 31}, {5, 31}, {6, 31}};
    EXPECT_EQ(Lines(), want);
    const tagDealLineItem* stop = layer->FindLine(31, 5);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->nLabelPos, 1);
    EXPECT_DOUBLE_EQ(stop->dPrice, 97);
    EXPECT_DOUBLE_EQ(stop->dVolume, 0.5);
    EXPECT_EQ(stop->nDirection, 1);
    EXPECT_EQ(layer->FindLine(10, 0)->nLabelPos, 0);
    EXPECT_EQ(layer->GetPriceDigits(), 2);
    // The pick menu's words: kind|side (or stop word)|lots|#id.
    EXPECT_EQ(CKLineDealLine::PickItemText(*stop), u"挂单|止损|0.50|#31");
    EXPECT_EQ(CKLineDealLine::PickItemText(*layer->FindLine(10, 0)), u"持仓|卖出|0.25|#10");

    // Average prices per side; a side without lots is not drawn.
    EXPECT_NEAR(layer->GetAverageLine(0).dPrice, 100, 1e-9);
    EXPECT_NEAR(layer->GetAverageLine(1).dPrice, 101, 1e-9);
    EXPECT_EQ(layer->GetAverageLine(1).nDirection, 2);

    // Another product's chart shows none of them.
    layer->Rebuild(kOtherCode);
    EXPECT_TRUE(layer->GetLines().empty());
    EXPECT_EQ(layer->GetAverageLine(0).dVolume, 0);
}

TEST_F(DealLineTest, TheSwitchesChooseTheFamiliesAlsoForChangesAndAMovedLabelSurvivesAChange)
{
    AddPosition(u"5", 1, 0.1, 100, 95);
    AddOrder(40, 2, 0.2, 104, 108);
    // Trade lines off, order lines on: only the order's lines.
    layer->SetDealLine(0);
    EXPECT_EQ(Lines(), (std::vector<std::pair<int, DWORD>>{{4, 40}, {5, 40}}));
    EXPECT_EQ(GetChartFlag(chart.m_nViewNumber, u"JYX", 1), 0);
    // A new order arrives with order lines on: it gets lines; a new position
    // does not while trade lines are off.
    AddOrder(41, 1, 0.3, 99);
    layer->ApplyTradeChange(41, 7, 1, kCode);
    EXPECT_TRUE(layer->FindLine(41, 4));
    AddPosition(u"6", 1, 0.1, 101);
    layer->ApplyTradeChange(6, 3, 1, kCode);
    EXPECT_FALSE(layer->FindLine(6, 0));

    // Order lines off: a new order gets none, even with trade lines on.
    layer->SetDealLine(1);
    layer->SetConsignLineFlag(0);
    layer->Rebuild(kCode);
    AddOrder(42, 1, 0.3, 99);
    layer->ApplyTradeChange(42, 7, 1, kCode);
    EXPECT_FALSE(layer->FindLine(42, 4));
    EXPECT_TRUE(layer->FindLine(6, 0));

    // A moved stop label of an order keeps its place through a change of
    // the order; a rebuild puts it back to the middle.
    layer->SetConsignLineFlag(1);
    layer->Rebuild(kCode);
    tagDealLineItem* sl = layer->FindLine(40, 5);
    ASSERT_TRUE(sl);
    sl->nLabelPos = 2;
    AddOrder(40, 2, 0.2, 104, 109);
    layer->ApplyTradeChange(40, 7, 2, kCode);
    ASSERT_TRUE(layer->FindLine(40, 5));
    EXPECT_EQ(layer->FindLine(40, 5)->nLabelPos, 2);
    EXPECT_DOUBLE_EQ(layer->FindLine(40, 5)->dPrice, 109);
    layer->Rebuild(kCode);
    EXPECT_EQ(layer->FindLine(40, 5)->nLabelPos, 1);

    // A removal takes every line of the id, whatever the switches.
    layer->SetDealLine(0);
    layer->ApplyTradeChange(5, 3, 0, kCode);
    layer->SetDealLine(1);
    CTradeData::GetInstance()->DeleteHoldingRow(u"5");
    layer->ApplyTradeChange(5, 3, 0, kCode);
    EXPECT_FALSE(layer->FindLine(5, 0));
    EXPECT_FALSE(layer->FindLine(5, 1));
}

TEST_F(DealLineTest, LinesArePaintedWithTheirColoursDashesLabelsAndAxisTags)
{
    AddPosition(u"3", 1, 0.1, PriceAt(120));
    AddPosition(u"4", 2, 0.2, PriceAt(260), PriceAt(60));
    layer->Rebuild(kCode);
    layer->SetAverageLineFlag(0); // drawn over the position line at its price
    Paint();
    const QImage img = Grab(W());
    const tagDealLineItem* pos = layer->FindLine(3, 0);
    const tagDealLineItem* sl = layer->FindLine(4, 1);
    ASSERT_TRUE(pos && sl);
    const CRect plot = layer->GetPlotRect();
    EXPECT_EQ(pos->ptStart.x, plot.left + 101);
    EXPECT_EQ(sl->ptStart.x, plot.left + plot.Width() / 2);
    EXPECT_EQ(pos->ptEnd.x, plot.right);
    // A position line is solid, a stop line dashed 7 on, 4 off.
    int solid = 0, dashedOn = 0;
    for (int x = pos->ptStart.x + 20; x < pos->ptStart.x + 42; ++x) solid += Pixel(img, x, pos->ptStart.y) == 0x7AEC;
    for (int x = sl->ptStart.x + 20; x < sl->ptStart.x + 42; ++x) dashedOn += Pixel(img, x, sl->ptStart.y) == 0x7AEC;
    EXPECT_EQ(solid, 22);
    EXPECT_GE(dashedOn, 12);
    EXPECT_LE(dashedOn, 16);
    // The tags: buy on red, a sell position's stop on the sell colour.
    EXPECT_EQ(Pixel(img, pos->rcBox.left + 21, pos->rcBox.top + 2), 0x4D4DE0u);
    EXPECT_EQ(Pixel(img, sl->rcBox.left + 21, sl->rcBox.top + 2), 0x90713Au);
    EXPECT_EQ(sl->rcBox, CRect(sl->ptStart.x - 100, sl->ptStart.y - 10, sl->ptStart.x, sl->ptStart.y + 10));
    // Each line's price tag on the axis side.
    bool tag = false;
    for (int x = chart.m_nWidth - 53; x < chart.m_nWidth - 20; ++x) tag |= Pixel(img, x, pos->ptStart.y) == 0x7AEC;
    EXPECT_TRUE(tag);
    // The average line of the buy side (0.1 lots at the open price) over it.
    layer->SetAverageLineFlag(1);
    Paint();
    EXPECT_GE(layer->GetAverageLine(0).dVolume, 0.001);
    EXPECT_EQ(Pixel(Grab(W()), plot.right - 5, pos->ptStart.y), 0xC080FFu);
}

TEST_F(DealLineTest, AStopLineIsPickedUpDraggedAndDroppedAtANewPriceForTheController)
{
    AddPosition(u"12", 1, 0.1, PriceAt(200), PriceAt(250));
    layer->Rebuild(kCode);
    Paint();
    const tagDealLineItem sl = *layer->FindLine(12, 1);
    const CPoint body = OnBody(sl);

    // Hovering arms it and shows the tip over the line.
    Move(W(), QPoint(body.x, body.y));
    EXPECT_EQ(layer->m_bArmed, 1);
    EXPECT_EQ(layer->m_bHandlesShown, 1);
    EXPECT_EQ(CKLineDealLine::CurrentLine().nKind, 1);
    EXPECT_EQ(host.GetTipText(), LoadTextResText(33466));
    // Pick-up, then the ghost follows the mouse up and down only.
    Press(W(), QPoint(body.x, body.y));
    Release(W(), QPoint(body.x, body.y));
    EXPECT_EQ(layer->m_bDragging, 1);
    EXPECT_TRUE(trading.calls.empty());
    Move(W(), QPoint(body.x + 40, PlotY(150)));
    EXPECT_EQ(layer->m_bGhostShown, 1);
    EXPECT_EQ(layer->m_ptCurrent, CPoint(body.x + 40, PlotY(150)));
    // Above the plot the mouse stays on its top row.
    Move(W(), QPoint(body.x, 2));
    EXPECT_EQ(layer->m_ptCurrent.y, layer->GetPlotRect().top);
    // The drop hands the price of its row over; the line stays where it was
    // until the store reports the change.
    Move(W(), QPoint(body.x, PlotY(150)));
    Press(W(), QPoint(body.x, PlotY(150)));
    Release(W(), QPoint(body.x, PlotY(150)));
    ASSERT_EQ(trading.calls.size(), 1u);
    EXPECT_EQ(trading.calls[0].what, 0);
    EXPECT_EQ(trading.calls[0].code, kCode);
    EXPECT_EQ(trading.calls[0].id, 12u);
    EXPECT_EQ(trading.calls[0].kind, 1);
    EXPECT_NEAR(trading.calls[0].price, double(chart.YToPrice(double(PlotY(150)), 0)), 1e-4);
    EXPECT_EQ(layer->m_bDragging, 0);
    EXPECT_EQ(layer->m_bArmed, 0);
    EXPECT_DOUBLE_EQ(layer->FindLine(12, 1)->dPrice, sl.dPrice);

    // Picked up again; the position closes meanwhile: the drag ends and no
    // request follows.
    Move(W(), QPoint(body.x, body.y));
    PressAt(body);
    ASSERT_EQ(layer->m_bDragging, 1);
    CTradeData::GetInstance()->DeleteHoldingRow(u"12");
    layer->ApplyTradeChange(12, 3, 0, kCode);
    EXPECT_EQ(layer->m_bDragging, 0);
    EXPECT_TRUE(layer->GetLines().empty());
    ClickAt(CPoint(body.x, PlotY(150)));
    EXPECT_EQ(trading.calls.size(), 1u);
}

TEST_F(DealLineTest, APositionLineOnlyMovesItsLabelAndTheRightButtonPutsItBack)
{
    AddPosition(u"20", 1, 0.1, PriceAt(200));
    layer->Rebuild(kCode);
    Paint();
    const tagDealLineItem pos = *layer->FindLine(20, 0);
    Move(W(), QPoint(pos.ptStart.x + 60, pos.ptStart.y));
    ASSERT_EQ(layer->m_bArmed, 1);
    // No tip over a position's own line, and a press on its body does nothing.
    EXPECT_TRUE(host.GetTipText().IsEmpty());
    ClickAt(CPoint(pos.ptStart.x + 60, pos.ptStart.y));
    EXPECT_EQ(layer->m_bDragging, 0);
    EXPECT_EQ(layer->m_nClickCount % 2, 0);

    // Its left handle slides the label along the line.
    const CRect handle = CKLineDealLine::GetDealLineHandleRect(pos, 0);
    const CPoint grip = handle.CenterPoint();
    Move(W(), QPoint(grip.x, grip.y));
    EXPECT_EQ(host.GetTipText(), LoadTextResText(33475));
    PressAt(grip);
    EXPECT_EQ(layer->m_bLabelMoving, 1);
    // The mouse keeps to the line's row, 100 pixels from the plot's edges.
    Move(W(), QPoint(layer->GetPlotRect().right - 10, grip.y + 40));
    EXPECT_EQ(layer->FindLine(20, 0)->bCustomPos, 1);
    EXPECT_NEAR(layer->FindLine(20, 0)->fLabelFraction,
                float(layer->GetPlotRect().right - 100) / float(layer->GetPlotRect().Width()), 0.01);
    // The right button cancels: the label goes back.
    Press(W(), QPoint(400, grip.y), Qt::RightButton);
    Release(W(), QPoint(400, grip.y), Qt::RightButton);
    EXPECT_EQ(layer->m_bLabelMoving, 0);
    EXPECT_EQ(layer->FindLine(20, 0)->bCustomPos, 0);
    EXPECT_EQ(owner.menus, 0); // the chart's own menu did not show
}

TEST_F(DealLineTest, LinesAtOnePriceAreToldApartByAMenuAndADismissalEndsTheDrag)
{
    const double price = PriceAt(180);
    AddOrder(50, 1, 0.1, price, 0, 0, 100);
    AddOrder(51, 2, 0.2, price, 0, 0, 200);
    layer->Rebuild(kCode);
    Paint();
    const CPoint body = OnBody(*layer->FindLine(50, 4));
    Move(W(), QPoint(body.x, body.y));
    ASSERT_EQ(layer->m_bArmed, 1);
    // The second item picks the second order up.
    menuAnswer = 2;
    PressAt(body);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], (std::vector<CString>{u"挂单|买入|0.10|#50", u"挂单|卖出|0.20|#51"}));
    EXPECT_EQ(layer->m_bDragging, 1);
    EXPECT_EQ(layer->m_dragCopy.nId, 51u);
    // A drop onto the same price asks again; dismissed, the drag ends and the
    // next press is a pick-up, not a drop.
    menuAnswer = 0;
    PressAt(body);
    EXPECT_EQ(menus.size(), 2u);
    EXPECT_EQ(layer->m_bDragging, 0);
    EXPECT_EQ(layer->m_bArmed, 0);
    EXPECT_EQ(layer->m_nClickCount % 2, 0);
    Move(W(), QPoint(body.x + 1, body.y));
    menuAnswer = 1;
    PressAt(CPoint(body.x + 1, body.y));
    EXPECT_EQ(layer->m_bDragging, 1);
    EXPECT_TRUE(trading.calls.empty());

    // An order line and a position line at one price: no menu.
    layer->OnRButtonUp(CPoint(0, 0));
    CTradeData::GetInstance()->ClearOrders();
    AddOrder(52, 1, 0.1, price);
    AddPosition(u"8", 1, 0.1, price);
    layer->Rebuild(kCode);
    Paint();
    menus.clear();
    const CPoint at = OnBody(*layer->FindLine(52, 4));
    ClickAt(at);
    EXPECT_TRUE(menus.empty());
}

// Several orders placed at one price (common on a small chart, where a few
// rows hold many prices) show as the last of them alone: its label on top and
// its id, not their ids written over each other. Lines far apart keep theirs.
TEST_F(DealLineTest, LinesAtOnePriceShowTheLastLinesIdAlone)
{
    const double price = PriceAt(150);
    auto around = [&](const tagDealLineItem& l) {
        return CRect(l.rcBox.left, l.rcBox.top - 12, l.ptStart.x + 60, l.rcBox.bottom);
    };
    auto region = [&](const QImage& img, const CRect& r) {
        std::vector<uint32_t> px;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) px.push_back(Pixel(img, x, y));
        return px;
    };
    for (DWORD id = 50; id <= 55; ++id) AddOrder(id, 1, 0.1, price, 0, 0, 1000 + id);
    layer->Rebuild(kCode);
    layer->SetAverageLineFlag(0);
    Paint();
    const tagDealLineItem* last = layer->FindLine(55, 4);
    ASSERT_TRUE(last);
    const CRect r = around(*last);
    const std::vector<uint32_t> stacked = region(Grab(W()), r);

    CTradeData::GetInstance()->ClearOrders();
    AddOrder(55, 1, 0.1, price, 0, 0, 1055);
    layer->Rebuild(kCode);
    Paint();
    EXPECT_TRUE(stacked == region(Grab(W()), r)) << "the ids of the lines under the last one show through";

    // Far apart, each line's id shows above its start.
    AddOrder(56, 1, 0.1, PriceAt(60), 0, 0, 1056);
    layer->Rebuild(kCode);
    Paint();
    const QImage img = Grab(W());
    for (DWORD id : {55u, 56u}) {
        const tagDealLineItem* l = layer->FindLine(id, 4);
        ASSERT_TRUE(l);
        // The id's glyphs blend into the ground: pixels near the line's colour.
        int ink = 0;
        for (int y = l->ptStart.y - 12; y < l->ptStart.y; ++y)
            for (int x = l->ptStart.x; x < l->ptStart.x + 30; ++x) {
                const uint32_t c = Pixel(img, x, y);
                ink += std::abs(int(GetRValue(c)) - 0xEC) + std::abs(int(GetGValue(c)) - 0x7A) + int(GetBValue(c)) < 120;
            }
        EXPECT_GT(ink, 5) << "no id over line " << id;
    }
}

TEST_F(DealLineTest, TheSetIconsOpenTheLineMenusWhoseCommandsReachTheController)
{
    AddPosition(u"30", 1, 0.1, PriceAt(100), PriceAt(220));
    AddOrder(60, 2, 0.4, PriceAt(300));
    layer->Rebuild(kCode);
    Paint();
    auto iconOf = [&](DWORD id, int kind) { return CKLineDealLine::IconRectOf(layer->FindLine(id, kind)->rcBox).CenterPoint(); };
    // The order's menu: cancel, modify, position.
    menuAnswer = 1;
    ClickAt(iconOf(60, 4));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], (std::vector<CString>{LoadLangText(57431), LoadLangText(57433), LoadLangText(57434)}));
    ASSERT_EQ(trading.calls.size(), 1u);
    EXPECT_EQ(trading.calls[0].what, 1);
    EXPECT_EQ(trading.calls[0].id, 60u);
    EXPECT_EQ(trading.calls[0].kind, 4);
    // The position's: close at market first; modify goes with the chart's code.
    menuAnswer = 2;
    ClickAt(iconOf(30, 0));
    EXPECT_EQ(menus.back()[0], LoadLangText(57432));
    ASSERT_EQ(trading.calls.size(), 2u);
    EXPECT_EQ(trading.calls[1].what, 2);
    EXPECT_EQ(trading.calls[1].code, kCode);
    // A stop line offers modify and position only; "right" moves its label.
    menuAnswer = 6;
    ClickAt(iconOf(30, 1));
    EXPECT_EQ(menus.back().size(), 2u);
    EXPECT_EQ(layer->FindLine(30, 1)->nLabelPos, 2);
    Paint();
    EXPECT_EQ(layer->FindLine(30, 1)->ptStart.x, layer->GetPlotRect().right - 110);
}

// Labels and axis tags are copied from pictures kept from earlier paints: a
// line whose lots or price changed, or a skin switch, paints as a layer that
// never painted before would, not as the kept picture was.
TEST_F(DealLineTest, KeptLabelAndTagPicturesFollowChangedLotsPricesAndSkin)
{
    auto row = AddPosition(u"3", 1, 0.1, PriceAt(120));
    AddOrder(7, 2, 0.3, PriceAt(200));
    layer->SetAverageLineFlag(0); // its label would cover the position's
    layer->Rebuild(kCode);
    Paint();
    const QImage first = Grab(W());
    auto paintedFresh = [&] {
        CKLineDealLine fresh(chart);
        fresh.SetDealLine(1);
        fresh.SetConsignLineFlag(1);
        fresh.SetAverageLineFlag(0);
        fresh.Rebuild(kCode);
        chart.m_pDealLines = &fresh;
        Paint();
        const QImage img = Grab(W());
        chart.m_pDealLines = layer.get();
        return img;
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"lots", [&] { row->lots = 0.7; }},
        {"price", [&] { row->openprice = PriceAt(160); }},
        {"skin", [&] { CUserUsageHabit::GetInstance()->SetTheme(CConfig::GetInstance()->IsWhiteSkin() ? 0 : 1); }},
    };
    const int skin = CUserUsageHabit::GetInstance()->GetTheme();
    QImage before = first;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        layer->Rebuild(kCode);
        Paint();
        const QImage kept = Grab(W());
        EXPECT_NE(kept, before) << "the change shows";
        EXPECT_TRUE(kept == paintedFresh()) << "the kept pictures are not stale";
        before = kept;
    }
    CUserUsageHabit::GetInstance()->SetTheme(skin);
}

TEST_F(DealLineTest, LinesWrittenIntoTheLayersPixelsMatchWhatTheDCDraws)
{
    // A full repaint has one rectangle to repaint, and the lines, labels and
    // axis tags go straight into the layers' pixels; a repaint of an area of
    // several rectangles draws them through the DC. Both give the same picture.
    for (int i = 0; i < 12; ++i) {
        const std::u16string id = std::u16string(u"1") + char16_t(u'0' + i % 10) + char16_t(u'0' + i / 10);
        AddPosition(id.c_str(), BYTE(i % 2 + 1), 0.1 * (i + 1), PriceAt(30 + 37 * i), PriceAt(20 + 41 * i % 400),
                    PriceAt(45 + 29 * i % 400), 1000 + i);
        AddOrder(DWORD(700 + i), BYTE(2 - i % 2), 0.2, PriceAt(35 + 33 * i), 0, 0, 2000 + i);
    }
    // Lines at one price (a stop at another position's open, orders at a
    // position's open and at a stop), written once into the pixels, and
    // labels a few rows apart, stacked over one another.
    AddPosition(u"900", 1, 0.3, PriceAt(200), PriceAt(30), PriceAt(206), 1100);
    AddOrder(990, 1, 0.5, PriceAt(200), 0, 0, 2100);
    AddOrder(991, 2, 0.4, PriceAt(30), 0, 0, 2101);
    AddOrder(992, 2, 0.6, PriceAt(203), 0, 0, 2102);
    AddOrder(993, 1, 0.7, PriceAt(206), 0, 0, 2103);
    layer->Rebuild(kCode);
    ASSERT_GE(layer->GetLines().size(), 40u);
    const tagDealLineItem* first = layer->GetLines().front().get();
    layer->OnMouseMove(OnBody(*first)); // one label in its highlighted look
    struct Case
    {
        const char* skin;
        int style;
    };
    const int skin = CUserUsageHabit::GetInstance()->GetTheme();
    for (const Case& c : {Case{"black", 0}, Case{"white", 1}}) {
        SCOPED_TRACE(c.skin);
        CUserUsageHabit::GetInstance()->SetTheme(c.style);
        Paint();
        const QImage direct = Grab(W());
        // Everything but one column of the plot's lower half: a region of
        // three rectangles, also within the plot.
        const int w = chart.m_nWidth, h = chart.m_nHeight, gap = layer->GetPlotRect().left + 5;
        for (int l : {1, 2}) {
            host.InvalidateLayerRect(l, CRect(0, 0, w, h / 2));
            host.InvalidateLayerRect(l, CRect(0, h / 2, gap, h));
            host.InvalidateLayerRect(l, CRect(gap + 1, h / 2, w, h));
        }
        host.PaintLayers();
        const QImage drawn = Grab(W());
        int differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) differ += Pixel(direct, x, y) != Pixel(drawn, x, y);
        EXPECT_EQ(differ, 0);
    }
    CUserUsageHabit::GetInstance()->SetTheme(skin);
}
