// The user's favourites: named blocks, each an ordered list of product code
// ids. "自选板块" (the default block) and "持有品种" (the holdings, kept in
// memory only) always exist and cannot be deleted or renamed; the user may add
// four blocks more. Every change is announced to the observers (13 codes,
// 14 order, 15 blocks). The blocks other than the holdings are kept as client
// store blob 100, written by Save.
//
// Every operation takes the store's re-entrant lock.
#pragma once

#include "core/DataBase.h"
#include "core/SyncObject.h"
#include "marketdata/Dict.h"
#include "win/CString.h"

#include <cstdint>
#include <memory>
#include <vector>

struct tagZiXuanBlock
{
    CString strName;
    std::vector<int32_t> codes;
};

class CZiXuan : public CDataBase
{
public:
    enum EResult : int
    {
        ZX_OK = 0,
        ZX_FULL = -1,
        ZX_NO_BLOCK = -2,
        ZX_EXISTS = -3,
        ZX_TOO_MANY_BLOCKS = -4,
        ZX_FIXED_NAME = -5,
        ZX_HOLDINGS = -6,
    };
    static constexpr int kMaxBlocks = 6;
    static constexpr int kMaxCodes = 50;

    CZiXuan();
    ~CZiXuan() override;

    bool Init() override;
    // Saves and empties once between two Inits.
    void Clear() override;
    // Writes the blocks; false when there is none to write, or while the
    // store does not hold the user's blocks.
    bool Save();
    // Empties the store: until the user's blocks are loaded again, what it
    // holds is not the user's.
    void DeleteAllBlocks();
    // The configuration's load put the user's blocks into the store.
    void MarkUserBlocksLoaded();
    void PurgeUnknownCodes();

    int AddBlock(const CString& name);
    int DeleteBlock(const CString& name);
    int RenameBlock(const CString& oldName, const CString& newName);
    bool HasBlock(const CString& name);
    void GetBlockNames(std::vector<CString>& out);

    int AddCode(const CString& name, int32_t code);
    int RemoveCode(const CString& name, int32_t code);
    int ClearBlock(const CString& name);
    int SetBlockCodes(const CString& name, const std::vector<int32_t>& codes);
    int MoveCode(const CString& name, int32_t code, int position);
    bool ContainsCode(const CString& name, int32_t code);
    int32_t GetCodeAt(const CString& name, int position);
    int GetBlockCodeCount(const CString& name);
    int GetBlockCodes(const CString& name, std::vector<int32_t>& out);
    int32_t GetNextCode(const CString& name, int32_t code);
    int32_t GetPrevCode(const CString& name, int32_t code);
    int CountTradableCodes(const CString& name);

    // The lock, for readers that walk a block over several calls.
    CMyCriticalSection& Lock() { return m_lock; }

private:
    // The block of that name (language text 60066 names the default block).
    tagZiXuanBlock* FindBlock(const CString& name);
    static bool IsFixedName(const CString& name);

    std::vector<std::unique_ptr<tagZiXuanBlock>> m_blocks;
    CMyCriticalSection m_lock;
    uint8_t m_bReleased = 0;
    // Set by the user's load, cleared when the store is emptied. Between the
    // two (a new store, a login after a dropped connection or an account
    // switch) it holds only the fixed blocks of the login and what windows
    // put there before the load (the board's default products): a save then
    // would overwrite what the user stored.
    uint8_t m_bHoldsUserBlocks = 0;
};

// A product of a favourites block with a copy of its dictionary entry.
struct tagDictItemEntry
{
    int32_t nCodeId = 0;
    tagDictItem item;
};

// Appends one entry for every code of the favourites block that the
// dictionary knows, in block order; true (also for a block that does not exist).
bool GetClassifiedSymbolList(const CString& name, std::vector<tagDictItemEntry>& out);
