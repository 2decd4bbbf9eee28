// The session library's received commands and the store interface through
// which the library hands them (and a few session values) to the program.
//
// The library calls the store on its own threads; the program takes the
// commands out on the GUI thread. A command in the queue belongs to the queue,
// a popped one to whoever popped it (and is freed through its virtual
// destructor when that owner lets it go).
#pragma once

#include "CString.h"
#include "WinTypes.h"

#include <cstdint>
#include <memory>

namespace ravn5 {

// Base of every command object the library queues. The concrete command
// classes (one per command id, with their payload getters) belong to the
// session library.
class CCmdBase
{
public:
    CCmdBase() = default;
    CCmdBase(WORD cmdId, DWORD seq) : m_wCmdId(cmdId), m_uSeq(seq) {}
    virtual ~CCmdBase() = default;
    CCmdBase(const CCmdBase&) = delete;
    CCmdBase& operator=(const CCmdBase&) = delete;

    // The 16-bit protocol command id.
    WORD GetCmdId() const { return m_wCmdId; }
    // The request number echoed from the request that caused this reply ("seq").
    DWORD GetSeq() const { return m_uSeq; }

protected:
    WORD m_wCmdId = 0;
    DWORD m_uSeq = 0;
};

} // namespace ravn5

// What the session library calls on the trade data store. The operations keep
// the library's slot order; ownership of a command passes with the pointer.
class CTradeDataBase
{
public:
    CTradeDataBase() = default;
    CTradeDataBase(const CTradeDataBase&) = delete;
    CTradeDataBase& operator=(const CTradeDataBase&) = delete;

    virtual void PushCommand(std::unique_ptr<ravn5::CCmdBase> cmd) = 0;      // slot 0
    virtual std::unique_ptr<ravn5::CCmdBase> PopCommand() = 0;               // slot 1
    virtual void SetSessionString1(const CString& s) = 0;                    // slot 2
    virtual void SetSessionString3(const CString& s) = 0;                    // slot 3
    virtual void SetSessionString4(const CString& s) = 0;                    // slot 4
    virtual void SetSessionString5(const CString& s) = 0;                    // slot 5
    virtual void OnSessionValue(DWORD value) = 0;                            // slot 6
    virtual void SetSessionInt(LONG value) = 0;                              // slot 7
    virtual void SetSessionTime(int64_t value) = 0;                          // slot 8
    virtual ~CTradeDataBase() = default;                                     // slot 9
    virtual bool ResetAccount() = 0;                                         // slot 10
    virtual void ClearLists() = 0;                                           // slot 11
    virtual void SetSessionString6(const CString& s) = 0;                    // slot 12
    virtual void SetSessionFlag1(BYTE flag) = 0;                             // slot 13
    virtual void SetSessionFlag2(BYTE flag) = 0;                             // slot 14
};
