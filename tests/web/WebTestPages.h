// Shared helpers of the browser tests: loading a page of the program folder
// and reading values back from it.
#pragma once

#include "browser/WebBrowser.h"

#include <string>

class QWidget;

namespace webtest {

// Navigates and waits until the document has completed and its script
// bridge is up.
bool LoadAndWait(CWebBrowserCtrl* browser, const CString& address);
// Waits until the browser has completed a document after `before` documents.
bool WaitDocument(CWebBrowserCtrl* browser, int before);
// The value of a script expression, as text (empty on time-out).
std::string Eval(CWebBrowserCtrl* browser, const CString& expression);

// The widget of the page that takes a person's mouse and keys (null before
// the control has been shown).
QWidget* PageInput(CWebBrowserCtrl* browser);

// A person's left click on the middle of the element with this id; false
// when the page has no such element.
bool ClickElement(CWebBrowserCtrl* browser, const char* id);

} // namespace webtest
