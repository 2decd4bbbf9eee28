// Fuzz target of the readers of small files the program keeps or fetches and
// reads by path: the TLS trust of the server files, a skin's colour set, the
// market-hours file, a product's reference lines and the swap-history report.
// The first byte picks the reader, the rest is written as the file it opens.
// Each takes only what it documents: texts within their buffers, a skin only
// when it held a colour, reference prices that are numbers, no more report
// rows than a page holds.
#include "FuzzFiles.h"

#include "core/Config.h"
#include "kline/ReferenceLines.h"
#include "tls/TlsChannel.h"
#include "toolkit/SkinManager.h"
#include "tradepanels/DlgIntrest.h"
#include "win/PlatformLog.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

void Quiet(int, const char16_t*) {}

const std::string& Folder()
{
    static const std::string folder = [] {
        SetPlatformLogSink(Quiet, fuzzfiles::NoLogLines);
        return fuzzfiles::MakeRunFolder("stored-files-fuzz");
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t pick = data[0] % 5;
    static const char* const kNames[5] = {"zqsvr.ini", "skin.ini", "MarketTimeZone.xml", "lines.xml", "swap.xml"};
    const std::string path = Folder() + kNames[pick];
    fuzzfiles::WriteWhole(path, data + 1, size - 1);
    const CString file(path);
    switch (pick) {
    case 0: {
        const ravn5tls::TlsTrust t = ravn5tls::ReadTlsTrust(file.GetString());
        // Each value comes through a buffer of 1023 characters.
        if (t.caFile.size() > 3 * 1023 || t.pinSha256.size() > 3 * 1023) std::abort();
        break;
    }
    case 1: {
        CSkinManager* skins = CSkinManager::GetInstance();
        const int before = skins->GetLoadCount();
        const BOOL loaded = skins->LoadSkin(file, u"NormalBlack2.ini");
        if (skins->GetLoadCount() != before + (loaded ? 1 : 0)) std::abort();
        if (loaded && skins->GetSkinPath() != file) std::abort();
        break;
    }
    case 2: CConfig::GetInstance()->LoadMarketTimeZonesFrom(file); break;
    case 3:
        for (float price : ReadReferenceLines(file))
            if (!std::isfinite(price)) std::abort();
        break;
    default: {
        const tagSwapReport report = ReadSwapReport(file);
        if (report.rows.size() > size_t(kIntrestPageRows)) std::abort();
        if (report.state != tagSwapReport::kRows && !report.rows.empty()) std::abort();
        break;
    }
    }
    return 0;
}
