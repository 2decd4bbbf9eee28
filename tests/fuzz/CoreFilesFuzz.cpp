// Fuzz target of the files of the core that a person or an older version may
// have left in the program folder: the remembered accounts ("User.ini") with
// their stored passwords, the cipher settings ("config/security.ini") with
// the public key file they name, and the client ini's HTTP settings. The
// first byte picks the file, the rest is written as it.
//
// Remembered accounts come newest first, each with a name; a stored password
// that deciphers is stored again as the same text. The cipher settings hold
// keys of their lengths or none, and a key file read is at most 64 KiB; the
// program makes only files of its own folder private. Encrypting with a key
// file gives whole blocks of the key or nothing. The HTTP settings always
// have time-outs and a trust list path that is absolute or empty.
#include "FuzzFiles.h"

#include "core/Des.h"
#include "core/HttpRequest.h"
#include "core/Log.h"
#include "core/RememberedAccounts.h"
#include "core/Rsa.h"
#include "core/SecuritySettings.h"
#include "win/PlatformLog.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef RAVN5_RUNTIME_CONFIG
#error "RAVN5_RUNTIME_CONFIG names the installation's config folder"
#endif

namespace {

namespace fs = std::filesystem;

void Quiet(int, const char16_t*) {}

// The program folder of the run, with the installation's cipher settings.
const std::string& Home()
{
    static const std::string home = [] {
        SetPlatformLogSink(Quiet, fuzzfiles::NoLogLines);
        g_nLogLevel = 0;
        const std::string dir = fuzzfiles::MakeRunFolder("core-files-fuzz") + "home/";
        fs::create_directories(dir + "config");
        fs::create_directories(dir + "UserData");
        for (const char* name : {"security.ini", "rsa_public.pem"})
            fs::copy_file(std::string(RAVN5_RUNTIME_CONFIG) + "/" + name, dir + "config/" + name);
        ::setenv("RAVN5_HOME", dir.c_str(), 1);
        return dir;
    }();
    return home;
}

const std::string& ShippedSecurityIni()
{
    static const std::string bytes = fuzzfiles::ReadWhole(std::string(RAVN5_RUNTIME_CONFIG) + "/security.ini");
    return bytes;
}

bool InsideHome(const char* path)
{
    const fs::path p = fs::absolute(path).lexically_normal();
    const fs::path home = fs::path(Home()).lexically_normal();
    auto it = p.begin();
    for (auto h = home.begin(); h != home.end(); ++h, ++it) {
        if (h->empty() && std::next(h) == home.end()) break; // the trailing separator
        if (it == p.end() || *it != *h) return false;
    }
    return true;
}

bool IsUpperHex(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
    }
    return true;
}

// A stored password deciphered and stored again reads back as the same text.
void CheckStoredPassword(const CString& stored)
{
    const CString plain = DesDecryptFromHex(stored);
    if (plain.IsEmpty()) return;
    if (plain.Find(u'\0') >= 0) std::abort();
    const CString again = DesEncryptToHex(plain);
    if (again.IsEmpty()) return; // longer than a stored password may be
    if (again.GetLength() % 16 != 0 || !IsUpperHex(again) || DesDecryptFromHex(again) != plain) std::abort();
}

void RememberedAccounts(const uint8_t* data, size_t size)
{
    fuzzfiles::WriteWhole(Home() + "UserData/User.ini", data, size);
    AccountList list;
    LoadAccountList(list);
    if (list.size() > 2 * size_t(kMaxRememberedAccounts)) std::abort(); // the two sections of the older layout
    if (!std::is_sorted(list.begin(), list.end(), CompareAccountTimeDesc)) std::abort();
    for (const tagAccountItem& item : list) {
        if (item.strName.IsEmpty()) std::abort();
        CheckStoredPassword(item.strEncrypt);
    }
}

void CipherSettings(const uint8_t* data, size_t size)
{
    const std::string ini = Home() + "config/security.ini";
    fuzzfiles::WriteWhole(ini, data, size);
    ReloadSecuritySettings();
    const tagSecuritySettings s = GetSecuritySettings();
    if (!s.strUrlParamAesKey.empty() && s.strUrlParamAesKey.size() != 16) std::abort();
    if (!s.strPasswordDesKey.empty() && s.strPasswordDesKey.size() != 8) std::abort();
    if (s.strRsaPublicKeyPem.size() > 64 * 1024) std::abort();
    CheckStoredPassword(DesEncryptToHex(u"Demo#2024"));
    // The next input starts from the installation's settings again.
    fuzzfiles::WriteWhole(ini, reinterpret_cast<const uint8_t*>(ShippedSecurityIni().data()),
                          ShippedSecurityIni().size());
    ReloadSecuritySettings();
}

void PublicKey(const uint8_t* data, size_t size)
{
    const std::string path = Home() + "config/fuzz_key.pem";
    fuzzfiles::WriteWhole(path, data, size);
    const std::string one = RsaEncryptWithPemFile(path.c_str(), "probe");
    // 200 bytes go in two pieces of 100, each a block of the key.
    const std::string two = RsaEncryptLoginParam(std::string(200, 'x'), path.c_str());
    if (!one.empty() && !two.empty() && two.size() != 2 * one.size()) std::abort();
}

void HttpSettings(const uint8_t* data, size_t size)
{
    fuzzfiles::WriteWhole(Home() + "config/zqclt.ini", data, size);
    const tagHttpSettings s = ReadHttpSettings();
    if (s.nConnectMs <= 0 || s.nTotalMs <= 0 || s.nDownloadMs <= 0) std::abort();
    if (!s.strCaFile.empty() && s.strCaFile.front() != '/') std::abort();
}

} // namespace

// Every change of a file's mode goes through here: the program may make its
// own files private, never one outside its folder.
extern "C" int chmod(const char* path, mode_t mode) noexcept
{
    if (!InsideHome(path)) std::abort();
    return static_cast<int>(::syscall(SYS_chmod, path, mode));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    Home();
    switch (data[0] % 4) {
    case 0: RememberedAccounts(data + 1, size - 1); break;
    case 1: CipherSettings(data + 1, size - 1); break;
    case 2: PublicKey(data + 1, size - 1); break;
    default: HttpSettings(data + 1, size - 1); break;
    }
    return 0;
}
