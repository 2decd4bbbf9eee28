#include "orders/TradeEntry.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Md5.h"
#include "tradesession/TradeData.h"
#include "widgets/PngButtons.h"

namespace {

std::function<bool(const CString&)> g_tradeUrlOpener;

} // namespace

unsigned char TradeDirectionByte(int direction)
{
    return direction == 0 ? 1 : direction == 1 ? 2 : 0;
}

CString FormEncode(const CString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text.ToUtf8()) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return CString(out);
}

CString WebServiceLangCode(int langKind)
{
    if (langKind == 0) return u"zh_CN";
    if (langKind == 2) return u"en_US";
    return u"zh_TW";
}

const char16_t* WebServicePath(int pageId)
{
    switch (pageId) {
    case 101: return u"/fundDepositOnline.do";
    case 201: return u"/fundDrawings.do";
    case 301: return u"/updatePassWord.do";
    case 401: return u"/personaInfo.do";
    case 601: return u"/recommendActivity.do";
    default: return u"/index.do";
    }
}

int WebServicePageKind(int pageId)
{
    switch (pageId) {
    case 101: return 15;
    case 201: return 16;
    case 301: return 17;
    case 401: return 18;
    case 601: return 20;
    default: return 14;
    }
}

CString BuildWebServiceUrl(int pageId, const tagWebServiceInputs& in)
{
    if (in.strToken.IsEmpty()) return in.strBase;
    CString service = in.strBase + WebServicePath(pageId);
    if (pageId == 101) {
        CString deposit = in.strDepositAddr;
        const CString hash = in.strAccountSessionId.IsEmpty() ? CString() : Md5OfCString(in.strAccountSessionId);
        if (!hash.IsEmpty()) deposit += (in.strDepositAddr.IsEmpty() ? u"?AccountSessionID=" : u"&AccountSessionID=") + hash;
        service += FormEncode(deposit);
    } else {
        service += in.strPageAddr;
    }
    return in.strBase + u"/rgsLogin.rgs?lang=" + FormEncode(WebServiceLangCode(in.nLangKind)) +
           u"&platform=RAVN5&pageType=normal&token=" + FormEncode(in.strToken) + u"&service=" + FormEncode(service);
}

bool OpenWebServicePage(int pageId)
{
    const CConfig* cfg = CConfig::GetInstance();
    tagWebServiceInputs in;
    in.strBase = cfg->GetReportServerUrl();
    in.strToken = cfg->m_strWebToken;
    in.nLangKind = CLangPublic::GetInstance()->m_nLangType;
    in.strPageAddr = CClientConfig::GetInstance()->GetWebPageUrl(WebServicePageKind(pageId));
    in.strDepositAddr = CClientConfig::GetInstance()->GetWebPageUrl(15);
    in.strAccountSessionId = CTradeData::GetInstance()->GetAccountSessionID();
    const CString url = BuildWebServiceUrl(pageId, in);
    CString lower = url;
    lower.MakeLower();
    if (lower.Find(u"http://") != 0 && lower.Find(u"https://") != 0) return false;
    return g_tradeUrlOpener ? g_tradeUrlOpener(url) : OpenWebLink(url);
}

void SetTradeUrlOpenerForTest(std::function<bool(const CString&)> opener) { g_tradeUrlOpener = std::move(opener); }
