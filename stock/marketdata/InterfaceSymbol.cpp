/*
 * Holds one record per symbol id and finds it by id, by shown name or by symbol. Add only brings
 * in new ids; later changes go through Update, which overwrites the stored record in place, so
 * pointers handed out earlier see the new values. The map shares ownership of its records with
 * callers of FindShared.
 */
#include "marketdata/InterfaceSymbol.h"
#include "win/AppContext.h"

#include "core/Log.h"
#include "platform/TradeRecords.h"

namespace {
// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CInterfaceSymbol> kInterfaceSymbolSlot;
} // namespace

CInterfaceSymbol* CInterfaceSymbol::GetInstance()
{
    return kInterfaceSymbolSlot.Get([] { return new CInterfaceSymbol(); },
                                    [](void* p) { delete static_cast<CInterfaceSymbol*>(p); });
}

CInterfaceSymbol::~CInterfaceSymbol() = default;

void CInterfaceSymbol::Add(const RAVN5_DATA_SYMBOL& record)
{
    if (m_symbols.count(record.id)) return;
    m_symbols[record.id] = std::make_shared<RAVN5_DATA_SYMBOL>(record);
}

// The raw pointer is borrowed: after Clear it is valid only if someone still holds the record
// through FindShared.
RAVN5_DATA_SYMBOL* CInterfaceSymbol::Find(DWORD id) const
{
    auto it = m_symbols.find(id);
    return it == m_symbols.end() ? nullptr : it->second.get();
}

std::shared_ptr<RAVN5_DATA_SYMBOL> CInterfaceSymbol::FindShared(DWORD id) const
{
    auto it = m_symbols.find(id);
    return it == m_symbols.end() ? nullptr : it->second;
}

RAVN5_DATA_SYMBOL* CInterfaceSymbol::FindByName(const CString& input) const
{
    static const struct
    {
        const char16_t* display;
        const char16_t* code;
    } kDisplayCodes[] = {
        {u"HSBC Holdings", u"00005.HK"}, {u"HKEX", u"00388.HK"}, {u"Apple Inc", u"AAPL"}, {u"Alibaba Group", u"BABA"}};
    CString name = input;
    // A listed display name is swapped for its code before the search; other input goes on
    // unchanged.
    for (const auto& m : kDisplayCodes) {
        if (name == m.display) {
            name = m.code;
            break;
        }
    }
    CString noSlash = name;
    noSlash.Replace(u"/", u"");
    CString plain = noSlash;
    // Three spellings are tried against Text3: "EUR/USD." also matches as "EURUSD." and "EURUSD".
    // The lowest id that matches wins.
    plain.Replace(u".", u"");
    for (const auto& [id, rec] : m_symbols) {
        (void)id;
        const CString& text = rec->Text3;
        if (text == name || text == noSlash || text == plain) {
            WriteLog(1, u"%s, %s, %s, %s", rec->DipName, rec->Text3, rec->Name, rec->Source);
            return rec.get();
        }
    }
    WriteLog(1, u"%s", name);
    return nullptr;
}

RAVN5_DATA_SYMBOL* CInterfaceSymbol::FindBySymbolName(const CString& symbol) const
{
    // Without this test an empty symbol would match a record whose Name is empty.
    if (symbol.IsEmpty()) return nullptr;
    for (const auto& [id, rec] : m_symbols)
        if (rec->Name == symbol) return rec.get();
    return nullptr;
}

void CInterfaceSymbol::Update(const RAVN5_DATA_SYMBOL& record)
{
    for (auto& [id, rec] : m_symbols) {
        // Matching goes by Name and group, not by id, and the loop runs on, so each matching
        // record is updated; with no match nothing is added.
        if (rec->Name != record.Name || rec->Groupid != record.Groupid) continue;
        const DWORD keepId = rec->id;
        const DWORD keepGroup = rec->Groupid;
        const CString keepDipName = rec->DipName;
        *rec = record;
        rec->id = keepId;
        rec->Groupid = keepGroup;
        rec->DipName = keepDipName;
        // The incoming DipName lands in Text3, the field FindByName compares, while the stored
        // DipName survives the copy.
        rec->Text3 = record.DipName;
        (void)id;
    }
}

void CInterfaceSymbol::Disable(DWORD id)
{
    // The record stays registered and can still be found; an unknown id is ignored.
    if (RAVN5_DATA_SYMBOL* rec = Find(id)) rec->Enable = 2;
}

void CInterfaceSymbol::Clear() { m_symbols.clear(); }
