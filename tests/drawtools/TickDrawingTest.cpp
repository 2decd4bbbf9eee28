// Drawing on the tick chart with real mouse input: an object sits on its
// tick (named by the tick's sequence number) while new ticks push the window
// along and while the user pages, is kept in the product's tick drawing
// file, and comes back on the same tick in a chart made anew.
#include "../widgets/WidgetTestUtil.h"
#include "drawtools/DrawFile.h"
#include "drawtools/TickDrawChart.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "intraday/TickWnd.h"
#include "kline/KLineView.h"
#include "marketdata/Data.h"
#include "platform/KDataInterface.h"
#include "platform/TextRes.h"
#include "support/TestSupport.h"
#include "widgets/VirtualScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace widgettest;

namespace {

constexpr DWORD kTickCode = 0x313031;
constexpr uint32_t kTickStart = 1797926400;

tagKDictRecord TickRecord(const char16_t* symbol)
{
    tagKDictRecord r{};
    std::memcpy(r.szSymbol, symbol, std::char_traits<char16_t>::length(symbol) * 2);
    std::memcpy(r.szNameGB, symbol, std::char_traits<char16_t>::length(symbol) * 2);
    std::memcpy(r.szNameEn, symbol, std::char_traits<char16_t>::length(symbol) * 2);
    r.cls[0] = 1;
    r.cls[1] = 3;
    r.cls[2] = 2;
    r.nDigits = 2;
    return r;
}

// Ticks from..to (inclusive), one every three seconds, as a history batch.
void SaveTickBatch(uint32_t from, uint32_t to)
{
    std::vector<uint8_t> block(sizeof(tagKTickBatchHead) + (to - from + 1) * sizeof(tagKTickBatchTick));
    auto* head = reinterpret_cast<tagKTickBatchHead*>(block.data());
    head->nCodeId = kTickCode;
    head->nCount = to - from + 1;
    head->nValue = int32_t(to);
    auto* t = reinterpret_cast<tagKTickBatchTick*>(head + 1);
    for (uint32_t i = from; i <= to; ++i, ++t)
        *t = tagKTickBatchTick{kTickStart + i * 3, 2000.0f + 0.01f * float(i % 40), float(1 + i % 5), 0, i};
    CData::GetInstance()->m_detail.SaveTicks(kTickCode, head);
}

// A tick chart on an offscreen host, with its five drawing managers.
struct TickChartOnScreen
{
    explicit TickChartOnScreen(int width = 866, int height = 500)
    {
        IIntradayDrawLineMgr* raw[kChartPaneCount] = {};
        for (int i = 0; i < kChartPaneCount; ++i)
            raw[i] = (mgrs[i] = std::make_unique<CTickDrawLineMgr>(chart, i)).get();
        chart.SetDrawingManagers(raw);
        host.CreateWnd(nullptr, CRect(0, 0, width, height), u"", true);
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
        host.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, width, height));
        chart.SetActive(TRUE);
    }
    ~TickChartOnScreen()
    {
        IIntradayDrawLineMgr* none[kChartPaneCount] = {};
        chart.SetDrawingManagers(none);
    }
    CDrawLineMgr& Main() { return mgrs[0]->Manager(); }
    // The shown place of the tick with that sequence number, -1.
    int IndexOfSeq(int seq) const
    {
        for (int i = chart.FirstShown(); i <= chart.LastShown(); ++i)
            if (chart.SequenceOf(i) == seq) return i;
        return -1;
    }
    int X(int index) const { return int(chart.IndexToX(index)); }

    CVirtualScreen host;
    CTickWnd chart;
    std::unique_ptr<CTickDrawLineMgr> mgrs[kChartPaneCount];
};

class TickDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        CTickWnd::ResetLastLayoutForTest();
        data = CData::GetInstance();
        data->Clear();
        data->m_detail.Clear();
        data->m_dict.SaveDictItem(kTickCode, TickRecord(u"XAUUSD"));
        CConfig* cfg = CConfig::GetInstance();
        savedUser = cfg->m_strUserName;
        savedAxisRight = cfg->m_options[kOptionPriceAxisRight];
        cfg->m_strUserName = u"drawtest";
        cfg->m_options[kOptionPriceAxisRight] = 0;
        SetChartDrawTool(2, DRAW_TOOL_NONE);
        GetDrawKindState(2) = tagDrawKindState{};
    }
    void TearDown() override
    {
        SetChartDrawTool(2, DRAW_TOOL_NONE);
        GetDrawKindState(2) = tagDrawKindState{};
        CConfig* cfg = CConfig::GetInstance();
        cfg->m_strUserName = savedUser;
        cfg->m_options[kOptionPriceAxisRight] = savedAxisRight;
        data->m_detail.Clear();
        data->Clear();
        CTickWnd::ResetLastLayoutForTest();
    }
    void ClickAt(TickChartOnScreen& s, int x, int y)
    {
        Move(s.host.GetWidget(), QPoint(x, y));
        Press(s.host.GetWidget(), QPoint(x, y));
        Release(s.host.GetWidget(), QPoint(x, y));
    }
    void NewTick(TickChartOnScreen& s, uint32_t time, float price = 2000.1f)
    {
        tagKQuoteRecord q{};
        q.nCodeId = kTickCode;
        q.nTime = time;
        q.fPrice = price;
        q.fCurVolume = 2;
        ASSERT_TRUE(data->m_detail.AddQuoteTick(kTickCode, &q));
        s.chart.UpdateData(int(kTickCode), FALSE);
    }

    testsupport::TempAppFolder folder;
    CData* data = nullptr;
    CString savedUser;
    int savedAxisRight = 0;
};

} // namespace

TEST_F(TickDrawing, ASegmentStaysOnItsTicksThroughNewTicksPagingAndAReload)
{
    SaveTickBatch(1, 3000);
    int seqBegin = 0, seqEnd = 0;
    float priceBegin = 0;
    {
        TickChartOnScreen s;
        s.chart.SetSymbol(kTickCode, FALSE);
        ASSERT_TRUE(s.chart.HasTicks());
        const int top = s.chart.GetPanePlotTop(0);
        const int i1 = s.chart.FirstShown() + 100, i2 = s.chart.FirstShown() + 400;
        seqBegin = s.chart.SequenceOf(i1);
        seqEnd = s.chart.SequenceOf(i2);

        SetChartDrawTool(2, 0); // the segment
        ClickAt(s, s.X(i1), top + 40);
        Move(s.host.GetWidget(), QPoint(s.X(i2), top + 120));
        ClickAt(s, s.X(i2), top + 120);
        ASSERT_EQ(s.Main().GetList().size(), 1u);
        const tagDrawLine d = s.Main().GetList()[0];
        EXPECT_EQ(d.nType, 0);
        EXPECT_EQ(int(d.begin.nTime), seqBegin);
        EXPECT_EQ(int(d.end.nTime), seqEnd);
        EXPECT_EQ(d.x1, s.X(i1));
        EXPECT_EQ(d.x2, s.X(i2));
        priceBegin = d.begin.fPrice;
        EXPECT_EQ(GetChartDrawTool(2), DRAW_TOOL_NONE) << "the finished segment ends the tool";
        ASSERT_EQ(s.Main().Painter().m_shapes.size(), 1u);

        // A new tick pushes the window one tick along: the segment moves with its ticks.
        const int firstSeq = s.chart.SequenceOf(s.chart.FirstShown());
        NewTick(s, kTickStart + 3001 * 3);
        ASSERT_EQ(s.chart.SequenceOf(s.chart.FirstShown()), firstSeq + 1);
        ASSERT_EQ(s.Main().GetList().size(), 1u);
        EXPECT_EQ(s.Main().GetList()[0].x1, s.X(s.IndexOfSeq(seqBegin)));
        EXPECT_EQ(s.Main().GetList()[0].x2, s.X(s.IndexOfSeq(seqEnd)));
        EXPECT_LT(s.Main().GetList()[0].x1, d.x1);

        // A page back leaves its ticks off the window: hidden, not moved; a
        // page forward brings it back on them.
        s.chart.PageBack();
        ASSERT_EQ(s.IndexOfSeq(seqBegin), -1);
        EXPECT_TRUE(s.Main().Painter().m_shapes.empty());
        s.chart.PageForward();
        ASSERT_GE(s.IndexOfSeq(seqBegin), 0);
        ASSERT_EQ(s.Main().Painter().m_shapes.size(), 1u);
        EXPECT_EQ(s.Main().GetList()[0].x1, s.X(s.IndexOfSeq(seqBegin)));

        std::vector<tagDrawLine> saved;
        ASSERT_EQ(LoadDrawingFile(GetTickDrawingFilePath(kTickCode, 0), saved), EDrawFileLoad::Loaded);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(int(saved[0].begin.nTime), seqBegin);
    }

    // A chart made anew reads the product's file and puts the segment back on the same ticks.
    TickChartOnScreen again;
    again.chart.SetSymbol(kTickCode, FALSE);
    ASSERT_EQ(again.Main().GetList().size(), 1u);
    const tagDrawLine back = again.Main().GetList()[0];
    EXPECT_EQ(int(back.begin.nTime), seqBegin);
    EXPECT_FLOAT_EQ(back.begin.fPrice, priceBegin);
    ASSERT_GE(again.IndexOfSeq(seqBegin), 0);
    EXPECT_EQ(back.x1, again.X(again.IndexOfSeq(seqBegin)));
    EXPECT_EQ(back.x2, again.X(again.IndexOfSeq(seqEnd)));
    EXPECT_EQ(again.Main().Painter().m_shapes.size(), 1u);
}

// A new tick moves the window one tick along while a person drags: an end
// point grabbed, or the whole segment picked up by its middle. What is not
// dragged stays on its own ticks: the end left alone keeps its tick, and the
// segment moved keeps the number of ticks between its ends.
TEST_F(TickDrawing, WhatADragLeavesStaysOnItsTicksWhenATickComesMeanwhile)
{
    SaveTickBatch(1, 3000);
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "the whole segment" : "an end point");
        GetDrawKindState(2) = tagDrawKindState{};
        TickChartOnScreen s;
        s.chart.SetSymbol(kTickCode, FALSE);
        s.Main().DeleteAll(); // the segment of the case before, from its file
        ASSERT_TRUE(s.chart.HasTicks());
        QWidget* w = s.host.GetWidget();
        const int top = s.chart.GetPanePlotTop(0);
        const int i1 = s.chart.FirstShown() + 100, i2 = s.chart.FirstShown() + 400;
        const int seqBegin = s.chart.SequenceOf(i1), seqEnd = s.chart.SequenceOf(i2);
        SetChartDrawTool(2, 0); // the segment
        ClickAt(s, s.X(i1), top + 40);
        Move(w, QPoint(s.X(i2), top + 120));
        ClickAt(s, s.X(i2), top + 120);
        ASSERT_EQ(s.Main().GetList().size(), 1u);
        const tagDrawAnchor endBefore = s.Main().GetList()[0].end;

        // Grabbed where it shows: the begin point, or the middle.
        const QPoint at = whole ? QPoint((s.X(i1) + s.X(i2)) / 2, top + 80) : QPoint(s.X(i1), top + 40);
        Move(w, at);
        ASSERT_TRUE(whole ? s.Main().IsHovering() : s.Main().IsBusy()) << "the segment is not under the pointer";
        Press(w, at);
        // A tick that widens the price scale comes meanwhile.
        NewTick(s, kTickStart + 3001 * 3, 2000.1f + 7.37f);
        // Dropped 50 ticks to the right (and lower).
        const int by = s.X(s.IndexOfSeq(seqBegin) + 50) - s.X(s.IndexOfSeq(seqBegin));
        const QPoint to(at.x() + by, at.y() + 20);
        Move(w, to, Qt::LeftButton);
        Release(w, to);

        ASSERT_EQ(s.Main().GetList().size(), 1u);
        const tagDrawLine d = s.Main().GetList()[0];
        if (whole) {
            EXPECT_EQ(int(d.end.nTime) - int(d.begin.nTime), seqEnd - seqBegin) << "the segment changed its length";
        } else {
            EXPECT_EQ(int(d.end.nTime), seqEnd) << "the end left alone went to another tick";
            // Its price as stored, not read back from its pixel.
            EXPECT_EQ(d.end.fPrice, endBefore.fPrice) << "the end left alone changed its price";
            EXPECT_EQ(d.end.dOffset, endBefore.dOffset);
            EXPECT_NE(int(d.begin.nTime), seqBegin) << "the dragged end did not move";
        }
    }
}

TEST_F(TickDrawing, AnchorsNameTicksAndTheirTimesComeBackAsTheSameTicks)
{
    SaveTickBatch(1, 1000);
    TickChartOnScreen s;
    s.chart.SetSymbol(kTickCode, FALSE);
    ASSERT_TRUE(s.chart.HasTicks());
    CTickDrawChart adapter(s.chart);
    const int first = s.chart.FirstShown(), last = s.chart.LastShown();
    const int top = s.chart.GetPanePlotTop(0);
    for (int i : {first, first + 1, first + 333, last}) {
        const tagDrawAnchor a = adapter.AnchorAt(s.X(i), top + 50, 0);
        EXPECT_EQ(int(a.nTime), s.chart.SequenceOf(i)) << i;
        EXPECT_EQ(adapter.SnapX(s.X(i) + 0), s.X(i)) << i;
        int64_t t = 0;
        ASSERT_TRUE(adapter.AnchorTime(a, t)) << i;
        EXPECT_EQ(t, int64_t(s.chart.ShownTick(i).time)) << i;
        // The properties dialog hands back a time: it lands on the same tick.
        EXPECT_EQ(adapter.ClampTimeToData(t), int64_t(a.nTime)) << i;
    }
    // Left of the first and right of the last tick the anchor takes the end tick.
    EXPECT_EQ(int(adapter.AnchorAt(0, top + 50, 0).nTime), s.chart.SequenceOf(first));
    EXPECT_EQ(int(adapter.AnchorAt(4000, top + 50, 0).nTime), s.chart.SequenceOf(last));
    // A time between two ticks goes to the next; before and after the data to its ends.
    EXPECT_EQ(adapter.ClampTimeToData(int64_t(s.chart.ShownTick(first + 5).time) - 1), s.chart.SequenceOf(first + 5));
    EXPECT_EQ(adapter.ClampTimeToData(0), s.chart.SequenceOf(first));
    EXPECT_EQ(adapter.ClampTimeToData(int64_t(UINT32_MAX)), s.chart.SequenceOf(last));
    // A tick not shown, or an offset beyond the window or not finite, has no point.
    int x = 0, y = 0;
    EXPECT_FALSE(adapter.PointOf({uint32_t(s.chart.SequenceOf(first)) - 1, 0, 2000.0f}, 0, x, y));
    EXPECT_FALSE(adapter.PointOf({uint32_t(s.chart.SequenceOf(last)), 1, 2000.0f}, 0, x, y));
    EXPECT_FALSE(adapter.PointOf({uint32_t(s.chart.SequenceOf(first)), std::nan(""), 2000.0f}, 0, x, y));
    EXPECT_TRUE(adapter.PointOf({uint32_t(s.chart.SequenceOf(first)), 3, 2000.0f}, 0, x, y));
    EXPECT_EQ(x, s.X(first + 3));
}

TEST_F(TickDrawing, TheProgramsTickChartComesWithItsDrawingManagers)
{
    RegisterIntradayChartKind<CTickWnd, CTickDrawLineMgr>();
    auto chart = NewIntradayChart(INTRADAY_TICK);
    ASSERT_TRUE(chart);
    auto* tick = dynamic_cast<CTickWnd*>(chart.get());
    ASSERT_NE(tick, nullptr);
    for (int i = 0; i < kChartPaneCount; ++i) {
        ASSERT_NE(tick->m_pDrawMgr[i], nullptr) << i;
        EXPECT_NE(dynamic_cast<CTickDrawLineMgr*>(tick->m_pDrawMgr[i]), nullptr) << i;
    }
    RegisterIntradayChart(INTRADAY_TICK, nullptr);
    EXPECT_TRUE(std::string(GetTickDrawingFilePath(kTickCode, 0).ToUtf8())
                    .ends_with("UserData/drawtest/TickDrawLineData/3223601.xml"));
    EXPECT_TRUE(std::string(GetTickDrawingFilePath(kTickCode, 2).ToUtf8()).ends_with("TickDrawLineData/3223601_2.xml"));
}

TEST_F(TickDrawing, APageRestoredTwiceHoldsAndSavesEachObjectOnceWithItsColour)
{
    SaveTickBatch(1, 300);
    TickChartOnScreen s;
    s.chart.SetSymbol(kTickCode, FALSE);
    ASSERT_TRUE(s.chart.HasTicks());
    const uint32_t seq = uint32_t(s.chart.SequenceOf(s.chart.FirstShown() + 10));
    tagDrawLine arrow;
    arrow.nType = 19; // shown combined with the background
    arrow.crStored = RGB(0, 200, 0);
    arrow.begin = {seq, 0, 2000.1f};
    arrow.end = {seq + 20, 0, 2000.2f};
    s.Main().AppendObject(arrow);
    std::vector<uint8_t> blob(size_t(s.chart.CalcLayoutBlobSize(TRUE)));
    s.chart.WriteLayoutBlob(blob.data());

    for (int restore = 0; restore < 2; ++restore) ASSERT_TRUE(s.chart.ApplyLayoutBlob(blob.data(), blob.size()));
    ASSERT_EQ(s.Main().GetList().size(), 1u);
    EXPECT_EQ(s.Main().GetList()[0].crStored, arrow.crStored);
    s.Main().SaveToXml();
    std::vector<tagDrawLine> saved;
    ASSERT_EQ(LoadDrawingFile(GetTickDrawingFilePath(kTickCode, 0), saved), EDrawFileLoad::Loaded);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].crStored, arrow.crStored);
    EXPECT_EQ(s.chart.CalcLayoutBlobSize(TRUE), int(blob.size())) << "the page's next save holds them once";
}
