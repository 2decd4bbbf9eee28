// A quote that changes only the newest minute of the time-sharing chart: the
// chart reruns its indicators from that minute on and repaints the newest
// minutes and the rows of its quote lines. Both must match doing it all
// afresh: the indicator values those of a full computation, the picture a
// full repaint, pixel for pixel.
#include "../widgets/WidgetTestUtil.h"
#include "core/UserUsageHabit.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "intraday/FenShiWnd.h"
#include "marketdata/Data.h"
#include "marketdata/FormulaList.h"
#include "platform/KDataInterface.h"
#include "platform/TextRes.h"
#include "support/FormulaSpec.h"
#include "support/MinuteSeries.h"
#include "support/TestSupport.h"
#include "widgets/VirtualScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr DWORD kCode = 3223601;
constexpr uint32_t kNewest = 1796947200; // Friday 2026-12-11 00:00 UTC, long closed
constexpr int kPoints = 1440; // a 24-hour session

void SaveDay(uint32_t day, float& price, int seed) { testsupport::SaveMinuteDay(kCode, day, kPoints, price, seed); }

tagKQuoteRecord Quote(float price) { return testsupport::LastMinuteQuote(price, kNewest); }
// Three days of minutes, the newest last; returns the last price.
float SaveThreeDays()
{
    float price = 1800;
    for (int k = 2; k >= 0; --k) SaveDay(kNewest - uint32_t(k) * 86400u, price, k);
    return price;
}

class FenShiQuote : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        CFenShiWnd::ResetLastLayoutForTest();
        data = CData::GetInstance();
        data->Clear();
        tagKDictRecord d{};
        d.nCodeId = kCode;
        d.cls[0] = 3;
        d.cls[1] = 2;
        d.cls[2] = 4;
        d.nDigits = 2;
        std::memcpy(d.szSymbol, u"GOLD", 10);
        data->m_dict.SaveDictItem(kCode, d);
        using testsupport::Formula;
        data->m_kline.ReplaceFormula(Formula(
            u"MACD", u"DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;", false,
            {{u"SHORT", 12}, {u"LONG", 26}, {u"MID", 9}}));
        data->m_kline.ReplaceFormula(Formula(
            u"KDJ", u"RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;",
            false, {{u"N", 9}, {u"M1", 3}, {u"M2", 3}}));
    }
    void TearDown() override
    {
        data->Clear();
        CFenShiWnd::ResetLastLayoutForTest();
    }

    // A chart of the product in its own host, with MACD and KDJ below.
    struct Shown
    {
        CVirtualScreen host;
        CFenShiWnd chart;
        explicit Shown(int days)
        {
            EXPECT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 900, 600), u"", true));
            for (int layer : {0, 1, 2}) host.AddLayer(layer);
            host.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, 900, 600));
            chart.m_nDays = days;
            chart.SetActive(TRUE);
            chart.SetSymbol(kCode, FALSE);
            chart.SetVisiblePaneCount(3);
            chart.m_nSelectedSubPane = 1;
            chart.SetIndicator(u"MACD");
            chart.m_nSelectedSubPane = 2;
            chart.SetIndicator(u"KDJ");
            chart.UpdateData(int(kCode), FALSE);
        }
        QImage Whole()
        {
            host.InvalidateLayerRect(0, CRect(0, 0, 900, 600));
            return widgettest::Grab(host.GetWidget());
        }
    };

    testsupport::TempAppFolder folder;
    CData* data = nullptr;
};

int Differ(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return -1;
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return differ;
}

} // namespace

TEST_F(FenShiQuote, ANewestMinuteQuoteRerunsIndicatorsAndRepaintsAsAFullRepaintWould)
{
    float price = SaveThreeDays();
    ASSERT_TRUE(data->m_marketData.SaveOneMarket(kCode, Quote(price), 0));
    Shown shown(3);
    CVirtualScreen& host = shown.host;
    CFenShiWnd& chart = shown.chart;
    ASSERT_EQ(chart.ShownDays(), 3);
    ASSERT_TRUE(chart.m_subIndicators[0]->HasLines());
    ASSERT_TRUE(chart.m_subIndicators[1]->HasLines());
    QImage before = widgettest::Grab(host.GetWidget());

    // Small moves keep the scales (a partial repaint), some of them moving
    // the latest price's line and label by many rows; the large one widens
    // the price pane (the whole chart repaints).
    int reruns = 0;
    for (float move : {0.4f, -0.7f, 0.2f, 5.0f, -6.0f, 30.0f, 0.1f}) {
        SCOPED_TRACE(move);
        tagKQuoteRecord q = Quote(price + move);
        ASSERT_TRUE(data->m_uptrend.MergeQuote(kCode, q));
        ASSERT_TRUE(data->m_marketData.SaveOneMarket(kCode, q, 0));
        chart.UpdateData(int(kCode), FALSE);
        ASSERT_FLOAT_EQ(chart.m_points.back()->price, price + move) << "the quote reached the newest minute";

        // The indicator values: those of a full computation over the same minutes.
        for (int pane = 0; pane < 2; ++pane) {
            const tagPaneIndicator& kept = chart.m_subIndicators[pane]->result;
            ASSERT_TRUE(kept.run);
            reruns += kept.run->reruns;
            auto full = std::make_unique<tagPaneIndicator>();
            const std::vector<tagKLineBar>& bars = kept.run->bars;
            ASSERT_TRUE(data->m_kline.ComputeFormula(chart.m_subIndicators[pane]->strName, bars.data(), 0, 0,
                                                     kept.run->count, 0, *full));
            ASSERT_EQ(kept.lineCount, full->lineCount);
            for (int l = 0; l < full->lineCount; ++l) {
                ASSERT_EQ(kept.lines[l].series.b, full->lines[l].series.b);
                ASSERT_EQ(kept.lines[l].series.e, full->lines[l].series.e);
                int differ = 0;
                for (int i = full->lines[l].series.b; i <= full->lines[l].series.e; ++i)
                    differ += kept.lines[l].values[size_t(i)] != full->lines[l].values[size_t(i)] ? 1 : 0;
                EXPECT_EQ(differ, 0) << "pane " << pane << " line " << l;
                EXPECT_EQ(kept.lines[l].maxValue, full->lines[l].maxValue);
                EXPECT_EQ(kept.lines[l].minValue, full->lines[l].minValue);
            }
        }

        // The picture: what the quote repainted equals a full repaint.
        const QImage partial = widgettest::Grab(host.GetWidget());
        host.InvalidateLayerRect(0, CRect(0, 0, 900, 600));
        const QImage whole = widgettest::Grab(host.GetWidget());
        ASSERT_EQ(partial.size(), whole.size());
        int differ = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) differ += partial.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differ, 0);
        EXPECT_NE(whole, before) << "the quote changed the picture";
        before = whole;
    }
    // The quotes that kept the minute count were answered by the kept runs.
    EXPECT_GT(reruns, 0);
}

// The chart keeps its lines as reduced for the pixel columns between paints.
// Whatever changed since (a quote in the newest minute, the panes' heights,
// the number of days), a whole repaint equals the picture of a chart made
// afresh, pixel for pixel.
TEST_F(FenShiQuote, AWholeRepaintAfterAChangeEqualsAFreshChartsPicture)
{
    float price = SaveThreeDays();
    ASSERT_TRUE(data->m_marketData.SaveOneMarket(kCode, Quote(price), 0));
    Shown kept(3);
    ASSERT_EQ(kept.chart.ShownDays(), 3);
    ASSERT_TRUE(kept.chart.m_subIndicators[1]->HasLines());
    const QImage first = kept.Whole();
    EXPECT_EQ(Differ(kept.Whole(), first), 0) << "a repaint of the unchanged chart";

    struct Step
    {
        const char* what;
        std::function<void(Shown&)> change;
    };
    const Step steps[] = {
        {"a quote moving the newest minute a little",
         [&](Shown& s) {
             tagKQuoteRecord q = Quote(price + 0.3f);
             data->m_uptrend.MergeQuote(kCode, q);
             data->m_marketData.SaveOneMarket(kCode, q, 0);
             s.chart.UpdateData(int(kCode), FALSE);
         }},
        {"another small move", [&](Shown& s) {
             tagKQuoteRecord q = Quote(price - 0.2f);
             data->m_uptrend.MergeQuote(kCode, q);
             data->m_marketData.SaveOneMarket(kCode, q, 0);
             s.chart.UpdateData(int(kCode), FALSE);
         }},
        {"four panes", [&](Shown& s) { s.chart.SetVisiblePaneCount(4); }},
        {"two days", [&](Shown& s) {
             s.chart.m_nDays = 2;
             s.chart.UpdateData(int(kCode), FALSE);
         }},
    };
    QImage before = first;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(kept);
        const QImage after = kept.Whole();
        EXPECT_NE(Differ(after, before), 0) << "the change shows";
        Shown fresh(kept.chart.m_nDays);
        if (kept.chart.m_panes[3].nVisible) fresh.chart.SetVisiblePaneCount(4);
        EXPECT_EQ(Differ(after, fresh.Whole()), 0);
        before = after;
    }
}

// The titles with the values at the cursor are copied from kept pictures
// once a text is met again. Back at a place, in either skin, the picture is
// what drawing the texts gives: the first visit's, and a new chart's.
TEST_F(FenShiQuote, TitlesFromKeptPicturesEqualTheTextsDrawn)
{
    float price = SaveThreeDays();
    ASSERT_TRUE(data->m_marketData.SaveOneMarket(kCode, Quote(price), 0));
    const int skin = CUserUsageHabit::GetInstance()->GetTheme();
    Shown kept(3);
    ASSERT_TRUE(kept.chart.m_subIndicators[1]->HasLines());
    kept.Whole();
    kept.chart.m_bCrossHair = 1;
    kept.chart.OnMouseEnter();
    const CPoint a(300, kept.chart.GetPanePlotTop(0) + 40), b(520, kept.chart.GetPanePlotTop(0) + 90);
    auto at = [](Shown& s, CPoint p) {
        s.chart.OnMouseMove(p);
        return widgettest::Grab(s.host.GetWidget());
    };
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        CUserUsageHabit::GetInstance()->SetTheme(style);
        kept.chart.OnColoursChanged();
        kept.Whole();
        const QImage first = at(kept, a);
        // The titles follow the values to the new place: what a move
        // repaints of them holds all of the new texts and none of the old.
        const QImage moved = at(kept, b);
        const QImage second = at(kept, a);
        at(kept, b);
        const QImage third = at(kept, a);
        EXPECT_EQ(Differ(second, first), 0);
        EXPECT_EQ(Differ(third, first), 0);
        Shown fresh(3);
        fresh.Whole();
        fresh.chart.m_bCrossHair = 1;
        fresh.chart.OnMouseEnter();
        EXPECT_EQ(Differ(third, at(fresh, a)), 0) << "a new chart's picture";
        EXPECT_EQ(Differ(moved, at(fresh, b)), 0) << "a new chart's picture at the second place";
    }
    CUserUsageHabit::GetInstance()->SetTheme(skin);
}

// A cursor move repaints the title strips from where their last paint left
// text to where the new texts end, the labels, the cross-hair and the info
// box, before and after: over many places (values of other lengths and
// signs, the cursor in every pane) the picture is a whole repaint's.
TEST_F(FenShiQuote, ACursorMoveRepaintsAsAWholeRepaintWould)
{
    float price = SaveThreeDays();
    ASSERT_TRUE(data->m_marketData.SaveOneMarket(kCode, Quote(price), 0));
    Shown shown(3);
    CFenShiWnd& chart = shown.chart;
    ASSERT_TRUE(chart.m_subIndicators[1]->HasLines());
    chart.m_bCrossHair = 1;
    chart.OnMouseEnter();
    shown.Whole();
    const int rows[] = {chart.GetPanePlotTop(0) + 30, chart.GetPanePlotTop(1) + 20, chart.GetPanePlotTop(2) + 10,
                        chart.GetPanePlotBottom(0) - 5};
    for (int i = 0; i < 24; ++i) {
        const CPoint p(70 + (i * 263) % 760, rows[i % 4]);
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        chart.OnMouseMove(p);
        const QImage moved = widgettest::Grab(shown.host.GetWidget());
        EXPECT_EQ(Differ(moved, shown.Whole()), 0);
    }
}

// Another formula put on a pane (from the switch bar or a menu) titles the
// pane with its own lines at once and after later quotes, not with those of
// the formula it replaced.
TEST_F(FenShiQuote, AnotherIndicatorOnAPaneTakesItsOwnLineNames)
{
    float price = SaveThreeDays();
    ASSERT_TRUE(data->m_marketData.SaveOneMarket(kCode, Quote(price), 0));
    Shown shown(1);
    CFenShiWnd& chart = shown.chart;
    const auto names = [&] {
        std::vector<CString> out;
        const tagPaneIndicator& r = chart.m_subIndicators[0]->result;
        for (int l = 0; l < r.lineCount; ++l) out.push_back(r.lines[l].name);
        return out;
    };
    ASSERT_EQ(names(), (std::vector<CString>{u"dif", u"dea", u"macd"}));
    chart.m_nSelectedSubPane = 1;
    chart.SetIndicator(u"KDJ");
    EXPECT_EQ(names(), (std::vector<CString>{u"k", u"d", u"j"}));
    tagKQuoteRecord q = Quote(price + 0.5f);
    ASSERT_TRUE(data->m_uptrend.MergeQuote(kCode, q));
    ASSERT_TRUE(data->m_marketData.SaveOneMarket(kCode, q, 0));
    chart.UpdateData(int(kCode), FALSE);
    EXPECT_EQ(names(), (std::vector<CString>{u"k", u"d", u"j"}));
}
