// Quote sessions of an account against logins that only know its name: the
// owner's quote and history sessions, opened with the token of its trade
// login, stay while others log in under the account's name from several
// addresses, without a token or with a wrong one; those are guests. The
// account's own sessions still have their cap, a newer one taking the place
// of the oldest. The figure is printed ("figure: ...").
#include "DealerAttack.h"
#include "support/DealerLogin.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace dealerattack;
using namespace testsupport;
using namespace tradeproto;
using wire::Frame;

namespace {

// A PING answered by its PONG: the session is still there.
bool Alive(LoopbackClient& c)
{
    if (!c.SendFrame(wire::kCmdPing, 77)) return false;
    Frame f;
    while (c.ReceiveFrame(f, 10000))
        if (f.command == wire::kCmdPong && f.requestNo == 77) return true;
    return false;
}

} // namespace

TEST(DealerQuoteSessions, LoginsUnderAnAccountsNameWithoutItsTokenNeverEndTheOwnersSessions)
{
    DealerProcess dealer(1);
    ASSERT_TRUE(dealer.Ready());
    LoopbackClient trade;
    LoginInfo info;
    ASSERT_TRUE(trade.Connect(dealer.TradePort()) && trade.Handshake() &&
                TradeLogIn(trade, "demo01", "Demo#2024", info));
    ASSERT_FALSE(info.token.empty());

    // The owner's client: a quote and a history session with the token.
    std::unique_ptr<LoopbackClient> owner[2];
    auto open = [&](int kind) {
        owner[kind] = std::make_unique<LoopbackClient>();
        return owner[kind]->Connect(dealer.QuotePort()) && owner[kind]->Handshake() &&
            QuoteLogIn(*owner[kind], "demo01", info.token, kind);
    };
    ASSERT_TRUE(open(0) && open(1)) << dealer.Stderr();

    // 40 logins naming the account, from eight other addresses, half without
    // a token and half with a wrong one; each stays. Whenever one of the
    // owner's sessions is gone, the owner opens it again.
    std::vector<std::unique_ptr<LoopbackClient>> others;
    int guests = 0, ownerClosed = 0;
    for (int i = 0; i < 40; ++i) {
        auto c = std::make_unique<LoopbackClient>();
        c->SetSourceAddress("127.0.2." + std::to_string(1 + i % 8));
        const std::string token = i % 2 ? std::string(info.token.size(), '0') : std::string();
        if (c->Connect(dealer.QuotePort()) && c->Handshake() && QuoteLogIn(*c, "demo01", token, i % 2) && Alive(*c))
            ++guests;
        others.push_back(std::move(c));
        for (int kind = 0; kind < 2; ++kind)
            if (!Alive(*owner[kind])) {
                ++ownerClosed;
                ASSERT_TRUE(open(kind)) << dealer.Stderr();
            }
    }
    Figure("40 quote logins under the owner's name without its token: the owner's sessions closed " +
           std::to_string(ownerClosed) + " times; " + std::to_string(guests) + " of them served");
    EXPECT_EQ(ownerClosed, 0) << dealer.Stderr().substr(0, 4000);
    // They are guests: served, but never in the account's place.
    EXPECT_EQ(guests, 40);

    // The account's own sessions (the token's) have their cap: six more
    // make eight, the ninth closes the oldest, the owner's quote session.
    std::vector<std::unique_ptr<LoopbackClient>> more;
    for (int i = 0; i < 6; ++i) {
        more.push_back(std::make_unique<LoopbackClient>());
        ASSERT_TRUE(more.back()->Connect(dealer.QuotePort()) && more.back()->Handshake() &&
                    QuoteLogIn(*more.back(), "demo01", info.token));
    }
    EXPECT_TRUE(Alive(*owner[0]) && Alive(*owner[1])) << "eight sessions of the account are within its cap";
    more.push_back(std::make_unique<LoopbackClient>());
    ASSERT_TRUE(more.back()->Connect(dealer.QuotePort()) && more.back()->Handshake() &&
                QuoteLogIn(*more.back(), "demo01", info.token));
    EXPECT_TRUE(owner[0]->WaitClosed(10000));
    EXPECT_TRUE(Alive(*owner[1]));
    EXPECT_TRUE(dealer.WaitStderr("a newer quote session of the same account takes its place"));
}
