/*
 * Checks order lots against given limits and keeps one parameter record per symbol display name.
 * The lots check does not use the map; its caller passes the limits in. Insert first tries Update
 * and builds a new record only for an unknown name, and both have Fill work out the values. Update
 * replaces a record instead of editing it, so a pointer obtained from Find keeps the values it
 * had.
 */
#include "tradesession/SymbolParams.h"
#include "tradesession/TradeSettings.h"

#include "core/LangPublic.h"

#include <cmath>

namespace {

constexpr UINT kTextNotStep = 31000;
constexpr UINT kTextLotsRange = 40409;

} // namespace

ELotsCheck CheckLotsAgainst(double lots, double minLots, double maxLots, double step, CString* hint)
{
    // NaN and infinity become 0, which the range test below refuses.
    if (!std::isfinite(lots)) lots = 0;
    // The maximum need not be a multiple of the step: with step 0.1 and maximum 10.05, lots of
    // 10.05 pass. The second condition keeps zero lots from matching a zero maximum.
    const bool atMax = std::fabs(lots - maxLots) < 0.001 && lots > 1e-5;
    if (!atMax) {
        const double quotient = std::fabs(step) < 1e-6 ? 0 : lots / step;
        // Rounds to the nearest whole step and compares. 0.3 / 0.1 comes out just under 3 and
        // still passes, while 0.25 / 0.1 = 2.5 rounds to 3 and fails by 0.5.
        const double n = std::trunc(quotient + 0.501);
        if (std::fabs(n - quotient) >= 0.001) {
            if (hint) hint->Format(LoadLangText(kTextNotStep).GetString(), step);
            return LOTS_NOT_STEP;
        }
    }
    // The 1e-5 slack absorbs floating-point error at both limits; the 0.0001 floor holds even when
    // the minimum is 0.
    if (lots < 0.0001 || lots < minLots - 1e-5 || lots > maxLots + 1e-5) {
        if (hint) hint->Format(u"%s(%.2f-%.2f)", LoadLangText(kTextLotsRange), minLots, maxLots);
        return LOTS_OUT_OF_RANGE;
    }
    return LOTS_OK;
}

CSymbolParamMap& CSymbolParamMap::Instance()
{
    static CSymbolParamMap map;
    return map;
}

void CSymbolParamMap::Fill(tagSymbolParam& p, const RAVN5_DATA_SYMBOL& s, const CString& xauCode,
                           const CString& xagCode)
{
    p.nContract = s.Contract;
    p.nDigits = s.Digits;
    p.nPipRatio = s.LargePipsRatio ? s.LargePipsRatio : (s.PipsRatio ? s.PipsRatio : 1);
    // A stop level of 50 points with a ratio of 10 gives 5 pips.
    p.dStopLevel = p.dStopLevel2 = static_cast<double>(s.StopLevel) / p.nPipRatio;
    p.strSource = s.Source.ToUtf8();
    p.bTradeState = s.uTradeState;
    p.bEnable = s.Enable;
    p.dPointSize = 1;
    for (int i = 0; i < s.Digits; ++i) p.dPointSize *= 0.1;
    // Yen crosses and silver quote in hundredths whatever their digits; gold
    // steps by its point.
    if (s.DipName.Find(u"JPY") >= 0 || (!xagCode.IsEmpty() && s.DipName == xagCode))
        p.dPriceStep = 0.01;
    else if (!xauCode.IsEmpty() && s.DipName == xauCode)
        p.dPriceStep = p.dPointSize;
    else
        p.dPriceStep = 0.0001;
    p.dMinVolume = s.MinVolume;
    p.dVolumeStep = s.VolumeStep;
    p.dMaxVolume = s.MaxVolume;
}

void CSymbolParamMap::Insert(const RAVN5_DATA_SYMBOL& symbol, const CString& xauCode, const CString& xagCode)
{
    const std::string name = symbol.DipName.ToUtf8();
    if (Update(symbol, xauCode, xagCode)) return;
    auto param = std::make_shared<tagSymbolParam>();
    param->strName = name;
    param->dDefaultLots = InitialLotsOf(symbol);
    Fill(*param, symbol, xauCode, xagCode);
    m_map[name] = std::move(param);
}

bool CSymbolParamMap::Update(const RAVN5_DATA_SYMBOL& symbol, const CString& xauCode, const CString& xagCode)
{
    auto it = m_map.find(symbol.DipName.ToUtf8());
    if (it == m_map.end()) return false;
    // Readers may hold the old record: the new values go into a copy.
    auto param = std::make_shared<tagSymbolParam>(*it->second);
    // Fill does not touch the name or the default lots, so the copy carries them over.
    Fill(*param, symbol, xauCode, xagCode);
    it->second = std::move(param);
    return true;
}

void CSymbolParamMap::Remove(const std::string& displayName) { m_map.erase(displayName); }

std::shared_ptr<const tagSymbolParam> CSymbolParamMap::Find(const std::string& displayName) const
{
    auto it = m_map.find(displayName);
    return it == m_map.end() ? nullptr : it->second;
}
