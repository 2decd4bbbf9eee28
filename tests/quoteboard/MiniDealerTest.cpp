// The mini-mode window against the demo dealer, offscreen: it lists the
// favourites with the dealer's prices, subscribes them, follows live quotes
// and paints its title strip and account lines.
#include "BoardDealerUtil.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "marketdata/TradeInfoCache.h"
#include "platform/TextRes.h"
#include "quoteboard/MiniModeWnd.h"

#include <QImage>
#include <QWidget>

using namespace boardtest;

TEST(MiniDealer, ListsTheFavouritesWithLivePricesAndPaintsItsStrips)
{
    testsupport::TempAppFolder app;
    testsupport::DealerProcess dealer(7);
    CTextRes::DestroyInstance();
    testsupport::MessageRecorder pages;
    ASSERT_NO_FATAL_FAILURE(ConnectToDealer(dealer, pages));
    CData* data = CData::GetInstance();
    CDataInterface* di = CDataInterface::GetInstance();

    // Three forex products as the favourites.
    std::vector<DWORD> forex;
    data->m_fenLei.GetCodes(0x080302, forex);
    ASSERT_GE(forex.size(), 3u);
    // The trade products' facts for the quote threads, as every trade-store change copies them.
    CTradeInfoCache::GetInstance()->Refresh(forex);
    const CString block = FavouritesBlock();
    data->m_ziXuan.ClearBlock(block);
    for (size_t i = 0; i < 3; ++i) data->m_ziXuan.AddCode(block, int32_t(forex[i]));

    CDlgMiniMode* mini = CDlgMiniMode::Create();
    ASSERT_NE(mini, nullptr);
    mini->ShowMiniModeWindow(true);
    ASSERT_TRUE(mini->IsWindowVisible());
    CGridCtrl& grid = mini->m_grid;
    ASSERT_EQ(grid.GetRowCount(), 4);
    for (int r = 1; r < 4; ++r) {
        EXPECT_NE(grid.GetItemText(r, 1), CString(u"---")) << "priced";
        EXPECT_EQ(di->m_subscription.GetCount(DWORD(grid.GetItemData(r, 0))), 1);
    }
    // Not logged in to the trade server: the account values are dashes.
    EXPECT_EQ(mini->m_strValue[1], CString(u"---"));

    // Live quotes reach the rows.
    std::vector<CString> first;
    for (int r = 1; r < 4; ++r) first.push_back(grid.GetItemText(r, 2));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            data->m_marketData.FlushChangedQuotes();
            for (int r = 1; r < 4; ++r)
                if (grid.GetItemText(r, 2) != first[size_t(r - 1)]) return true;
            return false;
        },
        testsupport::kEventWaitMs));

    // The title strip and the first account band in their skin colours.
    QWidget* w = mini->GetWidget();
    ASSERT_NE(w, nullptr);
    const QImage shot = w->grab().toImage();
    auto rgb = [](COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
    EXPECT_EQ(shot.pixel(shot.width() - 112, 28) & 0xFFFFFF, rgb(MiniSkinColour(0)) & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(4, 35) & 0xFFFFFF, rgb(MiniSkinColour(89)) & 0xFFFFFF);

    CDlgMiniMode::Destroy();
    EXPECT_EQ(di->m_subscription.GetCount(forex[0]), 0) << "the window's subscriptions go with it";
    di->InformExit();
    ReleaseDealerStores();
    CTradeInfoCache::GetInstance()->Clear();
    CTextRes::DestroyInstance();
}
