// A time-sharing chart in a real widget host, with a series put straight
// into it (what the data layer would have copied), for the tests that check
// scales, input and painting without a dealer.
#pragma once

#include "../widgets/WidgetTestUtil.h"
#include "intraday/FenShiWnd.h"
#include "widgets/VirtualScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace fenshitest {

constexpr uint32_t kDay = 1797897600; // 2026-12-22 00:00 UTC, a Tuesday

class ChartFixture : public ::testing::Test
{
protected:
    void SetUp() override { CFenShiWnd::ResetLastLayoutForTest(); }
    void TearDown() override { CFenShiWnd::ResetLastLayoutForTest(); }

    void Start(int width = 800, int height = 500)
    {
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, width, height), u"", true));
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
        host.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, width, height));
        chart.m_bActive = TRUE;
        chart.m_bData = 1;
        chart.m_nId = 3223601;
        chart.m_nDigits = 2;
    }
    // Day i (0 the newest) with its prices one a minute and the day's prior close.
    void SetDay(int i, uint32_t date, float close, const std::vector<float>& prices, uint32_t next = 0)
    {
        tagUptrendDay& d = chart.m_pSeries->days[i];
        d.nDay = date;
        d.fClose = close;
        d.nValues[0] = int32_t(date);
        d.nValues[2] = int32_t(next);
        d.nCount = int(prices.size());
        d.fHigh = d.fLow = close;
        d.fMaxVolume = 0;
        for (size_t k = 0; k < prices.size(); ++k) {
            d.points[k] = tagUptrendPoint{date + uint32_t(k) * 60u, prices[k], prices[k], float(10 + k % 7), -1};
            d.fHigh = std::max(d.fHigh, prices[k]);
            d.fLow = std::min(d.fLow, prices[k]);
            d.fMaxVolume = std::max(d.fMaxVolume, d.points[k].volume);
        }
    }
    // Lays the series out as LoadData does after the data layer filled it.
    void Layout(int days, float reference, std::vector<tagTradingSpan> spans)
    {
        tagUptrendSeries& s = *chart.m_pSeries;
        s.nDayCount = days;
        s.fClose = reference;
        s.fHigh = s.days[0].fHigh;
        s.fLow = s.days[0].fLow;
        s.fMaxVolume = 0;
        for (int i = 0; i < days; ++i) {
            s.fHigh = std::max(s.fHigh, s.days[i].fHigh);
            s.fLow = std::min(s.fLow, s.days[i].fLow);
            s.fMaxVolume = std::max(s.fMaxVolume, s.days[i].fMaxVolume);
        }
        chart.m_spans = std::move(spans);
        chart.CalcMinuteStep();
        chart.BuildPointList();
        for (int k = 0; k < kChartPaneCount; ++k) chart.CalcPaneRange(k);
        chart.m_bHasSeries = true;
    }
    QImage Render()
    {
        host.InvalidateLayerRect(0, CRect(0, 0, 4000, 4000));
        return widgettest::Grab(host.GetWidget());
    }

    CVirtualScreen host;
    CFenShiWnd chart;
};

// Prices that wander a little around 3.00.
inline std::vector<float> Wander(int n, float base = 3.0f)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(base + 0.01f * float((i * 7) % 11) - 0.05f);
    return v;
}

} // namespace fenshitest
