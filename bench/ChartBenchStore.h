// The product both chart benchmarks draw: a gold-like daily series of 10,000
// bars in the central store, with MA on the main pane and MACD and KDJ below.
#pragma once

#include "formula/FormulaRecord.h"
#include "marketdata/Data.h"
#include "platform/KDataInterface.h"
#include "support/FormulaSpec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace chartbench {

// Puts one product, its indicator formulas and a computed daily series into the central store.
// SaveProductAndIndicators writes the dictionary entry and the formulas; Bars builds the series
// through Bar, and SaveBars packs it into one block and hands it to the K-line store under the
// same code. The series has no random part, so repeated runs draw the same chart.
constexpr DWORD kCode = 3223601;
constexpr int kBars = 10000;
// A whole number of days in seconds, so each bar time is a multiple of 86400. The last of the
// 10,000 bars is at 1179273600, which fits in 32 bits.
constexpr uint32_t kFirstDay = 86400u * 3650u;

using testsupport::Formula;

// The product's dictionary entry and the three indicators.
inline void SaveProductAndIndicators()
{
    CData* data = CData::GetInstance();
    tagDictRecord d{};
    d.nCodeId = kCode;
    d.cls[0] = 3;
    d.cls[1] = 2;
    d.cls[2] = 4;
    d.nDigits = 2;
    // Ten bytes are the four UTF-16 characters and their terminator.
    std::memcpy(d.szSymbol, u"GOLD", 10);
    data->m_dict.SaveDictItem(kCode, d);
    CKLineData& k = data->m_kline;
    k.ReplaceFormula(Formula(u"MA", u"MA1:MA(CLOSE,M1);MA2:MA(CLOSE,M2);MA3:MA(CLOSE,M3);", true,
                             {{u"M1", 5}, {u"M2", 10}, {u"M3", 20}}));
    k.ReplaceFormula(Formula(u"MACD", u"DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;",
                             false, {{u"SHORT", 12}, {u"LONG", 26}, {u"MID", 9}}));
    k.ReplaceFormula(Formula(u"KDJ",
                             u"RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;",
                             false, {{u"N", 9}, {u"M1", 3}, {u"M2", 3}}));
}

// Widens the body by 1 on both sides, so high and low always enclose open and close. The first bar
// opens at 1800 and closes at 1803, giving a high of 1804 and a low of 1799.
inline tagKKLineBatchBar Bar(int i, double open, double close)
{
    return tagKKLineBatchBar{kFirstDay + uint32_t(i) * 86400u, float(open), float(std::max(open, close) + 1),
                             float(std::min(open, close) - 1), float(close), 10, 18000};
}

// The daily bars: a smooth walk from 1800.
inline std::vector<tagKKLineBatchBar> Bars()
{
    std::vector<tagKKLineBatchBar> bars;
    double p = 1800;
    for (int i = 0; i < kBars; ++i) {
        const double open = p;
        // A step is at most 5 either way, and each bar opens at the previous close, so the series
        // has no gaps.
        p += std::sin(i * 0.37) * 2 + std::cos(i * 0.071) * 3;
        bars.push_back(Bar(i, open, p));
    }
    return bars;
}

inline void SaveBars(const std::vector<tagKKLineBatchBar>& bars)
{
    // The head and the bars must lie back to back in one buffer, since SaveKLine receives only a
    // pointer to the head, whose last field gives the bar count.
    std::vector<uint8_t> block(sizeof(tagKKLineBatchHead) + bars.size() * sizeof(tagKKLineBatchBar));
    const tagKKLineBatchHead h{kCode, KP_DAY, 0, uint32_t(bars.size())};
    std::memcpy(block.data(), &h, sizeof h);
    std::memcpy(block.data() + sizeof h, bars.data(), bars.size() * sizeof(tagKKLineBatchBar));
    CData::GetInstance()->m_kline.SaveKLine(kCode, KP_DAY, reinterpret_cast<const tagKKLineBatchHead*>(block.data()));
}

} // namespace chartbench
