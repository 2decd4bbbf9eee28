/*
 * Passes order requests from outside the trade side to the trading controller and opens the
 * customer's web pages. Both order entries run the same admission check on the quote code before
 * they look for the controller. For a web page, BuildWebServiceUrl works from its inputs alone,
 * while OpenWebServicePage collects those inputs from the configuration and the session, checks
 * the result and opens it.
 */
#include "orders/TradeEntry.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Md5.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgOdd.h"
#include "orders/DlgPingCang.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "orders/DlgWaiting.h"
#include "shell/MessageBoxes.h"
#include "shell/TradePaneContainer.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeTexts.h"
#include "widgets/PngButtons.h"

#include <algorithm>

namespace {

std::function<bool(const CString&)> g_tradeUrlOpener;

// The store's product of a quote code: the store keys products by the code's
// text.
std::shared_ptr<tagTradeProduct> EntryProductOfQuote(DWORD code)
{
    return CTradeData::GetInstance()->FindProductByName(CodeIntToString(code));
}

// Steps shared by the two entry points: the dictionary knows the code and it
// is not a quote-only product (that one is refused with its text). The
// trade symbol found for the code, else empty.
bool EntryAdmitsCode(DWORD code, std::string& tradeName)
{
    tagDictItem item;
    if (!CData::GetInstance()->m_dict.GetItem(code, item)) return false;
    tradeName.clear();
    // A code for which no trade symbol is found still passes, and the quote-only test is not made
    // for it. The callers then look the product up in the store.
    if (GetTradeSymbolByQuoteId(code, tradeName) && CTradeData::GetInstance()->IsQuoteOnlySymbol(code)) {
        ShowMessageBoxOwned(GetTradeStateText(2), 0, nullptr);
        return false;
    }
    return true;
}

} // namespace

unsigned char TradeDirectionByte(int direction)
{
    return direction == 0 ? 1 : direction == 1 ? 2 : 0;
}

CString FormEncode(const CString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Works on unsigned bytes, so that the shift below gives an index from 0 to 15: the two bytes
    // C3 A9 become "%C3%A9".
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
    // An unknown kind gets the same pages as kind 1.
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
    // Lists the same ids as WebServicePath; a new page needs its case in both.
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
        // Without a configured deposit address the session hash starts the query itself, otherwise
        // it is added to that address.
        if (!hash.IsEmpty()) deposit += (in.strDepositAddr.IsEmpty() ? u"?AccountSessionID=" : u"&AccountSessionID=") + hash;
        // Encoded here and once more with the whole service address below: an "&" becomes "%26"
        // and then "%2526". Decoding the outer query once therefore leaves the deposit part as a
        // single encoded value.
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
    in.strToken = cfg->m_strWebData; // the back office's report token
    in.nLangKind = CLangPublic::GetInstance()->m_nLangType;
    in.strPageAddr = CClientConfig::GetInstance()->GetWebPageUrl(WebServicePageKind(pageId));
    // For page 101 this is the same address as the page's own, and BuildWebServiceUrl uses this
    // field alone.
    in.strDepositAddr = CClientConfig::GetInstance()->GetWebPageUrl(15);
    in.strAccountSessionId = CTradeData::GetInstance()->GetAccountSessionID();
    const CString url = BuildWebServiceUrl(pageId, in);
    // The lowered copy serves the scheme test; the address that is opened keeps its case, which
    // can matter in a path or a token.
    CString lower = url;
    lower.MakeLower();
    if (lower.Find(u"http://") != 0 && lower.Find(u"https://") != 0) {
        // The installation names no back office for the page: the person is told so.
        constexpr UINT kTextNoWebPageAddress = 76471;
        ShowMessageBoxOwned(LoadLangText(kTextNoWebPageAddress), MB_OK, nullptr);
        return false;
    }
    // Asked after the scheme test, so a test's opener sees the same addresses as the desktop
    // would.
    if (g_tradeUrlOpener) return g_tradeUrlOpener(url);
    if (OpenWebLink(url)) return true;
    ShowDesktopOpenFailed(url);
    return false;
}

void SetTradeUrlOpenerForTest(std::function<bool(const CString&)> opener) { g_tradeUrlOpener = std::move(opener); }

void OpenOrderDialogForSymbol(DWORD code, int direction, int option)
{
    std::string tradeName;
    // Comes before the controller is looked up, so a quote-only product is refused with its text
    // even when there is no controller window.
    if (!EntryAdmitsCode(code, tradeName)) return;
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    if (!controller || !controller->GetSafeHwnd()) return;
    // The store's name is the second choice. If the store has no such product, the ticket is still
    // requested with an empty name.
    if (tradeName.empty())
        if (auto product = EntryProductOfQuote(code)) tradeName = product->strTradeName;
    controller->OpenOrderTicket(code, TradeDirectionByte(direction), option, tradeName);
}

bool PlaceFlashOrderForSymbol(DWORD code, int direction, int range, double lots)
{
    std::string tradeName;
    if (!EntryAdmitsCode(code, tradeName)) return false;
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    if (!controller || !controller->GetSafeHwnd()) return false;
    // A one-click order has no ticket in between, so the login, the quote server and the product
    // are all checked before it is placed; the first failure ends it with false.
    if (!controller->IsLoggedIn()) {
        controller->PostErrorText(32024);
        return false;
    }
    if (!controller->CheckQuoteServerReady()) return false;
    auto product = EntryProductOfQuote(code);
    if (!product) return false;
    // Clamped before it is narrowed to 16 bits: 70000 becomes 65535 instead of wrapping to 4464,
    // and a negative range becomes 0.
    const WORD band = static_cast<WORD>(std::clamp(range, 0, 0xFFFF));
    return controller->PlaceFlashOrder(product->strSourceName, TradeDirectionByte(direction), band, lots);
}

bool IsTradeWindow(const CWnd* wnd)
{
    if (!wnd) return false;
    // Every dialog counts, whatever it shows; the trade pane container too.
    return dynamic_cast<const CDialog*>(wnd) != nullptr || dynamic_cast<const CTradePaneContainer*>(wnd) != nullptr;
}

void CloseTradeDialogsAtReset()
{
    // A dialog that is not found is passed over; the wait box is hidden in any case.
    if (CDlgOdd* ticket = FindOrderTicket()) ticket->CloseForReset();
    if (CDlgPingCang* close = FindCloseDialog()) close->CloseForReset();
    if (CDlgSettingStopLoseWin* stops = FindStopsDialog()) stops->CloseForReset();
    if (CDlgFlashTradeShow* flash = FindFlashTradePanel()) flash->CloseForReset();
    ShowWaitBox(false);
}
