// The proxy a person sets in the login window (代理设置) is the one the login
// that follows goes through: a SOCKS5 proxy on the person's network (a
// stand-in here) sees the demo account's trading connection; the port box
// takes only digits, five at most; after a restart the window shows what is
// stored and the login still goes through it.
#include "driver/Journey.h"
#include "driver/Readings.h"
#include "driver/SocksProxy.h"

using namespace outside;

namespace {
// The window's boxes, by the labels left of them.
constexpr const char* kKindBox = "代理类型:";
constexpr const char* kAddressBox = "地址:";
constexpr const char* kPortBox = "端口:";
} // namespace

class ProxyJourney : public Journey
{
protected:
    // Clicks the login window's 代理设置 link; true once the window shows.
    bool OpenProxyWindow()
    {
        return WaitWindow(kLoginWindow) && ClickText("代理设置", kLoginWindow) && WaitWindow(kProxyDialog);
    }
    // What a box of the proxy window shows (empty when it does not show).
    static std::string BoxText(const Census& c, const char* label)
    {
        const CensusWindow* w = ControlRightOf(c, label, kProxyDialog);
        return w ? w->text : std::string();
    }
    // The box, once it shows and takes input.
    std::optional<Rect> BoxOf(const char* label)
    {
        std::optional<Rect> at;
        WaitUntil([&](const Census& c) {
            const CensusWindow* w = ControlRightOf(c, label, kProxyDialog);
            if (w && w->enabled) at = w->rect;
            return at.has_value();
        });
        return at;
    }
    bool LogInDemo(bool firstUse)
    {
        if (!LogIn("demo01", "Demo#2024")) return false;
        if (firstUse && !AnswerFirstUse(true)) return false;
        return WaitMainFrame();
    }

    SocksProxy proxy;
};

TEST_F(ProxyJourney, TheProxySetBeforeADemoLoginCarriesItAndStaysAfterARestart)
{
    ASSERT_TRUE(proxy.Start());
    const std::string port = std::to_string(proxy.Port());
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(OpenProxyWindow()) << census.Dump();

    // The kind: SOCKS5, from the box's list.
    const auto kind = BoxOf(kKindBox);
    ASSERT_TRUE(kind) << census.Dump();
    ClickAt(*kind);
    ASSERT_TRUE(ClickText("SOCKS5", "CComboBox::CListWnd")) << census.Dump();
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return BoxText(c, kKindBox) == "SOCKS5"; }));
    const auto address = BoxOf(kAddressBox);
    ASSERT_TRUE(address);
    TypeInto(*address, "127.0.0.1");
    // Letters do not go into the port box, nor a sixth digit.
    const auto portBox = BoxOf(kPortBox);
    ASSERT_TRUE(portBox);
    TypeInto(*portBox, "8a0b8c0d12");
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return BoxText(c, kPortBox) == "80801"; }))
        << "the port box shows '" << BoxText(census, kPortBox) << "'";
    TypeInto(*portBox, port);
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return BoxText(c, kPortBox) == port; }));
    ASSERT_TRUE(ClickButton("确定"));
    ASSERT_TRUE(WaitGone(kProxyDialog));

    // The demo account's login goes through the proxy to the dealer.
    ASSERT_TRUE(LogInDemo(true)) << census.Dump();
    EXPECT_GE(proxy.ConnectionsTo(dealer->TradePort()), 1)
        << "the proxy was asked for " << proxy.Destinations().size() << " connections";
    const int before = proxy.ConnectionsTo(dealer->TradePort());

    // Started again: the window shows the proxy as stored, and the login
    // goes through it once more.
    ASSERT_TRUE(QuitThroughMenu());
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(OpenProxyWindow());
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        return BoxText(c, kKindBox) == "SOCKS5" && BoxText(c, kAddressBox) == "127.0.0.1" &&
            BoxText(c, kPortBox) == port;
    })) << "kind '"
        << BoxText(census, kKindBox) << "', address '" << BoxText(census, kAddressBox) << "', port '"
        << BoxText(census, kPortBox) << "'";
    ASSERT_TRUE(ClickButton("取消"));
    ASSERT_TRUE(WaitGone(kProxyDialog));
    ASSERT_TRUE(LogInDemo(false)) << census.Dump();
    EXPECT_GT(proxy.ConnectionsTo(dealer->TradePort()), before);
}

JOURNEY_UNDER_WINDOW_MANAGER(ProxyJourney, TheProxySetBeforeADemoLoginCarriesItAndStaysAfterARestart);
