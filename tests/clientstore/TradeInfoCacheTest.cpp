// The trade-info cache of the client store: records by kind, group and
// environment, the two-call load, replacement, and no store without a user
// database.
#include "platform/ClientStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Works on a store released before and after each test. m_app gives it a separate program folder,
// so no records carry over.
class TradeInfoCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { CClientStore::ReleaseInstance(); }
    void TearDown() override { CClientStore::ReleaseInstance(); }
    CClientStore* Store() { return CClientStore::GetInstance(); }

    // The vector is taken by value, which gives the record a writable pointer that stays valid for
    // the length of the call. The checksum is just a value derived from the length, 0xA5A5A5A5 + 4
    // for four bytes, so a test can check that it comes back as given.
    int Save(int kind, uint32_t group, uint16_t id, uint64_t version, std::vector<uint8_t> data, uint16_t flag = 1)
    {
        tagTradeInfoDB rec;
        rec.nKind = kind;
        rec.uGroupId = group;
        rec.wListId = id;
        rec.uVersion = version;
        rec.uCrc = 0xA5A5A5A5u + static_cast<uint32_t>(data.size());
        rec.wCompressed = flag;
        rec.pData = data.data();
        rec.uDataLen = static_cast<uint32_t>(data.size());
        return Store()->SaveTradeInfoBlobInfo1(&rec);
    }
    // Two calls: the fields and length first, then the bytes.
    bool Load(int kind, uint32_t group, tagTradeInfoDB& rec, std::vector<uint8_t>& data)
    {
        // A fresh record has no buffer, which makes the first call a query, and it keeps results
        // of an earlier load out of the checks.
        rec = tagTradeInfoDB();
        rec.nKind = kind;
        rec.uGroupId = group;
        if (!Store()->LoadTradeInfoBlobInfo1(&rec)) return false;
        data.assign(rec.uDataLen, 0);
        // uDataLen still holds the length from the first call and now serves as the capacity.
        rec.pData = data.data();
        return Store()->LoadTradeInfoBlobInfo1(&rec) == 1;
    }

    testsupport::TempAppFolder m_app;
};

TEST_F(TradeInfoCacheTest, RecordsRoundTripByKindGroupAndEnvironment)
{
    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    // Selects the environment that the following saves and loads belong to; it needs an open user
    // database.
    ASSERT_EQ(Store()->InitTradeInfo(u"config/zqsvrdemo.ini"), 1);
    // The version needs all 64 bits, so a cut to 32 would show.
    ASSERT_EQ(Save(0, 7, 1, 0x1122334455667788ull, {1, 2, 3, 4}), 1);
    ASSERT_EQ(Save(1, 7, 2, 99, {9, 9}, 0), 1);
    ASSERT_EQ(Save(0, 8, 1, 5, {7}), 1);

    tagTradeInfoDB rec;
    std::vector<uint8_t> data;
    ASSERT_TRUE(Load(0, 7, rec, data));
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(rec.wListId, 1);
    EXPECT_EQ(rec.uVersion, 0x1122334455667788ull);
    EXPECT_EQ(rec.uCrc, 0xA5A5A5A5u + 4);
    EXPECT_EQ(rec.wCompressed, 1);
    ASSERT_TRUE(Load(1, 7, rec, data));
    EXPECT_EQ(data, (std::vector<uint8_t>{9, 9}));
    EXPECT_EQ(rec.wCompressed, 0);
    // Kind 1 and group 8 were each used, but never together: the key is the pair.
    EXPECT_FALSE(Load(1, 8, rec, data));

    // The last save of a kind and group wins.
    ASSERT_EQ(Save(0, 7, 3, 6, {5, 6}), 1);
    ASSERT_TRUE(Load(0, 7, rec, data));
    EXPECT_EQ(data, (std::vector<uint8_t>{5, 6}));
    // The list id changed from 1 to 3 and still replaced the record, so it is data and not part of
    // the key.
    EXPECT_EQ(rec.wListId, 3);

    // A buffer smaller than the record gets nothing.
    tagTradeInfoDB small;
    small.nKind = 0;
    small.uGroupId = 7;
    uint8_t one = 0;
    small.pData = &one;
    // The record is two bytes long by now, one more than fits.
    small.uDataLen = 1;
    EXPECT_EQ(Store()->LoadTradeInfoBlobInfo1(&small), 0);

    // Another environment has its own records; they survive a reopen.
    ASSERT_EQ(Store()->InitTradeInfo(u"config/zqsvrreal.ini"), 1);
    EXPECT_FALSE(Load(0, 7, rec, data));
    Store()->CloseDb();
    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    // The environment is chosen again after the reopen, before anything is loaded.
    ASSERT_EQ(Store()->InitTradeInfo(u"config/zqsvrdemo.ini"), 1);
    ASSERT_TRUE(Load(0, 7, rec, data));
    EXPECT_EQ(data, (std::vector<uint8_t>{5, 6}));
}

TEST_F(TradeInfoCacheTest, NothingIsStoredWithoutAUserDatabase)
{
    EXPECT_EQ(Store()->InitTradeInfo(u"config/zqsvrdemo.ini"), 0);
    EXPECT_EQ(Save(0, 7, 1, 1, {1}), 0);
    tagTradeInfoDB rec;
    std::vector<uint8_t> data;
    EXPECT_FALSE(Load(0, 7, rec, data));
    // Hand info follows the same rule: refused now, accepted once bob's database is open.
    EXPECT_EQ(Store()->SaveUserHandInfo(u"XAUUSD", 1, 0.5f), 0);
    ASSERT_EQ(Store()->OpenDb(u"bob"), 1);
    EXPECT_EQ(Store()->SaveUserHandInfo(u"XAUUSD", 1, 0.5f), 1);
}

} // namespace
