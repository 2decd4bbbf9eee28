// Time-sharing data as the data layer stores it, shared by the chart tests
// and benchmarks: days of minutes on a smooth walk and a quote on the newest
// minute.
#pragma once

#include "marketdata/Data.h"
#include "platform/KDataInterface.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace testsupport {

// One day of `points` minutes, the session running from 04:00 of the day
// before; the walk goes on from `price` (the day's prior close) and leaves
// it at the day's last price. `seed` varies the walk between days.
inline void SaveMinuteDay(DWORD code, uint32_t day, int points, float& price, int seed)
{
    std::vector<uint8_t> block(sizeof(tagKUptrendDayHead) + size_t(points) * sizeof(tagKUptrendDayPoint));
    tagKUptrendDayHead h{};
    h.nCodeId = code;
    h.nDay = day;
    h.fClose = price;
    h.nCount = points;
    std::memcpy(block.data(), &h, sizeof h);
    auto* pts = reinterpret_cast<tagKUptrendDayPoint*>(block.data() + sizeof h);
    const uint32_t open = day - 86400u + 4u * 3600u;
    double sum = 0;
    for (int i = 0; i < points; ++i) {
        price += float(std::sin((seed * points + i) * 0.05) * 0.3 + std::cos(i * 0.011) * 0.2);
        sum += price;
        pts[i] = tagKUptrendDayPoint{open + uint32_t(i + 1) * 60u, price, float(sum / (i + 1)), float(10 + i % 17)};
    }
    CData::GetInstance()->m_uptrend.SaveUptrend(code, day, reinterpret_cast<const tagKUptrendDayHead*>(block.data()));
}

// A quote within the last minute of `day`'s session, a price change only.
inline tagKQuoteRecord LastMinuteQuote(float price, uint32_t day)
{
    tagKQuoteRecord q{};
    q.fPreClose = q.fOpen = q.fHigh = q.fLow = price;
    q.fPrice = price;
    q.fBuy = price - 0.3f;
    q.fSell = price + 0.3f;
    q.nTime = day + 4u * 3600u - 30u;
    q.cls[0] = 3;
    q.cls[1] = 2;
    q.cls[2] = 4;
    return q;
}

} // namespace testsupport
