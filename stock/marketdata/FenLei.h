// Classification store: the products of every classification key in symbol
// order (a product is filed under its full key and under the key of its
// market group). No observers.
#pragma once

#include "win/CString.h"
#include "core/SyncObject.h"
#include "win/WinTypes.h"

#include <map>
#include <memory>
#include <vector>

class CFenLei
{
public:
    CFenLei() = default;
    virtual ~CFenLei();

    void SaveOneStock(DWORD key, const CString& symbol, DWORD codeId);
    void Clear();
    int GetCodeCount(DWORD key);
    DWORD GetCodeAt(DWORD key, int position);
    bool GetCodes(DWORD key, std::vector<DWORD>& out);
    bool ContainsCode(DWORD key, DWORD codeId);
    int CountTradableCodes(DWORD key);
    DWORD GetNextTradableCode(DWORD codeId, DWORD key);
    DWORD GetPrevTradableCode(DWORD codeId, DWORD key);
    // Every key that has a group, ascending.
    std::vector<DWORD> GetKeys();

private:
    using Group = std::multimap<std::u16string, DWORD>;
    DWORD Step(DWORD codeId, DWORD key, bool forward);

    std::map<DWORD, std::unique_ptr<Group>> m_groups;
    CMyCriticalSection m_lock;
};
