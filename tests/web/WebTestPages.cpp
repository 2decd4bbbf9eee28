#include "WebTestPages.h"

#include "support/TestSupport.h"

#include <memory>

namespace webtest {

bool WaitDocument(CWebBrowserCtrl* browser, int before)
{
    return testsupport::WaitUntil([&] { return browser->GetDocumentCount() > before && browser->IsScriptReady(); },
                                  30000);
}

bool LoadAndWait(CWebBrowserCtrl* browser, const CString& address)
{
    const int before = browser->GetDocumentCount();
    browser->Navigate(address, navNoHistory | navNoReadFromCache | navNoWriteToCache);
    return WaitDocument(browser, before);
}

std::string Eval(CWebBrowserCtrl* browser, const CString& expression)
{
    // The answer may come after a time-out: it lands in shared state.
    auto answer = std::make_shared<std::pair<bool, std::string>>(false, std::string());
    browser->EvalScript(expression, [answer](const CString& v) {
        answer->first = true;
        answer->second = v.ToUtf8();
    });
    testsupport::WaitUntil([&] { return answer->first; }, 10000);
    return answer->second;
}

} // namespace webtest
