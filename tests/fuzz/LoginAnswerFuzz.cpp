// Fuzz target of the interpreters of the account services' answers: the
// account centre's (phone accounts, binding, activation, new demo accounts),
// the version service's, the live-room schedule's and the real/demo switch's
// login answer. The first byte picks the interpreter, the rest is the answer.
// Each answers only with the codes it documents; the switch either ends its
// wait box or goes on to the phone query, once, whatever the answer.
#include "login/AccountCentre.h"
#include "login/AccountRecords.h"
#include "login/RealDemoSwitch.h"
#include "login/VersionCheck.h"
#include "tradesession/LiveSchedule.h"

#include <cstdlib>
#include <string>

namespace {

// Notes what the switch asked of the program around it.
class NotingSite final : public IRealDemoSwitchSite
{
public:
    int hidden = 0;
    int queried = 0;
    CString CurrentAccount() const override { return u"80000001"; }
    CString CurrentPassword() const override { return u"pw"; }
    CString UserPhone() const override { return u"13800138000"; }
    HWND ReplyWindow() const override { return nullptr; }
    void ShowWaitBox() override {}
    void HideWaitBox() override { ++hidden; }
    int ShowMessageBox(const CString&, UINT) override { return 0; }
    void SwitchLoginEx(bool, const CString&, const CString&) override {}
    void LogoutAndReLogin() override {}
    void OpenUrl(const CString&) override {}
    void StartDownload(const CString&, UINT, int) override {}
    void StartPhoneQuery(const CString&, const CString&, int) override { ++queried; }
    CString BuildLoginUrl(const CString&, const CString&) override { return {}; }
    CString LogicPhone() const override { return {}; }
    CString BuildRegisterQuery(const CString&, const CString&) override { return {}; }
    int Ask(const CString&, const CString&, UINT) override { return 0; }
    void ShowBindRealDialog(const CString&, const CString&, const tagLinkedAccount&, int) override {}
    int ConfirmPassword(const CString&, const CString&, const CString&) override { return 0; }
    void ShowBindDemoDialog(const LinkedAccountList&, const CString&) override {}
    void StartNewDemoAccount(const CString&) override {}
    void StartBindCustomer(const CString&, const CString&) override {}
};

bool OneOf(int v, std::initializer_list<int> allowed)
{
    for (int a : allowed)
        if (v == a) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (pick % 8) {
    case 0: {
        tagPhoneAccountReply out;
        if (!OneOf(ParsePhoneAccountJson(text, out), {-1, 0, 1, 2, 5})) std::abort();
        break;
    }
    case 1: {
        tagBindResult out;
        if (!OneOf(ParseBindCustomerJson(text, out), {0, -1, -2, -3, -5})) std::abort();
        break;
    }
    case 2: {
        bool activated = true;
        std::string why;
        const int r = ParseActivateTimeJson(text, activated, why);
        if (!OneOf(r, {-1, 1, 2})) std::abort();
        break;
    }
    case 3:
    case 4: {
        tagNewDemoResult out;
        if (pick % 8 == 3)
            ParseNewDemoJson(text, out);
        else
            ParseNewDemoJson2(text, out);
        if (!OneOf(out.nStatus, {NEWDEMO_CREATED, NEWDEMO_NOT_JSON, NEWDEMO_CODE_ERROR, NEWDEMO_NO_ACCOUNT})) std::abort();
        if (out.nStatus == NEWDEMO_CREATED && out.strDemoAccount.empty()) std::abort();
        break;
    }
    case 5: {
        tagVersionAnswer answer;
        if (!ParseVersionAnswer(text, answer) && answer.nForce != 0) std::abort();
        break;
    }
    case 6: {
        CLiveSchedule schedule;
        const bool ok = schedule.ParseLiveList(text);
        if (!ok && !schedule.GetSchedule().empty()) std::abort();
        for (const tagLiveItem& item : schedule.GetSchedule())
            if (item.strLecturer.empty()) std::abort();
        break;
    }
    default: {
        NotingSite site;
        CRealDemoSwitch sw(site);
        auto* reply = new tagDownloadResult;
        reply->nStatus = (pick & 0x80) ? DOWNLOAD_OK : DOWNLOAD_FAILED;
        reply->data.assign(text.begin(), text.end());
        reply->nLength = int(text.size());
        sw._handlerloginconfigcenterresult(reply, 0, 1 + (pick >> 3) % 4);
        if (site.hidden + site.queried != 1) std::abort();
        break;
    }
    }
    return 0;
}
