// Buy/sell records per product: two opaque halves, each stored when its flag
// bit arrives, announced with change code 12.
#pragma once

#include "core/DataBase.h"
#include "core/SyncObject.h"

#include <map>
#include <memory>

#pragma pack(push, 1)
struct tagBuySellHalf
{
    BYTE data[32];
    int64_t value;
};
struct tagBuySellRecord
{
    tagBuySellHalf first;
    tagBuySellHalf second;
    DWORD flags; // 0x01 first half received, 0x10 second half received
};
// As the data source delivers it.
struct tagBuySellPush
{
    DWORD codeId;
    DWORD flags;
    tagBuySellHalf first;
    tagBuySellHalf second;
};
#pragma pack(pop)
static_assert(sizeof(tagBuySellHalf) == 40);
static_assert(sizeof(tagBuySellRecord) == 84);
static_assert(sizeof(tagBuySellPush) == 88);

constexpr DWORD BUYSELL_FIRST = 0x01;
constexpr DWORD BUYSELL_SECOND = 0x10;

class CBuySellData : public CDataBase
{
public:
    // Stores the halves whose flag is set and announces code 12 for the code id.
    bool SaveBuySell(DWORD codeId, const tagBuySellPush& in);
    // Copies the stored record; false when there is none.
    bool GetBuySell(DWORD codeId, tagBuySellRecord& out);
    void Clear() override;

private:
    CMyCriticalSection m_lock;
    std::map<DWORD, std::unique_ptr<tagBuySellRecord>> m_records;
};
