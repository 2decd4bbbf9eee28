// The whole road of a quote on loopback: the dealer on free ports, the quote
// library connects and logs in, the dictionary and pages arrive, the stream
// of subscribed quotes is stored, and a flush tells a registered window.
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "support/DealerKData.h"
#include "support/DealerProcess.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "support/TestSupport.h"
#include "platform/KDataInterface.h"
#include "tradesession/TradeLinks.h"

#include <gtest/gtest.h>

#include <set>

TEST(MarketLoopback, QuotesTravelFromDealerToObserverWithinOneFlush)
{
    testsupport::TempAppFolder app;
    testsupport::DealerProcess dealer(11);
    ASSERT_TRUE(dealer.Ready());

    InstallTradeSessionLinks();
    CData* data = CData::GetInstance();
    ASSERT_TRUE(data->Init());
    CState* state = CState::GetInstance();
    state->m_bDataReady = true;
    testsupport::MessageRecorder board, stateWatcher, dictWatcher;
    data->m_marketData.AddObserver(board.m_hWnd);
    state->AddObserver(stateWatcher.m_hWnd);
    data->m_dict.AddObserver(dictWatcher.m_hWnd);

    CDataInterface* di = CDataInterface::GetInstance();
    // Only this test's subscriptions: another test may have left some.
    di->m_subscription = CMarketSubscription();
    ASSERT_TRUE(testsupport::StartDealerKData(dealer, true));

    // Connected, logged in, dictionary stored and the initial pages in.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return data->m_dict.GetGeneration() == 1; }, testsupport::kEventWaitMs));
    EXPECT_TRUE(state->m_bDataSourceConnected);
    EXPECT_EQ(state->m_nQuoteServerState.load(), 1);
    EXPECT_TRUE(di->m_bQuoteLogin);
    tagDictItem gold;
    ASSERT_TRUE(data->m_dict.GetItem(3223601, gold));
    EXPECT_EQ(gold.strSymbol, u"XAUUSD");
    EXPECT_GT(data->m_fenLei.GetCodeCount(0x080302), 5);
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        for (auto& m : dictWatcher.got)
            if (m.first == DC_DICT_3) return true;
        return false;
    }));
    // The dictionary codes arrive in the order 26, 25, 27.
    ASSERT_GE(dictWatcher.got.size(), 3u);
    EXPECT_EQ(dictWatcher.got[0].first, WPARAM(DC_DICT_2));
    EXPECT_EQ(dictWatcher.got[1].first, WPARAM(DC_DICT));
    EXPECT_EQ(dictWatcher.got[2].first, WPARAM(DC_DICT_3));
    // The forex page arrived (announced with code 2 and the key) and is served from the cache.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        for (auto& m : board.got)
            if (m.first == DC_MARKET_PAGE && m.second == 0x080302) return true;
        return false;
    }));
    auto page = std::make_unique<tagMarketPage>();
    data->m_marketData.GetMarketPage(0x080302, 0, 0, 0, 50, *page, nullptr, false);
    ASSERT_EQ(page->nCount, 50);
    EXPECT_EQ(page->rows[0].strSymbol, u"AUDUSD"); // ascending symbols: shortest first, then by text
    EXPECT_EQ(page->rows[0].nPosition, 1);
    EXPECT_EQ(data->GetClassIndex(0x080302).size(), size_t(data->m_fenLei.GetCodeCount(0x080302)));

    // Subscribe two products; their quotes stream in and are marked.
    const DWORD eurusd = CodeStringToInt("111");
    di->m_subscription.AddCodes(false, 0, {3223601, eurusd});
    ASSERT_EQ(di->SendSubscription(true), 0);
    tagQuote before;
    ASSERT_TRUE(data->m_marketData.GetOneMarket(3223601, before, nullptr, false));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            tagQuote now;
            return data->m_marketData.GetOneMarket(3223601, now, nullptr, false) && now.U(14) != before.U(14);
        },
        testsupport::kEventWaitMs));

    board.got.clear();
    data->m_marketData.FlushChangedQuotes();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            std::set<LPARAM> codes;
            for (auto& m : board.got)
                if (m.first == DC_QUOTE) codes.insert(m.second);
            return codes.count(3223601) == 1;
        },
        testsupport::kEventWaitMs));
    // One code 1 and one code 11 per product and flush; nothing for
    // products that are not subscribed.
    std::multiset<std::pair<WPARAM, LPARAM>> got(board.got.begin(), board.got.end());
    EXPECT_EQ(got.count({DC_QUOTE, 3223601}), 1u);
    EXPECT_EQ(got.count({DC_DETAIL_LIST, 3223601}), 1u);
    EXPECT_EQ(got.count({DC_QUOTE, LPARAM(CodeStringToInt("112"))}), 0u);
    tagQuote row;
    ASSERT_TRUE(data->m_marketData.GetOneMarket(3223601, row, nullptr, false));
    EXPECT_GT(row.F(10), row.F(11)); // buy (the ask) above sell (the bid)
    EXPECT_GT(row.F(5), 1000.0f);

    // Emptying the set tells the server; the stream stops.
    di->m_subscription.RemoveCodes(false, 0, {3223601, eurusd});
    EXPECT_EQ(di->SendSubscription(true), 0);
    EXPECT_TRUE(di->m_subscription.m_lastSent.empty());

    di->InformExit();
    EXPECT_FALSE(di->m_bQuoteLogin);
    state->m_bDataReady = false;
    data->Clear();
}
