/*
 * Turns product data and user settings into the digits, move colours, time texts and font for
 * showing trades. A price move flows through three steps: the product's tolerance, a code of 1
 * (up), 2 (down) or 0 (unchanged), then the scheme's colour for that code. Product lookups that
 * fail give a fixed fallback instead of an error.
 */
#include "intraday/TradeDetailCommon.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/PriceHelpers.h"
#include "core/UserUsageHabit.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/TradingSessions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int DetailProductDigits(DWORD nCodeId)
{
    tagDictItem item;
    if (!CData::GetInstance()->m_dict.GetItem(nCodeId, item)) return 3;
    return std::clamp(int(item.nDigits), 0, 8);
}

int DetailMarketKind(DWORD nCodeId)
{
    tagDictItem item;
    if (!CData::GetInstance()->m_dict.GetItem(nCodeId, item)) return -1;
    return item.cls[2];
}

double DetailPriceTolerance(DWORD nCodeId)
{
    // One decimal place finer than the session's value: 2 gives 0.001, and a failed lookup counts
    // as 3, giving 0.0001.
    tagTradingSession s;
    int p = GetTradingSession(0, nCodeId, s) ? s.nValue : 3;
    p = std::clamp(p, 0, 9);
    return std::pow(10.0, -(p + 1));
}

// Looks the tolerance up on every call; a loop over one product can fetch it once and use
// DetailMoveWith.
int DetailMoveOf(DWORD nCodeId, double value, double reference)
{
    return DetailMoveWith(DetailPriceTolerance(nCodeId), value, reference);
}

int DetailMoveWith(double t, double value, double reference)
{
    const double d = value - reference;
    // Strict comparisons: a difference of exactly t is still unchanged.
    if (d > t) return 1;
    if (d < -t) return 2;
    return 0;
}

COLORREF DetailMoveColour(int nMove)
{
    // The scheme's rise and fall pair for the user's up/down colour mode,
    // and its colour of an unchanged value.
    const CColorManager* cm = CColorManager::GetInstance();
    const int mode = CUserUsageHabit::GetInstance()->GetUpDownColorMode();
    if (nMove == 1) return cm->GetUpColor(mode);
    if (nMove == 2) return cm->GetDownColor(mode);
    return cm->GetColor(174);
}

bool IsZeroQuoteValue(float v) { return std::fabs(RoundToDigits(4, v)) < 1e-5f; }

CString DetailTimeTitle()
{
    CString title = CClientConfig::GetInstance()->GetText(TEXT_FENBILIST_TITLE);
    CString zone;
    // %+d always writes the sign, so zone 8 gives (GMT+8) and zone 0 gives (GMT+0).
    zone.Format(u"(GMT%+d)", g_nDisplayTimeZone);
    title.Replace(u"(GMT+d)", zone.GetString());
    // A configured title is plain text ("Time & Sales"), not a mnemonic.
    title.Replace(u"&", u"&&");
    return title;
}

CString DetailTimeText(uint32_t nTime)
{
    int h = 0, m = 0, s = 0;
    // Zero skips the zone conversion and stays 00:00:00.
    if (nTime != 0) {
        tagDateTimeParts parts{};
        SplitTimeInZone(int64_t(nTime), parts);
        h = parts.nHour;
        m = parts.nMinute;
        s = parts.nSecond;
    }
    CString text;
    text.Format(u"%02d:%02d:%02d", h, m, s);
    return text;
}

CFont* CDetailFont::Get()
{
    const LOGFONTW& lf = CConfig::GetInstance()->m_fonts[std::clamp(m_nIndex, 0, kFontCount - 1)];
    // Rebuilt only when the configured record differs from the one last used; the old handle must
    // go before the same object takes a new one.
    if (!m_font.GetSafeHandle() || std::memcmp(&lf, &m_record, sizeof lf) != 0) {
        m_font.DeleteObject();
        m_font.CreateFontIndirect(&lf);
        m_record = lf;
    }
    return &m_font;
}
