// The process-wide registry of the current group's trade symbols, keyed by
// symbol id. Filled and updated by the trading session controller; GUI
// thread only, no lock.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <map>
#include <memory>

struct RAVN5_DATA_SYMBOL;

class CInterfaceSymbol
{
public:
    static CInterfaceSymbol* GetInstance();
    virtual ~CInterfaceSymbol();

    // An id already registered keeps its record.
    void Add(const RAVN5_DATA_SYMBOL& record);
    RAVN5_DATA_SYMBOL* Find(DWORD id) const;
    std::shared_ptr<RAVN5_DATA_SYMBOL> FindShared(DWORD id) const;
    RAVN5_DATA_SYMBOL* FindByName(const CString& name) const;
    // The record of a trade symbol by the symbol itself (as the dictionary
    // spells it, "EURUSD"), not by a name shown to people ("EUR/USD" is what
    // FindByName compares with); null when the group has no such symbol.
    RAVN5_DATA_SYMBOL* FindBySymbolName(const CString& symbol) const;
    void Update(const RAVN5_DATA_SYMBOL& record);
    void Disable(DWORD id);
    void Clear();
    size_t GetCount() const { return m_symbols.size(); }

private:
    CInterfaceSymbol() = default;
    std::map<DWORD, std::shared_ptr<RAVN5_DATA_SYMBOL>> m_symbols;
};
