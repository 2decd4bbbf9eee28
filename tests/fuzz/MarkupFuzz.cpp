// Fuzz target of the XML reader (market hours, drawings): any text is parsed
// or refused; a parsed document is walked depth-first with every reader of
// the class, bounded in steps, and one with an element is written back and
// read again.
#include "markup/Markup.h"

#include <cstdlib>
#include <string>

namespace {

void Walk(CMarkup& xml, int depth, int& steps)
{
    while (steps-- > 0 && xml.FindElem()) {
        (void)xml.GetTagName();
        (void)xml.GetAttrib(u"name");
        (void)xml.GetData();
        if (xml.FindChildElem()) {
            (void)xml.GetChildTagName();
            (void)xml.GetChildAttrib(u"id");
            (void)xml.GetChildData();
            xml.ResetChildPos();
        }
        if (depth < 64 && xml.IntoElem()) {
            Walk(xml, depth + 1, steps);
            if (!xml.OutOfElem()) std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CString text(std::string(reinterpret_cast<const char*>(data), size));
    CMarkup xml;
    if (!xml.SetDoc(text)) return 0;
    int steps = 2000;
    Walk(xml, 0, steps);
    // A document with an element writes back to a text that reads again.
    xml.ResetPos();
    if (!xml.FindElem()) return 0;
    const CString doc = xml.GetDoc();
    CMarkup again;
    if (!again.SetDoc(doc)) std::abort();
    return 0;
}
