// The quote path leaves the disk alone: storing quotes (store, mark, tick,
// time-sharing and K-line merge) opens no file of the program folder, and the
// settings it asks for are read again only after they were written.
#include "HistoryTestSupport.h"

#include "core/ClientConfig.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/TradingSessions.h"
#include "support/TestSupport.h"
#include "win/Profile.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

using namespace historytest;

namespace {

const DWORD kCode = CodeStringToInt("9Q1");

// Sees the opens of every file in a folder tree, whoever makes them. The
// kernel merges identical events in a row, so the count tells whether files
// were opened, not how often; the layer's own counter tells how often.
class OpenCounter
{
public:
    explicit OpenCounter(const std::string& root) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd < 0) return;
        Watch(root);
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.is_directory()) Watch(e.path().string());
        // Listing the folders to watch them opened them: not counted.
        Opens();
        m_opens = 0;
        names.clear();
    }
    ~OpenCounter()
    {
        if (m_fd >= 0) close(m_fd);
    }
    bool Ok() const { return m_fd >= 0 && m_watches > 0; }
    std::string names; // of the files opened
    // The opens reported so far.
    int Opens()
    {
        alignas(inotify_event) char buf[64 * 1024];
        for (;;) {
            const ssize_t n = read(m_fd, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->mask & IN_OPEN) {
                    ++m_opens;
                    names += std::string(e->len ? e->name : ".") + " ";
                }
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return m_opens;
    }

private:
    void Watch(const std::string& dir)
    {
        if (inotify_add_watch(m_fd, dir.c_str(), IN_OPEN) >= 0) ++m_watches;
    }
    int m_fd;
    int m_watches = 0;
    int m_opens = 0;
};

class QuoteIngest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CData::GetInstance()->Clear();
        AddProduct(kCode, u"QQING", 4, 2);
        SetDayStart(kCode, 0, 0); // a 24-hour session from UTC midnight
        m_data.m_marketData.SaveOneMarket(kCode, Quote(kCode, m_start, 100), CMarketData::MODE_PAGE);
    }
    void TearDown() override { CData::GetInstance()->Clear(); }

    // A time-sharing day the quotes of the day after m_start merge into.
    void LoadTimeSharingDay()
    {
        const uint32_t day = GetTradingDay(m_start);
        std::vector<uint8_t> block(sizeof(tagKUptrendDayHead));
        const tagKUptrendDayHead h{kCode, day, 100.0f, {0, 0, 0}, 0};
        std::memcpy(block.data(), &h, sizeof h);
        ASSERT_TRUE(m_data.m_uptrend.SaveUptrend(kCode, day, reinterpret_cast<const tagKUptrendDayHead*>(block.data())));
    }

    testsupport::TempAppFolder m_app;
    CData& m_data = *CData::GetInstance();
    // 2024-03-12 01:00 UTC: with the default shift of six hours the same
    // trading day for the next five hours.
    const uint32_t m_start = Utc(2024, 3, 12, 1);
};

} // namespace

TEST_F(QuoteIngest, TenThousandQuotesOpenNoFileOfTheProgramFolder)
{
    LoadTimeSharingDay();
    // The first quote may read the settings it needs; from then on nothing.
    ASSERT_TRUE(m_data.m_marketData.SaveOneMarket(kCode, Quote(kCode, m_start + 1, 100.5f), CMarketData::MODE_NOTIFY));
    OpenCounter opens(m_app.path());
    ASSERT_TRUE(opens.Ok()) << "inotify: " << errno;
    const uint64_t visits = GetProfileFileVisits();
    for (int i = 0; i < 10000; ++i) {
        const float price = 100.0f + float(i % 200) * 0.01f;
        ASSERT_TRUE(m_data.m_marketData.SaveOneMarket(kCode, Quote(kCode, m_start + 2 + uint32_t(i), price),
                                                      CMarketData::MODE_NOTIFY));
    }
    EXPECT_EQ(GetProfileFileVisits(), visits);
    EXPECT_EQ(opens.Opens(), 0) << opens.names;

    // The quotes went all the way: the time-sharing day reaches the last
    // quote's minute and the minute bars hold its price.
    tagUptrendDay day;
    ASSERT_TRUE(m_data.m_uptrend.GetOneDay(kCode, GetTradingDay(m_start), day));
    EXPECT_GE(day.nCount, int((m_start + 10001) % 86400 / 60));
    const auto bars = m_data.m_kline.GetCachedBars(kCode, KP_MIN1);
    ASSERT_FALSE(bars.empty());
    EXPECT_FLOAT_EQ(bars.back().close, 100.0f + float(9999 % 200) * 0.01f);
}

// The trading-day shift is kept between quotes and follows the program's own
// writes of it, and a write by other means once it is announced.
TEST_F(QuoteIngest, TradingDayShiftIsReadAgainOnlyAfterAWrite)
{
    const CString ini = GetClientIniPath();
    const uint32_t t = Utc(2024, 3, 12, 20); // 20:00 UTC
    ASSERT_TRUE(WritePrivateProfileStringW(u"CONFIGVALUE", u"timespan-foreign", u"0", ini));
    EXPECT_EQ(GetTradingDay(t), Utc(2024, 3, 12));

    const uint64_t visits = GetProfileFileVisits();
    for (int i = 0; i < 100; ++i) GetTradingDay(t + uint32_t(i));
    EXPECT_EQ(GetProfileFileVisits(), visits);

    ASSERT_TRUE(WritePrivateProfileStringW(u"CONFIGVALUE", u"timespan-foreign", u"21600", ini));
    EXPECT_EQ(GetTradingDay(t), Utc(2024, 3, 13)) << "the program's own write is seen at once";

    std::string text = testsupport::ReadFile(m_app.file("config/zqclt.ini"));
    const size_t at = text.find("timespan-foreign=21600");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 22, "timespan-foreign=0");
    testsupport::WriteFile(m_app.file("config/zqclt.ini"), text); // announces the change
    EXPECT_EQ(GetTradingDay(t), Utc(2024, 3, 12));
    EXPECT_EQ(GetClientIniInt(u"CONFIGVALUE", u"timespan-foreign", 1), 0);
}
