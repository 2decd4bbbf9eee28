// The data-source start: the record both libraries take, the order of the
// servers after a hand-picked one, and which library is asked and started on
// which thread.
#include "marketdata/DataInterface.h"
#include "marketdata/DataSourceStart.h"
#include "platform/KDataInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

int32_t DsRead32(const std::vector<uint8_t>& rec, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, rec.data() + at, 4);
    return v;
}

std::u16string DsHost(const std::vector<uint8_t>& rec, int entry)
{
    const auto* p = reinterpret_cast<const char16_t*>(rec.data() + kServerRecordHead + kServerRecordEntry * entry + 4);
    return std::u16string(p);
}

// A library that records its calls and the thread they came on.
class DsFakeLibrary : public IKDataInterface
{
public:
    int Initialize(IKDataCallBack*, const tagKServerList* servers) override
    {
        std::lock_guard<std::mutex> g(lock);
        calls.push_back("init" + std::to_string(servers->nCount));
        threads.push_back(std::this_thread::get_id());
        return 0;
    }
    int Exit() override
    {
        std::lock_guard<std::mutex> g(lock);
        calls.push_back("exit");
        return 0;
    }
    int RequestMarket(const tagKMarketRequest*) override { return 0; }
    int RequestZiXuan(const tagKZiXuanRequest*) override { return 0; }
    int RequestUptrend(const tagKUptrendRequest*) override { return 0; }
    int RequestKLine(const tagKKLineRequest*) override { return 0; }
    int RequestTick(const void*) override { return 0; }
    int Cancel(const tagKCancelRequest*) override { return 0; }
    int Login(const char16_t*) override { return 0; }
    int ClearData(const tagKClearData*) override { return 0; }
    int Subscribe(const tagKSubscription*) override { return 0; }
    int Reserved7(const void*) override { return 0; }
    int Reserved8(const void*) override { return 0; }
    int Reserved9(const void*) override { return 0; }

    std::mutex lock;
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
};

DsFakeLibrary g_dsHistory, g_dsQuote;
std::atomic<int> g_dsQuoteAsked{0};
bool g_dsHistoryNull = false;

IKDataInterface* DsHistoryFactory() { return g_dsHistoryNull ? nullptr : &g_dsHistory; }
IKDataInterface* DsQuoteFactory()
{
    ++g_dsQuoteAsked;
    return &g_dsQuote;
}

} // namespace

TEST(DataSourceStart, RecordHoldsEveryServerAndLeavesOverlongHostsEmpty)
{
    const std::vector<tagDataSourceServer> servers = {
        {1, u"q1.example.net", 18003}, {2, u"10.0.0.2", 18004}, {1, CString(std::string(1024, 'a')), 9}};
    const std::vector<uint8_t> rec = BuildServerRecord(servers, 1);
    ASSERT_EQ(rec.size(), 6180u);
    EXPECT_EQ(DsRead32(rec, 0), 2);
    EXPECT_EQ(DsRead32(rec, 4), 1);
    EXPECT_EQ(DsRead32(rec, 8), 3);
    EXPECT_EQ(DsRead32(rec, 12), 1);
    EXPECT_EQ(DsHost(rec, 0), u"q1.example.net");
    EXPECT_EQ(DsRead32(rec, 12 + 2052), 18003);
    EXPECT_EQ(DsRead32(rec, 12 + 2056), 2);
    EXPECT_EQ(DsHost(rec, 1), u"10.0.0.2");
    // 1024 characters do not fit with their terminator: the field stays empty.
    EXPECT_EQ(DsHost(rec, 2), u"");
    EXPECT_EQ(DsRead32(rec, 12 + 2 * 2056 + 2052), 9);
    // A host of 1023 characters still fits.
    const auto fits = BuildServerRecord({{1, CString(std::string(1023, 'b')), 1}}, 0);
    EXPECT_EQ(DsHost(fits, 0).size(), 1023u);
}

TEST(DataSourceStart, ChosenServerComesFirstAsQuoteServerWithoutItsDuplicate)
{
    const std::vector<tagDataSourceServer> list = {
        {1, u"a.example", 1}, {2, u"b.example", 2}, {1, u"B.example", 2}, {1, u"b.example", 3}};
    const auto out = PutServerFirst(list, u"b.example", 2);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].nKind, 1);
    EXPECT_EQ(out[0].strHost, CString(u"b.example"));
    EXPECT_EQ(out[1].strHost, CString(u"a.example"));
    // Case counts, and so does the port.
    EXPECT_EQ(out[2].strHost, CString(u"B.example"));
    EXPECT_EQ(out[3].nPort, 3);
}

TEST(DataSourceStart, FirstStartOnTheCallerLaterStartsStopFirstOnAWorker)
{
    SetKDataFactories(&DsHistoryFactory, &DsQuoteFactory);
    CDataSourceStarter* starter = CDataSourceStarter::GetInstance();
    starter->ResetForTest();
    CDataInterface* di = CDataInterface::GetInstance();

    // No history library: the quote library is not even asked.
    g_dsHistoryNull = true;
    g_dsQuoteAsked = 0;
    EXPECT_FALSE(starter->Start(BuildServerRecord({{1, u"127.0.0.1", 1}}, 1)));
    EXPECT_EQ(g_dsQuoteAsked.load(), 0);
    EXPECT_FALSE(starter->IsFirstStartDone());

    g_dsHistoryNull = false;
    ASSERT_TRUE(starter->Start(BuildServerRecord({{1, u"127.0.0.1", 1}}, 1)));
    EXPECT_EQ(di->m_pQuote, &g_dsQuote);
    EXPECT_EQ(di->m_pHistory, &g_dsHistory);
    ASSERT_EQ(g_dsQuote.calls, std::vector<std::string>({"init1"}));
    EXPECT_EQ(g_dsQuote.threads[0], std::this_thread::get_id());

    // Two later starts back to back: each stops the libraries, then starts
    // them with its own record, never interleaved, never on this thread.
    ASSERT_TRUE(starter->Start(BuildServerRecord({{1, u"127.0.0.1", 1}, {2, u"127.0.0.1", 2}}, 1)));
    ASSERT_TRUE(starter->Start(BuildServerRecord({{1, u"127.0.0.1", 1}, {1, u"h", 2}, {1, u"i", 3}}, 1)));
    starter->Wait();
    EXPECT_EQ(g_dsQuote.calls, std::vector<std::string>({"init1", "exit", "init2", "exit", "init3"}));
    EXPECT_EQ(g_dsHistory.calls, std::vector<std::string>({"init1", "exit", "init2", "exit", "init3"}));
    EXPECT_NE(g_dsQuote.threads[1], std::this_thread::get_id());
    EXPECT_EQ(starter->GetStartCount(), 3);

    di->m_pQuote = di->m_pHistory = nullptr;
    starter->ResetForTest();
    ResetKDataFactories();
}
