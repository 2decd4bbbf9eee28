// Fuzz target of the account centre's server-list answer (XML): the input is
// an answer. It is parsed as the login parses it, then parsed again and stored
// as the user's server files. Both parses agree; an answer stored as accepted
// leaves server files listing at least one server, of which the login reads
// back only valid ones (a server stored with a port that was not a number is
// never offered); a refused answer leaves no file.
#include "FuzzFiles.h"

#include "core/Config.h"
#include "login/LoginServers.h"
#include "win/PlatformLog.h"
#include "win/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void Quiet(int, const char16_t*) {}

void CheckStored(const CString& file, const char16_t* section, const std::vector<tagLoginServer>& read)
{
    const int count = static_cast<int>(GetPrivateProfileIntW(section, u"count", -1, file));
    if (count < 1 || read.size() > static_cast<size_t>(std::min(count, 100))) std::abort();
    for (const tagLoginServer& s : read)
        if (!IsValidServerHost(s.strHost) || s.nPort < 1 || s.nPort > 65535) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string home = [] {
        const std::string dir = fuzzfiles::MakeRunFolder("serverlist-fuzz");
        std::filesystem::create_directories(dir + "config");
        ::setenv("RAVN5_HOME", dir.c_str(), 1);
        SetPlatformLogSink(Quiet, fuzzfiles::NoLogLines);
        if (!CConfig::GetInstance()->SetCurrentUser(u"fuzz", CString(), 0)) std::abort();
        return dir;
    }();
    const std::string folder = home + "config/fuzz";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);

    const char* text = reinterpret_cast<const char*>(data);
    const int checked = ParseServerListAnswer(text, size, false);
    if (std::filesystem::exists(folder)) std::abort(); // a check writes nothing
    const int stored = ParseServerListAnswer(text, size, true);
    if (stored != checked) std::abort();
    if (stored != SERVER_LIST_OK) {
        if (std::filesystem::exists(folder)) std::abort();
        return 0;
    }
    const CString serverIni = GetUserServerIniPath(), quoteIni = GetUserQuoteIniPath();
    CheckStored(serverIni, u"ZQGAMESVR", ReadTradeServerFile(serverIni));
    CheckStored(quoteIni, u"stocksvr", ReadQuoteServerFile(quoteIni));
    return 0;
}
