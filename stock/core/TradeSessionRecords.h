// The session library's account and user records, byte-packed: their layout
// is shared with the library and the dealer's side, so the offsets below are
// part of the interface. The object starts with the virtual-table pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The identity part: 64-bit time, id and unique id.
class CItemBase
{
public:
    CItemBase() = default;
    CItemBase(const CItemBase& other) = default;
    CItemBase& operator=(const CItemBase& other) = default;
    virtual ~CItemBase();

    int64_t GetUUTime() const { return m_nUUTime; }
    uint32_t GetID() const { return m_nID; }
    uint32_t GetUUID() const { return m_nUUID; }

    int64_t m_nUUTime = 0; // offset 8
    uint32_t m_nID = 0; // offset 16
    uint32_t m_nUUID = 0; // offset 20
};

// The trading account.
class CItemAccout : public CItemBase
{
public:
    CItemAccout() = default;
    CItemAccout(const CItemAccout& other) = default;
    CItemAccout& operator=(const CItemAccout& other) = default;
    ~CItemAccout() override;

    uint32_t GetUserID() const { return m_nUserID; }
    uint32_t GetGroupID() const { return m_nGroupID; }
    uint8_t GetEnable() const { return m_nEnable; }
    bool IsCloseOnly() const { return m_bCloseOnly; }
    double GetBalance() const { return m_dBalance; }
    double GetCredit() const { return m_dCredit; }
    double GetBonus() const { return m_dBonus; }
    double GetEquity() const { return m_dEquity; }
    double GetMargin() const { return m_dMargin; }
    double GetFreeMargin() const { return m_dFreeMargin; }
    double GetMarginLevel() const { return m_dMarginLevel; }
    uint8_t GetStatus() const { return m_nStatus; }
    uint32_t GetLastDealID() const { return m_nLastDealID; }

    uint32_t m_nUserID = 0; // 24
    uint32_t m_nGroupID = 0; // 28
    uint8_t m_nEnable = 0; // 32
    bool m_bCloseOnly = false; // 33
    double m_dBalance = 0; // 34
    double m_dCredit = 0; // 42
    double m_dBonus = 0; // 50
    double m_dEquity = 0; // 58
    double m_dMargin = 0; // 66
    double m_dFreeMargin = 0; // 74
    double m_dMarginLevel = 0; // 82
    uint8_t m_nStatus = 0; // 90
    uint32_t m_nLastDealID = 0; // 91
    uint32_t m_nReserved1 = 0; // 95, copied only
    uint32_t m_nReserved2 = 0; // 99, copied only
};

// The user: the body after the identity part belongs to the session library's
// user layout and is copied unchanged.
class CItemUser : public CItemBase
{
public:
    static constexpr size_t kBodySize = 959;

    CItemUser() = default;
    CItemUser(const CItemUser& other) = default;
    CItemUser& operator=(const CItemUser& other) = default;
    ~CItemUser() override;

    const uint8_t* GetBody() const { return m_body; }
    uint8_t* GetBody() { return m_body; }

    uint8_t m_body[kBodySize] = {}; // 24
};

#pragma pack(pop)

static_assert(sizeof(void*) == 8, "the records' layout assumes an 8-byte virtual-table pointer");
static_assert(sizeof(CItemBase) == 24, "CItemBase is 24 bytes");
static_assert(sizeof(CItemAccout) == 103, "CItemAccout is 103 bytes");
static_assert(sizeof(CItemUser) == 983, "CItemUser is 983 bytes");
