// How the rest of the program reaches the trade side's web pages and order
// entry without knowing the trading controller: the customer's web-service
// pages, the direction byte of the callers' directions.
//
// Addresses opened from here are http or https only and go through the
// desktop's URL opener; every query value is percent-encoded, so a token or
// a configured address cannot add parameters of its own.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <functional>

// Callers' direction (0 buy, 1 sell) to the order record's byte (1 buy,
// 2 sell, 0 otherwise).
unsigned char TradeDirectionByte(int direction);

// Letters and digits kept, a space as "+", every other UTF-8 byte as "%XX".
CString FormEncode(const CString& text);

// The language code of the web pages for a language kind (0 simplified
// Chinese, 1 traditional Chinese, 2 English).
CString WebServiceLangCode(int langKind);

// The inputs of a web-service address (the configuration's values).
struct tagWebServiceInputs
{
    CString strBase; // the report server's address
    CString strToken; // the web-API token, empty before the web login
    int nLangKind = 0;
    CString strPageAddr; // the configured address of the page's kind
    CString strDepositAddr; // the configured address of kind 15 (page 101)
    CString strAccountSessionId;
};

// The page's service path (an unknown id gives "/index.do").
const char16_t* WebServicePath(int pageId);
// The configured page kind appended to the service path.
int WebServicePageKind(int pageId);
// The address of a web-service page; the bare base without a token.
CString BuildWebServiceUrl(int pageId, const tagWebServiceInputs& in);

// Opens a customer web-service page in the default browser; false when the
// address is not http(s) or cannot be opened.
bool OpenWebServicePage(int pageId);

class CWnd;

// Opens the order ticket for a quote product in the callers' direction (0 buy,
// 1 sell); the option is passed on (1 opens the pending page). An unknown
// code does nothing; a quote-only product is refused with its text; the
// controller checks the session and the product.
void OpenOrderDialogForSymbol(DWORD code, int direction, int option);
// Places a one-click order for a quote product; true when the one-click
// panel took it.
bool PlaceFlashOrderForSymbol(DWORD code, int direction, int range, double lots);
// Whether a window is one of the trade side's (every dialog counts, and the
// trade pane container): the main frame passes over them.
bool IsTradeWindow(const CWnd* wnd);
// A session reset: every trade dialog and the wait box are hidden, and a
// request that has not left yet never leaves.
void CloseTradeDialogsAtReset();

// Tests: replaces the desktop opener (empty restores it).
void SetTradeUrlOpenerForTest(std::function<bool(const CString&)> opener);
