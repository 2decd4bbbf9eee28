// Shared pieces of the session tests: a recording hook set for the
// controller, an observer window for the trade store's change codes, and a
// server ini pointing at a dealer.
#pragma once

#include "support/TestTradeSideHooks.h"
#include "tradesession/GoldTraderDlg.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "tradesession/TradeData.h"
#include "win/Window.h"

#include <string>
#include <vector>

// Records what the controller reports, so that a session test can wait for an event and then check
// its details. RecordingHooks supplies the login account and password and keeps what its callbacks
// receive in lists and counters, which Saw and ResponseFor search. CodeObserver does the same for
// posted window messages, and WriteServerIni produces the list of servers to connect to. The
// records have no lock, so the callbacks and the code reading them must run on the same thread.
struct RecordingHooks : TestTradeSideHooks
{
    CString account = u"demo01";
    CString password = u"Demo#2024";
    std::vector<int> progress;
    std::vector<int> progressCodes;
    std::vector<UINT> prompts;
    std::vector<std::pair<WORD, RAVN5_DATA_ORDER>> orderReplies;
    std::vector<std::pair<WORD, _st_Data2_Pos>> positionReplies;
    struct Response
    {
        WORD cmd;
        DWORD id;
        DWORD ret;
        DWORD seq;
    };
    std::vector<Response> responses;
    std::vector<std::string> pushes;
    int mainWindowShown = 0;
    std::vector<std::string> deviceReports;
    int PostDeviceReport(const std::string& url, const std::string& body) override
    {
        deviceReports.push_back(url + " " + body);
        return 0;
    }

    void ShowConnectState(int state, int code) override
    {
        // Both lists grow together, so entry i of progressCodes belongs to entry i of progress.
        progress.push_back(state);
        progressCodes.push_back(code);
    }
    CString GetLoginAccount() const override { return account; }
    CString GetLoginPassword() const override { return password; }
    // Overwrites the field that GetLoginAccount returns, so a later login uses the new account.
    void SetLoginAccount(const CString& a) override { account = a; }
    void SetLoginPassword(const CString& p) override { password = p; }
    void ShowReloginPrompt(UINT textId) override { prompts.push_back(textId); }
    std::vector<CString> messages;
    void ShowMessage(const CString& text) override { messages.push_back(text); }
    void ShowMainWindow() override { ++mainWindowShown; }
    int windowsRefreshed = 0;
    void RefreshWindowsAfterAccountSwitch() override { ++windowsRefreshed; }
    int displayModesApplied = 0;
    void ApplySwitchedDisplayModes() override { ++displayModesApplied; }
    void OnPush(int, const std::string& text) override { pushes.push_back(text); }
    void OnOrderReply(WORD cmd, const RAVN5_DATA_ORDER& o, DWORD) override { orderReplies.push_back({cmd, o}); }
    void OnPositionReply(WORD cmd, const _st_Data2_Pos& p, DWORD) override { positionReplies.push_back({cmd, p}); }
    void OnSimpleResponse(WORD cmd, DWORD id, DWORD ret, const std::string&, DWORD seq) override
    {
        responses.push_back({cmd, id, ret, seq});
    }
    // Returns the first response with this sequence number, or nullptr. The pointer leads into the
    // vector, so it may dangle once another response is recorded.
    const Response* ResponseFor(DWORD seq) const
    {
        for (const auto& r : responses)
            if (r.seq == seq) return &r;
        return nullptr;
    }
    // Searches the whole history, so a state that was passed through quickly is still found by a
    // later poll.
    bool Saw(int state) const
    {
        for (int p : progress)
            if (p == state) return true;
        return false;
    }
};

// Records the trade change codes (WM_USER+1) posted to it.
class CodeObserver : public CWnd
{
public:
    std::vector<std::pair<WPARAM, LPARAM>> codes;
    LRESULT OnCode(WPARAM w, LPARAM l)
    {
        codes.push_back({w, l});
        return 0;
    }
    int Count(WPARAM code) const
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& c : codes) n += c.first == code;
        return n;
    }
    DECLARE_MESSAGE_MAP()
};

// Writes a server ini with the given trade hosts ("host:port", "0.0.0.0:0"
// for an empty entry) and one message server, trusting the test dealers'
// certificate.
inline std::string WriteServerIni(const testsupport::TempDir& dir, const std::vector<std::string>& trade,
                                  uint16_t msgPort)
{
    std::string ini = "[ZQGAMESVR]\ncount=" + std::to_string(trade.size()) + "\n";
    // Keys count from 1 while the vector counts from 0, so trade[0] becomes host1 and port1.
    for (size_t i = 0; i < trade.size(); ++i) {
        const auto colon = trade[i].find(':');
        ini += "host" + std::to_string(i + 1) + "=" + trade[i].substr(0, colon) + "\n";
        ini += "port" + std::to_string(i + 1) + "=" + trade[i].substr(colon + 1) + "\n";
    }
    ini += "[ZQMARKETSVR]\ncount=1\nhost1=127.0.0.1\nport1=" + std::to_string(msgPort) + "\n";
    ini += "[TLS]\nCAFile=" + testsupport::DealerCaFile() + "\n";
    const std::string path = dir.file("zqsvrdemo.ini");
    testsupport::WriteFile(path, ini);
    return path;
}
