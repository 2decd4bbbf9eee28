/*
 * Keeps the account's trade modes and lots in memory, mirrors them to the ini files and tells
 * listeners what changed. Load replaces the whole state from the file, and each setter checks its
 * value, stores it, writes it where it is to be kept and only then announces, so a listener that
 * reads back sees the new value. LotsToOffer combines the fixed lots, the lots of this login and
 * those stored earlier into one size for a product. A subscription holds just a listener id and
 * finds the settings again through the shared slot.
 */
#include "tradesession/TradeSettings.h"

#include "core/Log.h"
#include "marketdata/TradeStoreLink.h"
#include "tradesession/TradeSettingFiles.h"
#include "win/AppContext.h"
#include "win/Files.h"
#include "win/Profile.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constinit CContextSlot<CTradeSettings> kTradeSettingsSlot;

// Lots a setting may hold: a positive finite size a person could type.
bool IsLotsValue(double lots) { return std::isfinite(lots) && lots > 0.00001 && lots < 1e7; }

} // namespace

// Only the first preset is tried: with presets 0 and 0.5 and a minimum of 0.1 the result is 0.1,
// not 0.5.
double InitialLotsOf(const RAVN5_DATA_SYMBOL& symbol)
{
    if (!symbol.PresetVolumes.empty() && IsLotsValue(symbol.PresetVolumes.front()))
        return static_cast<double>(static_cast<float>(symbol.PresetVolumes.front()));
    if (IsLotsValue(symbol.MinVolume)) return symbol.MinVolume;
    return 1.0;
}

// ---------------------------------------------------------------- subscription

CTradeSettings::CSubscription::CSubscription(CSubscription&& other) noexcept : m_nId(other.m_nId) { other.m_nId = 0; }

// The listener held so far is dropped before the new id is taken, or it would stay registered with
// nobody to remove it. Zeroing the other id keeps its destructor from ending the listener that now
// belongs here.
CTradeSettings::CSubscription& CTradeSettings::CSubscription::operator=(CSubscription&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_nId = other.m_nId;
        other.m_nId = 0;
    }
    return *this;
}

CTradeSettings::CSubscription::~CSubscription() { Reset(); }

// Id 0 means no listener, so a second call or a moved-from object does nothing.
void CTradeSettings::CSubscription::Reset()
{
    // The context may have ended first (a window freed after its test).
    if (m_nId != 0)
        if (CTradeSettings* s = kTradeSettingsSlot.Find()) s->m_listeners.erase(m_nId);
    m_nId = 0;
}

// ---------------------------------------------------------------- store

CTradeSettings::CTradeSettings() = default;
// Defined here because the header only forward-declares CProfileText, and the unique_ptr member
// needs the complete type to delete it.
CTradeSettings::~CTradeSettings() = default;

CTradeSettings* CTradeSettings::GetInstance()
{
    return kTradeSettingsSlot.Get([] { return new CTradeSettings(); },
                                  [](void* p) { delete static_cast<CTradeSettings*>(p); });
}

void CTradeSettings::DestroyInstance() { kTradeSettingsSlot.Free(); }

bool CTradeSettings::Load()
{
    // The old values are kept for the comparison at the end, since the fields pass through their
    // defaults first. With mode 1 held and 1 in the file, the field goes 1, 0, 1 and nothing is
    // announced.
    const int oldMode = m_nTradeMode, oldClose = m_nCloseMode, oldFixed = m_bIsConstVol;
    const double oldLots = m_dConstVol;
    m_nTradeMode = 0;
    m_nCloseMode = 0;
    m_bIsConstVol = 0;
    m_dConstVol = 1.0;
    m_dLastVol = 0;
    m_lastLots.clear();
    // Another account keeps its lots in its own folder.
    m_pStoredLots.reset();
    m_nStoredLotsGeneration = 0; // no profile generation is 0
    CString file;
    const bool found = GetAccountFilePath(u"TradeSetting.ini", file) && FileExists(file);
    if (found) {
        // Five keys from one read of the file.
        const std::unique_ptr<CProfileText> ini = CProfileText::OfFile(file);
        const int mode = static_cast<int>(ini->GetInt(u"TradeSet", u"TradeMode", 0));
        const int close = static_cast<int>(ini->GetInt(u"TradeSet", u"CloseMode", 0));
        // A value this program never writes falls back to the safe default.
        m_nTradeMode = mode >= 0 && mode <= 2 ? mode : 0;
        m_nCloseMode = close >= 0 && close <= 2 ? close : 0;
        m_bIsConstVol = ini->GetInt(u"VOLSet", u"IsConstVol", 0) != 0 ? 1 : 0;
        const double fixed = ParseLotsNumber(ini->GetCString(u"VOLSet", u"ConstVol", u"", 260));
        const double last = ParseLotsNumber(ini->GetCString(u"VOLSet", u"LastVol", u"", 260));
        // Unusable lots leave the defaults of 1.0 and 0 in place. A stored "0.00" for LastVol is
        // refused too, which keeps 0 as the sign that nothing has been traded yet.
        if (IsLotsValue(fixed)) m_dConstVol = fixed;
        if (IsLotsValue(last)) m_dLastVol = last;
    } else {
        Save();
    }
    // Only what the file changed is announced: a window that reads the file
    // again (the preferences at opening) moves nobody.
    if (m_nTradeMode != oldMode) Announce({TS_TRADE_MODE, {}});
    // The notices come after every field is set, so a listener told of one setting can read the
    // others in their new state.
    if (m_nCloseMode != oldClose) Announce({TS_CLOSE_MODE, {}});
    if (m_bIsConstVol != oldFixed || std::fabs(m_dConstVol - oldLots) > 1e-9) Announce({TS_FIXED_LOTS, {}});
    return found;
}

// All five keys are written on each call, whichever setting changed. Without a usable account
// folder nothing is written and the settings live on in memory only.
void CTradeSettings::Save() const
{
    CString file;
    if (!GetAccountFilePath(u"TradeSetting.ini", file)) return;
    EnsureFolderOf(file);
    CString v;
    v.Format(u"%d", m_nTradeMode);
    WritePrivateProfileString(u"TradeSet", u"TradeMode", v, file);
    v.Format(u"%d", m_nCloseMode);
    WritePrivateProfileString(u"TradeSet", u"CloseMode", v, file);
    v.Format(u"%d", m_bIsConstVol);
    WritePrivateProfileString(u"VOLSet", u"IsConstVol", v, file);
    v.Format(u"%.2f", m_dConstVol);
    WritePrivateProfileString(u"VOLSet", u"ConstVol", v, file);
    v.Format(u"%.2f", m_dLastVol);
    WritePrivateProfileString(u"VOLSet", u"LastVol", v, file);
}

// The file is written even when the mode stays the same; only the log line and the notice depend
// on a change.
bool CTradeSettings::SetTradeMode(int mode)
{
    if (mode < 0 || mode > 2) return false;
    const bool changed = mode != m_nTradeMode;
    m_nTradeMode = mode;
    Save();
    if (changed) {
        WriteLog(3, u"trade mode %d", mode);
        Announce({TS_TRADE_MODE, {}});
    }
    return true;
}

bool CTradeSettings::SetCloseMode(int mode)
{
    if (mode < 0 || mode > 2) return false;
    const bool changed = mode != m_nCloseMode;
    m_nCloseMode = mode;
    Save();
    if (changed) {
        WriteLog(3, u"close mode %d", mode);
        Announce({TS_CLOSE_MODE, {}});
    }
    return true;
}

// Switching off ignores the lots argument and keeps the earlier size: after on with 0.5, off with
// 0 still leaves 0.5 in m_dConstVol. Lots are compared with a tolerance of 1e-9.
bool CTradeSettings::SetFixedLots(bool on, double lots)
{
    if (on && !IsLotsValue(lots)) return false;
    const int flag = on ? 1 : 0;
    const bool changed = flag != m_bIsConstVol || (on && std::fabs(lots - m_dConstVol) > 1e-9);
    m_bIsConstVol = flag;
    if (on) m_dConstVol = lots;
    Save();
    if (changed) Announce({TS_FIXED_LOTS, {}});
    return true;
}

bool CTradeSettings::RememberLots(const tagTradeProduct& product, double lots)
{
    if (product.strSourceName.empty() || !IsLotsValue(lots)) return false;
    // A product seen for the first time is inserted with 0, which differs from any accepted lots,
    // so its first order always counts as changed.
    double& held = m_lastLots[product.strSourceName];
    // The last lots of any product count too. After 0.3 on one product and 0.5 on another, 0.3 on
    // the first again leaves its own entry unchanged, yet LastVol must go from 0.5 to 0.3.
    const bool changed = std::fabs(held - lots) > 1e-9 || std::fabs(m_dLastVol - lots) > 1e-9;
    held = lots;
    m_dLastVol = lots;
    // The next start offers the product these lots, whatever it offered in
    // this login.
    if (!product.strTradeName.empty() && std::fabs(StoredLotsOf(product) - lots) > 1e-9) {
        CString file;
        if (GetAccountFilePath(u"OrderInfo.ini", file)) {
            EnsureFolderOf(file);
            CString v;
            v.Format(u"%.2f", lots);
            WritePrivateProfileString(CString(product.strTradeName), u"Hands", v, file);
        }
    }
    if (!changed) return true;
    Save();
    Announce({TS_LAST_LOTS, product.strSourceName});
    return true;
}

// Changes memory only: neither LastVol nor "Hands" is touched, and the next Load clears the entry.
bool CTradeSettings::SetProductLots(const std::string& product, double lots)
{
    if (product.empty() || !IsLotsValue(lots)) return false;
    double& held = m_lastLots[product];
    const bool changed = std::fabs(held - lots) > 1e-9;
    held = lots;
    if (changed) Announce({TS_LAST_LOTS, product});
    return true;
}

double CTradeSettings::GetLastLots(const std::string& product) const
{
    auto it = m_lastLots.find(product);
    return it == m_lastLots.end() ? 0.0 : it->second;
}

// Looked up by trade name, unlike m_lastLots, which goes by source name. The file is read again
// only when the profile generation has moved on or Load has set the remembered one to 0.
double CTradeSettings::StoredLotsOf(const tagTradeProduct& product) const
{
    if (product.strTradeName.empty()) return 0.0;
    const uint64_t generation = GetProfileGeneration();
    if (generation != m_nStoredLotsGeneration) {
        // Before a login there is no account folder: asked once per change.
        CString file;
        m_pStoredLots.reset();
        if (GetAccountFilePath(u"OrderInfo.ini", file)) m_pStoredLots = CProfileText::OfFile(file.GetString());
        m_nStoredLotsGeneration = generation;
    }
    if (!m_pStoredLots) return 0.0;
    const CString section(product.strTradeName);
    const double lots = ParseLotsNumber(m_pStoredLots->GetCString(section.GetString(), u"Hands", u"", 260));
    return IsLotsValue(lots) ? lots : 0.0;
}

// The first usable source wins. Stored lots of 0.01 with a minimum of 0.1 become 0.1, and fixed
// lots of 5 with a maximum of 2 become 2. Without a symbol record both limits are 0, which means
// no limit.
double CTradeSettings::LotsToOffer(const tagTradeProduct& product) const
{
    const RAVN5_DATA_SYMBOL* sym = product.pSymbol.get();
    const double minimum = sym && IsLotsValue(sym->MinVolume) ? sym->MinVolume : 0.0;
    const double maximum = sym && IsLotsValue(sym->MaxVolume) ? sym->MaxVolume : 0.0;
    double lots = product.dDefaultLots;
    if (m_bIsConstVol && IsLotsValue(m_dConstVol))
        lots = m_dConstVol;
    else if (const double last = GetLastLots(product.strSourceName); IsLotsValue(last))
        lots = last;
    else if (const double stored = StoredLotsOf(product); IsLotsValue(stored))
        // Written by hand or before the product's minimum rose.
        lots = std::max(stored, minimum);
    // Reached with unusable lots only when no other source applied and the product's own default
    // is out of range as well.
    if (!IsLotsValue(lots)) lots = sym ? InitialLotsOf(*sym) : 1.0;
    if (maximum > 0 && lots > maximum) lots = maximum;
    return lots;
}

// Ids start at 1, which leaves 0 free for an empty subscription. The caller must keep the returned
// object, because its destructor ends the listening at once.
CTradeSettings::CSubscription CTradeSettings::Listen(Listener listener)
{
    const int id = m_nNextListener++;
    m_listeners.emplace(id, std::move(listener));
    return CSubscription(id);
}

void CTradeSettings::Announce(const tagTradeSettingChange& change)
{
    // A listener may subscribe or leave while it is told: tell a copy, and
    // skip one that left in the meantime.
    std::vector<int> ids;
    // Ids come in ascending order, so listeners are told in the order they subscribed. One added
    // during the round is not in this list and first hears of the next change.
    ids.reserve(m_listeners.size());
    for (const auto& entry : m_listeners) ids.push_back(entry.first);
    for (int id : ids) {
        auto it = m_listeners.find(id);
        if (it == m_listeners.end()) continue;
        // The function is copied because a listener may end its own subscription while running,
        // which erases the map entry that holds it.
        Listener copy = it->second;
        copy(change);
    }
}
