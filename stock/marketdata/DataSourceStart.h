// Starting both K-data libraries with the quote servers the speed test chose:
// the server record they take, the first start on the GUI thread and every
// later start on a worker that stops the old connections first.
#pragma once

#include "win/CString.h"

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct tagDataSourceServer
{
    int nKind = 1; // 1 quote server, 2 history server
    CString strHost;
    int nPort = 0;
};

// Bytes of the record's head and of one entry.
constexpr size_t kServerRecordHead = 12;
constexpr size_t kServerRecordEntry = 2056;
// A host this long or longer is not copied (its field stays empty).
constexpr int kServerRecordMaxHost = 1024;

// The record both libraries take at their start: kind 2, the demo flag, the
// entry count, then one entry per server (kind, UTF-16 host, port). Exactly
// 12 + 2056 x N bytes.
std::vector<uint8_t> BuildServerRecord(const std::vector<tagDataSourceServer>& servers, int demo);

// The chosen server first as a quote server, then the others of the list in
// their order without the chosen one.
std::vector<tagDataSourceServer> PutServerFirst(const std::vector<tagDataSourceServer>& servers,
                                                const CString& host, int port);

class CDataSourceStarter
{
public:
    static CDataSourceStarter* GetInstance();
    ~CDataSourceStarter();

    // Starts the libraries with the record. The first start of the process
    // runs here; later ones stop the running libraries and start them again
    // on a worker, which owns its copy of the record. A start waits for the
    // previous worker, so two never overlap. Returns false when a library
    // interface is missing (nothing is started then).
    bool Start(std::vector<uint8_t> record);
    // Waits for a running worker (shut-down, tests).
    void Wait();
    bool IsFirstStartDone() const { return !m_bFirstStart; }
    int GetStartCount() const { return m_nStarts; }
    // Tests: the next start is a first start again.
    void ResetForTest();

    // Held while a start or a stop of the libraries runs, so that a reset on
    // the GUI thread never stops them halfway through a worker's start.
    static std::mutex& LibraryLock();

private:
    static void Run(std::vector<uint8_t> record, bool stopFirst);

    std::thread m_worker;
    bool m_bFirstStart = true;
    int m_nStarts = 0;
};

class IKDataInterface;
using KDataFactory = IKDataInterface* (*)();
// Tests: the library factories the start asks (history, quote).
void SetKDataFactories(KDataFactory history, KDataFactory quote);
void ResetKDataFactories();
