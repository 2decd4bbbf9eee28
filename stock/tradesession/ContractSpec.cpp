/*
 * Turns a product's symbol record into the JSON text of its contract specification, and the
 * symbol's weekly trading times into seven day lines. BuildContractSpecJson first resolves the
 * quote code to a dictionary entry and a trade product, then fills the tree from both and from the
 * language texts. FormatTradingTimeLines supplies the day lines, moved from the records' minutes
 * to the display time zone, and the store's GetSymbolSpecJson leads into the same builder.
 */
#include "tradesession/ContractSpec.h"

#include "tradesession/ProductGroup.h"
#include "core/StringConv.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeEnvironment.h"
#include "platform/TextRes.h"

#include <json/json.h>

namespace {

std::string Text(unsigned id) { return CTextRes::GetInstance()->LoadStringW(id, 1).ToUtf8(); }

std::string Fmt2(double v)
{
    CString s;
    s.Format(u"%.2f", v);
    return s.ToUtf8();
}

// Number of decimal digits of the value minus one (10 -> 1, 100 -> 2, 1 -> 0).
int CountDigitsMinusOne(DWORD value)
{
    int digits = 0;
    // The loop body runs at least once, so 0 counts as one digit and the result never goes below
    // 0.
    do {
        ++digits;
        value /= 10;
    } while (value != 0);
    return digits - 1;
}

const char* TradeStatusText(int code)
{
    switch (code) {
    case 0: return "不可交易";
    case 1: return "可交易";
    case 2: return "参考行情";
    case 3: return "仅平仓";
    case 404: return "找不到该产品信息";
    case 405: return "产品逾期";
    case 406: return "非交易时间段";
    default: return "未知";
    }
}


// Appends, so that several windows of one day follow each other. Each time needs its own buffer,
// because FormatMinutes returns a reference to the one it is given.
void AddLine(CString& day, int s, int e)
{
    CString a, b;
    day.AppendFormat(u"%s-%s. ", FormatMinutes(a, static_cast<WORD>(s)), FormatMinutes(b, static_cast<WORD>(e)));
}

} // namespace

// Texts 88790 to 88799: the seven weekday names, then the lot, per-lot and
// point signs ("周三", "手", "/手", "点" in simplified Chinese).
CString SpecWeekdayName(int day)
{
    return day >= 0 && day < 7 ? CTextRes::GetInstance()->LoadStringW(88790 + static_cast<UINT>(day), 1) : CString();
}

CString SpecLotSign() { return CTextRes::GetInstance()->LoadStringW(88797, 1); }

CString SpecPerLotSign() { return CTextRes::GetInstance()->LoadStringW(88798, 1); }

CString SpecPointSign() { return CTextRes::GetInstance()->LoadStringW(88799, 1); }

CString& FormatMinutes(CString& out, WORD minutes)
{
    out.Format(u"%02u:%02u", static_cast<unsigned>(minutes / 60), static_cast<unsigned>(minutes % 60));
    return out;
}

void FormatTradingTimeLines(const std::vector<std::shared_ptr<RAVN5_TRADETIME_INFO>>& list, CString lines[7],
                            DWORD symbolId)
{
    for (int i = 0; i < 7; ++i) lines[i].Empty();
    // Hours to minutes: a display zone of 8 adds 480 to both ends of a window.
    const int offset = GetTradeEnvironment()->GetDisplayTimeZone() * 60;
    for (const auto& t : list) {
        if (!t || t->SymbolID != symbolId || t->Enable == 0 || t->Holiday != 0 || t->Deleted != 0 || t->Flag2 != 0)
            continue;
        int d = t->DayOfWeek % 7;
        int s = static_cast<int16_t>(t->StartTime + offset);
        int e = static_cast<int16_t>(t->EndTime + offset);
        // Both ends lie past midnight, so the whole window moves to the next day: 1500 to 1680
        // becomes 01:00-04:00 there, and day 6 wraps to 0.
        if (s > 1440) {
            s -= 1440;
            e -= 1440;
            d = (d + 1) % 7;
        } else if (e > 1440) {
            // The window crosses midnight and is split: 1200 to 1500 gives 20:00-24:00 on this day
            // and 00:00-01:00 on the next.
            AddLine(lines[d], s, 1440);
            s = 0;
            e -= 1440;
            d = (d + 1) % 7;
        } else if (e < 0) {
            // The whole window falls before midnight and goes to the day before. Adding 6 instead
            // of subtracting 1 keeps the remainder from going negative: day 0 gives 6.
            s += 1440;
            e += 1440;
            d = (d + 6) % 7;
        } else if (s < 0) {
            // Only the start falls on the day before: -60 to 120 gives 00:00-02:00 here and
            // 23:00-24:00 there.
            AddLine(lines[d], 0, e);
            s += 1440;
            e = 1440;
            d = (d + 6) % 7;
        }
        // Adds the whole window, or the part a split left over, to the day that d names by now.
        AddLine(lines[d], s, e);
    }
}

bool BuildContractSpecJson(DWORD quoteId, std::string& json)
{
    ITradeEnvironment* env = GetTradeEnvironment();
    CTradeData* store = CTradeData::GetInstance();
    tagTradeDictInfo entry;
    if (!env->GetDictItem(quoteId, entry)) return false;
    auto product = store->FindProductByName(TradeCodeIntToString(quoteId));
    if (!product || !product->pSymbol) return false;
    const RAVN5_DATA_SYMBOL& s = *product->pSymbol;

    Json::Value root(Json::objectValue);
    root["symbolID"] = Json::UInt(s.id);
    const int lang = CTextRes::GetInstance()->GetLangType();
    // A language number outside 0 to 2 falls back to the first name.
    root["showName"] = (entry.strNames[(lang >= 0 && lang <= 2) ? lang : 0]).ToUtf8();
    const int spreadMode = env->IsSpreadFloat();
    unsigned pointDiff = 63387;
    // Mode 2 takes 63500 and mode 1 keeps 63387, whatever the symbol says; in other modes a
    // nonzero Spread of the symbol selects 63500.
    if (spreadMode == 2 || (spreadMode != 1 && s.Spread != 0)) pointDiff = 63500;
    root["pointDiff"] = Text(pointDiff);
    root["digits"] = Json::Int(s.Digits);
    // A symbol without a pip ratio counts one point per pip (no division by 0).
    DWORD ratio = s.LargePipsRatio != 0 ? s.LargePipsRatio : s.PipsRatio;
    if (ratio == 0) ratio = 1;
    CString format, range;
    // The format gets one decimal fewer than the ratio has digits: a ratio of 10 gives "%.1f", so
    // a StopLevel of 25 reads 2.5 before the point sign.
    format.Format(u"%%.%df", CountDigitsMinusOne(ratio));
    range.Format(format, static_cast<double>(s.StopLevel) / ratio);
    range += SpecPointSign();
    root["minSLRange"] = range.ToUtf8();
    root["contractSize"] = Fmt2(s.Contract);
    // Kinds 4 and 5 blank the base and profit currencies only; the margin currency is still
    // written.
    const bool noCurrencies = entry.nKind == 4 || entry.nKind == 5;
    root["baseCurrency"] = noCurrencies ? std::string() : s.strBaseCurrency_.ToUtf8();
    root["profitCurrency"] = noCurrencies ? std::string() : s.strProfitCurrency_.ToUtf8();
    root["marginCurrency"] = s.MarginCurrency.ToUtf8();
    root["marginInitial"] = Json::UInt(s.marginInitial);
    root["marginMaintenance"] = Json::UInt(s.marginMaintenance);
    root["marginStopout"] = Json::UInt(s.marginStopout);
    root["marginHedged"] = Json::Int(s.marginHedged);
    root["holidayMarginInitial"] = Json::UInt(s.holidayMarginInitial);
    root["holidayMarginMaintenance"] = Json::UInt(s.holidayMarginMaintenance);
    root["holidayMarginStopout"] = Json::UInt(s.holidayMarginStopout);
    root["holidayMarginHedged"] = Json::Int(s.holidayMarginHedged);
    root["specialMarginInitial"] = Json::UInt(s.specialMarginInitial);
    root["specialMarginMaintenance"] = Json::UInt(s.specialMarginMaintenance);
    root["specialMarginStopout"] = Json::UInt(s.specialMarginStopout);
    root["specialMarginHedged"] = Json::Int(s.specialMarginHedged);
    root["useLevelMargin"] = true;
    root["tradeLicense"] = Text(63372);
    root["tradeMode"] = Text(63384);
    root["orderValidRange"] = Text(63381);
    root["deal"] = "全部/取消";
    root["orderType"] = "所有";
    root["minVolume"] = Fmt2(s.MinVolume);
    root["maxVolume"] = Fmt2(s.MaxVolume);
    root["volumeStep"] = Fmt2(s.VolumeStep);
    root["symbolType"] = Json::Int(s.type);
    root["interestType"] = Text(s.type != 2 && s.InterestFlag != 0 ? 63360 : 63375);
    CString rate;
    rate.Format(u"%.2f%%", s.BuyRate);
    root["buyRate"] = rate.ToUtf8();
    rate.Format(u"%.2f%%", s.SellRate);
    root["saleRate"] = rate.ToUtf8();
    root["threeDayInterest"] = SpecWeekdayName(s.ThreeDaySwapDay).ToUtf8();
    int code = 0;
    // The code picks the status text and the return value is not used.
    store->IsSymbolTradable(&code, CStringToAnsi(product->strDisplayName));
    root["tradeStatus"] = TradeStatusText(code);
    root["showEndTime"] = env->GetEndTimeShow() != 0 ? 1 : 0;
    // The key is left out unless both times are set, so a reader must cope without it.
    if (s.starttime != 0 && s.endtime != 0) root["endTime"] = env->FormatTimeInZone(s.endtime).ToUtf8();
    CString days[7];
    FormatTradingTimeLines(store->GetTradeTimeList(), days, s.id);
    Json::Value times(Json::arrayValue);
    // There are seven entries in day order, with an empty text for a day without windows, so the
    // index is the weekday.
    for (const CString& d : days) times.append(d.ToUtf8());
    root["tradeTime"] = times;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // jsoncpp marks StyledWriter as deprecated, hence the silenced warning. The output is assigned
    // only here, after the early returns, so a failed call leaves it as it was.
    Json::StyledWriter writer;
    json = writer.write(root);
#pragma GCC diagnostic pop
    return true;
}

bool CTradeData::GetSymbolSpecJson(DWORD quoteId, std::string& json) const
{
    return BuildContractSpecJson(quoteId, json);
}
