// The client store: binary settings kept as blobs. Two sides: the default
// side of the installation (read only, "config/ClientStoreDefault.db" in the
// program folder) and one user database per account
// ("UserData/<account>/ClientStore.db"). Blobs are keyed by a type of
// E_DB_CONFIG_TYPE and, for layout blobs, also by a name.
//
// Every int result is non-zero on success; a 0 from a read means "absent" to
// the callers. Blob reads take two calls: with a null buffer the call only
// tells whether the blob exists and sets the size to its byte count; a second
// call with a buffer of at least that size fills it and confirms the size. A
// buffer smaller than the blob gets nothing and the call returns 0.
#pragma once

#include "win/CString.h"

#include <cstdint>
#include <memory>
#include <vector>

// Blob types in use.
enum E_DB_CONFIG_TYPE : int32_t
{
    DB_CONFIG_PAGE_LAYOUT = 1, // a page of the main view (default: one blob; user: by name)
    DB_CONFIG_COLOR_SET = 2, // a colour set of the charts, by name
    DB_CONFIG_FONT_TABLE = 3, // 10 LOGFONTW
    DB_CONFIG_OPTION_BLOCK = 4, // 50 x 32-bit options
    DB_CONFIG_TEXT_SLOTS = 5, // 20 x 512 bytes
    DB_CONFIG_FULLSCREEN = 6, // the full-screen pane layout, by name
    DB_CONFIG_FAVOURITES = 100,
    DB_CONFIG_HOTKEYS = 101,
    DB_CONFIG_SETTINGS_VERSION = 105,
    DB_CONFIG_PERIOD_CYCLE = 106,
    DB_CONFIG_COLUMN_SET_FIRST = 108, // column sets of the quote board: 108..113
    DB_CONFIG_COLUMN_SET_LAST = 113,
};

// One element of a layout listing: the layout's name and the two numbers that
// were saved with it (pages: page number and start flag; colour sets: style
// number and a second number).
struct _LayoutInfo
{
    CString strName;
    int32_t nNumber1 = 0;
    int32_t nNumber2 = 0;
};

using LayoutInfoList = std::vector<_LayoutInfo>;

// One record of the trade-info cache: a cached group list (kind 0 the symbol
// list, 1 the trade-time list) of one group. The fields keep the order and
// meaning of the session's 40-byte record; the data pointer is native width.
struct tagTradeInfoDB
{
    int32_t nKind = 0; // 0 symbol list, 1 trade-time list
    uint32_t uCrc = 0; // CRC-32 of the uncompressed list
    uint16_t wCompressed = 0; // 1 zlib-compressed, 0 raw
    uint8_t* pData = nullptr; // save: the bytes; load: a buffer the store fills
    uint32_t uDataLen = 0; // bytes at pData
    uint16_t wListId = 0;
    uint64_t uVersion = 0;
    uint32_t uGroupId = 0;
    uint32_t uReserved = 0;
};

class CClientStore
{
public:
    // Process singleton, created on first use.
    static CClientStore* GetInstance();
    // Once at exit: closes both sides and deletes the singleton.
    static void ReleaseInstance();

    // Opens (creating when missing) the user database of the account. The
    // account name becomes a folder and a file name, so names that could
    // leave the user-data folder are refused (result 0). A damaged database
    // is moved aside to "ClientStore.db.corrupt" and a fresh one is created.
    // Any database open before is closed first.
    int OpenDb(const CString& strAccount);
    void CloseDb();
    // Deletes the database file of the account opened last and starts a fresh,
    // empty one for it, so that the session's later writes still persist.
    int DelUserDb();

    int LoadDefaultConfigParamBlobInfo(int nType, void* pBuf, int& nSize);
    int LoadUserConfigParamBlobInfo(int nType, void* pBuf, int& nSize);
    // Replaces the user blob; a size of 0 stores an empty blob.
    int SavUserConfigParamBlobInfo(int nType, const void* pData, int nSize);

    int LoadDefaultLayoutBlobInfo(int nType, const CString& strName, void* pBuf, int& nSize);
    int LoadUserLayoutBlobInfo(int nType, const CString& strName, void* pBuf, int& nSize);
    // Replaces the named user blob and its two numbers; a replaced layout keeps
    // its place in the listings, a new one goes last.
    int SavUserLayoutBlobInfo(int nType, const CString& strName, int nNumber1, int nNumber2, const void* pData,
                              int nSize);
    int DelUserLayoutBlobInfo(int nType, const CString& strName);

    // Append one element per stored layout of the type, in the order the
    // layouts were first saved. The caller owns the list.
    int LoadDefaultAllLayoutBlobInfo(int nType, LayoutInfoList& list);
    int LoadUserAllLayoutBlobInfo(int nType, LayoutInfoList& list);
    // Writes the two numbers of every element onto the stored layout of that
    // name, all or nothing. Elements naming no stored layout are skipped.
    int SaveUserAllLayoutBlobInfo(int nType, const LayoutInfoList* pList);

    // The trade-info cache, a table of the open user database. InitTradeInfo
    // selects the environment (by its server ini path) that keys the
    // records; 0 when no user database is open. Save replaces the record of
    // the same kind and group; Load works in two calls like the blob reads
    // (pData null: fields and uDataLen only).
    int InitTradeInfo(const CString& strServerIni);
    int LoadTradeInfoBlobInfo1(tagTradeInfoDB* pInfo);
    int SaveTradeInfoBlobInfo1(tagTradeInfoDB* pInfo);
    int SaveUserHandInfo(const CString& strSymbol, int nValue, float fValue);

    CClientStore(const CClientStore&) = delete;
    CClientStore& operator=(const CClientStore&) = delete;

private:
    CClientStore();
    ~CClientStore();

    struct Impl;
    std::unique_ptr<Impl> m_p;
};
