/*
 * Keeps the remembered order inputs in an ini file of the account's folder, one section per
 * symbol, and turns them into starting values for the form. Each read and write first goes through
 * OrderDefaultsFile, so an empty symbol or a path that can't be had gives the defaults on reading
 * and does nothing on writing. ApplyOrderDefaults touches no file: it fits a record already read
 * to the product's limits. The close band shares the "Band" key with the market record, so a write
 * through either path is seen by both.
 */
#include "orders/OrderDefaults.h"

#include "tradesession/TradeSettingFiles.h"
#include "win/Profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Counts char16_t units, not bytes; it is both the array's size and the limit passed to GetString,
// so the two must stay equal.
constexpr DWORD kOrderDefaultsText = 260;

bool OrderDefaultsFile(const std::string& symbol, CString& path)
{
    if (symbol.empty()) return false;
    return GetAccountFilePath(u"OrderInfo.ini", path);
}

// A missing key reads as "0", the same text ApplyOrderDefaults takes as "nothing stored".
CString OrderDefaultsRead(const CProfileText& ini, const CString& section, const char16_t* key)
{
    char16_t buffer[kOrderDefaultsText] = {};
    ini.GetString(section.GetString(), key, u"0", buffer, kOrderDefaultsText);
    return CString(buffer);
}

// Four decimals, then through float, so that stored lots and product limits carry the same float
// error when compared: 0.123456 becomes 0.1235.
double OrderDefaultsRound4(double v) { return static_cast<float>(std::round(v * 10000.0) / 10000.0); }

} // namespace

tagOddDefaultsPair ReadOrderDefaults(const std::string& symbol)
{
    tagOddDefaultsPair d;
    d.market.strPriceOrRange = d.market.strLots = u"0";
    d.pending.strPriceOrRange = d.pending.strLots = u"0";
    CString file;
    if (!OrderDefaultsFile(symbol, file)) return d;
    const CString section(symbol);
    // Six keys from one read of the file.
    const std::unique_ptr<CProfileText> ini = CProfileText::OfFile(file.GetString());
    d.market.strPriceOrRange = OrderDefaultsRead(*ini, section, u"Band");
    d.market.strLots = OrderDefaultsRead(*ini, section, u"Hands");
    d.market.nPips = static_cast<int>(ini->GetInt(section.GetString(), u"nPips", 0));
    d.pending.strPriceOrRange = OrderDefaultsRead(*ini, section, u"ConPrice");
    d.pending.strLots = OrderDefaultsRead(*ini, section, u"ConHands");
    d.pending.nPips = static_cast<int>(ini->GetInt(section.GetString(), u"ConPips", 0));
    return d;
}

void WriteOrderDefaults(const std::string& symbol, bool pending, const tagOddDefaults& v)
{
    CString file;
    if (!OrderDefaultsFile(symbol, file)) return;
    const CString section(symbol);
    CString pips;
    pips.Format(u"%d", v.nPips);
    if (pending) {
        // The price in `v` is ignored: an old pending price is not offered again, and "0" makes
        // ApplyOrderDefaults fall back to the range text.
        WritePrivateProfileString(section.GetString(), u"ConPrice", u"0", file.GetString());
        WritePrivateProfileString(section.GetString(), u"ConHands", v.strLots.GetString(), file.GetString());
        WritePrivateProfileString(section.GetString(), u"ConPips", pips.GetString(), file.GetString());
    } else {
        WritePrivateProfileString(section.GetString(), u"Band", v.strPriceOrRange.GetString(), file.GetString());
        WritePrivateProfileString(section.GetString(), u"nPips", pips.GetString(), file.GetString());
    }
}

tagOddAppliedDefaults ApplyOrderDefaults(const tagOddProductParams& p, bool pending, const tagOddDefaults& d)
{
    tagOddAppliedDefaults a;
    const bool rangeZero = d.strPriceOrRange.IsEmpty() || d.strPriceOrRange == u"0";
    CString maxRange;
    maxRange.Format(u"%d", p.nRange);
    if (!pending) {
        if (rangeZero) {
            a.strPriceOrRange = maxRange;
        } else {
            // Compared as unsigned: a negative stored value also gives the maximum.
            const long long stored = std::atoll(d.strPriceOrRange.ToUtf8().c_str());
            // With a maximum of 50, "30" stays, "80" gives "50", and "-1" turns into a huge
            // unsigned number and gives "50" too.
            a.strPriceOrRange = static_cast<unsigned long long>(stored) > static_cast<unsigned long long>(p.nRange)
                ? maxRange
                : d.strPriceOrRange;
        }
    } else {
        a.strPriceOrRange = rangeZero ? maxRange : d.strPriceOrRange;
    }
    const float minLots = static_cast<float>(OrderDefaultsRound4(p.dMinLots));
    const float maxLots = static_cast<float>(OrderDefaultsRound4(p.dMaxLots));
    if (!d.strLots.IsEmpty() && d.strLots != u"0") {
        float lots = static_cast<float>(OrderDefaultsRound4(std::atof(d.strLots.ToUtf8().c_str())));
        // Differences under 0.00001 count as equal. The maximum is applied last, so it wins should
        // the two limits cross.
        if (lots < minLots - 0.00001f) lots = minLots;
        if (lots > maxLots + 0.00001f) lots = maxLots;
        a.dLots = lots;
    } else {
        // All five slots take part, filled or not: presets 0.1 and 0.5 leave three zeros, so the
        // smallest is 0 and a minimum of 0.01 is used.
        float smallest = p.fLotPreset[0];
        for (float f : p.fLotPreset) smallest = std::min(smallest, f);
        if (smallest < minLots - 0.00001f) smallest = minLots;
        a.dLots = smallest;
    }
    a.bPointsMode = d.nPips != 0;
    return a;
}

int ReadCloseBand(const std::string& symbol)
{
    CString file;
    if (!OrderDefaultsFile(symbol, file)) return -1;
    // The default -1 keeps "never stored" apart from a stored 0; the cast brings the sign back
    // from the unsigned result.
    return static_cast<int>(GetPrivateProfileInt(CString(symbol).GetString(), u"Band", -1, file.GetString()));
}

void WriteCloseBand(const std::string& symbol, const CString& band)
{
    CString file;
    if (!OrderDefaultsFile(symbol, file)) return;
    WritePrivateProfileString(CString(symbol).GetString(), u"Band", band.GetString(), file.GetString());
}
