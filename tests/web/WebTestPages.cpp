/*
 * Drives a browser control for the tests: it starts a load or a script, then blocks in WaitUntil
 * until the result has come or kEventWaitMs is over. ClickElement builds on the other helpers:
 * Eval gives it the element's place as text, PageInput the widget, and mouse events are sent
 * there. The page must be loaded first, so that the script can find the element.
 */
#include "WebTestPages.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

namespace webtest {

bool WaitDocument(CWebBrowserCtrl* browser, int before)
{
    return testsupport::WaitUntil([&] { return browser->GetDocumentCount() > before && browser->IsScriptReady(); },
                                  testsupport::kEventWaitMs);
}

bool LoadAndWait(CWebBrowserCtrl* browser, const CString& address)
{
    // Read before Navigate: a count taken afterwards could already include the new document, and
    // the wait would then time out.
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
    testsupport::WaitUntil([&] { return answer->first; }, testsupport::kEventWaitMs);
    return answer->second;
}

QWidget* PageInput(CWebBrowserCtrl* browser)
{
    QWidget* target = browser->GetWidget() ? browser->GetWidget()->focusProxy() : nullptr;
    while (target && target->focusProxy()) target = target->focusProxy();
    return target;
}

bool ClickElement(CWebBrowserCtrl* browser, const char* id)
{
    // Left 10, width 80, top 20 and height 30 give "50,35".
    const std::string at = Eval(browser, CString(std::string("(function(){var e=document.getElementById('") + id +
                                                 "');if(!e)return '';var r=e.getBoundingClientRect();"
                                                 "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()"));
    const size_t comma = at.find(',');
    // A missing element and a time-out both give an empty text; leaving here keeps std::stoi from
    // throwing on it.
    if (comma == std::string::npos) return false;
    const QPoint p(std::stoi(at.substr(0, comma)), std::stoi(at.substr(comma + 1)));
    QWidget* target = PageInput(browser);
    if (!target) return false;
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The buttons argument is the state after the event, so the release has none held.
        QMouseEvent e(type, p, target->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    return true;
}

} // namespace webtest
