#include "kline/ReferenceLines.h"

#include "core/Config.h"
#include "core/UserName.h"
#include "markup/Markup.h"
#include "win/AppFolder.h"
#include "win/QtString.h"

#include <QDir>

#include <cfloat>
#include <cmath>
#include <cstdlib>

CString GetReferenceLinePath(DWORD nCode)
{
    const CString user = CConfig::GetInstance()->GetUserName();
    if (!IsSafeUserName(user)) return CString();
    CString path;
    path.Format(u"%s/%d.xml", (GetAppFolder() + u"UserData/" + user + u"/DrawLineData").GetString(), int(nCode));
    return path;
}

std::vector<float> ReadReferenceLines(const CString& strPath)
{
    std::vector<float> prices;
    CMarkup xml;
    if (strPath.IsEmpty() || !xml.Load(strPath)) return prices;
    auto readLevel = [&]() {
        while (xml.FindElem(u"ReferenceLine")) {
            const std::string text = xml.GetAttrib(u"price").ToUtf8();
            // A price past a float's range ("1e834", "1e39") or not a number
            // ("nan") has no place on the chart: it is skipped.
            const double price = std::strtod(text.c_str(), nullptr);
            if (std::isfinite(price) && std::fabs(price) <= double(FLT_MAX)) prices.push_back(float(price));
        }
    };
    readLevel();
    // Files written by earlier builds wrapped the lines in a root element.
    if (!prices.empty()) return prices;
    xml.ResetPos();
    if (xml.FindElem() && xml.IntoElem()) readLevel();
    return prices;
}

bool WriteReferenceLines(const CString& strPath, const std::vector<float>& prices)
{
    if (strPath.IsEmpty()) return false;
    CMarkup xml;
    // One top-level element per line, with no root around them: the form
    // every reader of the product's file expects.
    xml.SetDoc(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    for (float price : prices) {
        CString text;
        text.Format(u"%f", double(price));
        xml.AddElem(u"ReferenceLine");
        xml.SetAttrib(u"price", text);
    }
    const int slash = strPath.ReverseFind(u'/');
    if (slash > 0) QDir().mkpath(ToQString(strPath.Left(slash)));
    return xml.Save(strPath);
}
