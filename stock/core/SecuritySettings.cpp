/*
 * Loads the installation's cipher keys from an ini file, and the public key text from the PEM file
 * it names, and keeps one copy in memory. GetSecuritySettings holds g_lock while it checks the
 * cached copy, loads a new one if needed and copies it out, so two threads cannot load at once.
 * Load narrows the file permissions before it reads any key. Callers get a copy of the struct, so
 * a later reload does not change what they already hold.
 */
#include "core/SecuritySettings.h"

#include "win/AppFolder.h"
#include "core/Log.h"
#include "win/PrivateFiles.h"
#include "win/Profile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

namespace {

constexpr const char* kIniFile = "config/security.ini";
constexpr const char* kSection = "cipher";
// Larger than any PEM public key; a bigger file is not a key.
constexpr std::streamoff kMaxPemFileSize = 64 * 1024;

// Stays: a cache of read-only files, read again when the program folder changes.
std::mutex g_lock;
std::optional<tagSecuritySettings> g_settings;
std::string g_settingsFolder; // the program folder they were read from

// The file is opened at its end so that tellg gives its size. A failed tellg gives -1 and is
// refused together with an empty file, and the seek back to 0 is needed before reading.
std::string ReadSmallFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxPemFileSize) return {};
    in.seekg(0);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadValue(const std::string& ini, const char* key)
{
    char buffer[1024] = {};
    GetPrivateProfileStringA(kSection, key, "", buffer, sizeof buffer, ini.c_str());
    return buffer;
}

// The length is compared exactly: a value of 15 or 17 bytes where 16 are asked for is dropped
// whole, not padded or cut.
std::string KeyOfLength(const std::string& ini, const char* key, size_t length)
{
    std::string value = ReadValue(ini, key);
    if (value.size() != length) {
        WriteLog(1, u"security.ini: %S is missing or not %d bytes long", key, static_cast<int>(length));
        return {};
    }
    return value;
}

// A name starting with "/" is used as it stands. Any other is joined to the folder without a
// separator, so the folder must end with one.
std::string KeyFilePath(const std::string& folder, const std::string& ini)
{
    const std::string keyFile = ReadValue(ini, "rsa_public_key_file");
    if (keyFile.empty()) return {};
    return keyFile.front() == '/' ? keyFile : folder + keyFile;
}

tagSecuritySettings Load(const std::string& folder)
{
    const std::string ini = folder + kIniFile;
    ProtectSecurityFiles(folder);
    tagSecuritySettings s;
    s.strUrlParamAesKey = KeyOfLength(ini, "url_param_aes_key", 16);
    s.strPasswordDesKey = KeyOfLength(ini, "password_des_key", 8);

    const std::string path = KeyFilePath(folder, ini);
    if (path.empty()) {
        WriteLog(1, u"security.ini: rsa_public_key_file is missing");
    } else {
        s.strRsaPublicKeyPem = ReadSmallFile(path);
        if (s.strRsaPublicKeyPem.empty()) WriteLog(1, u"security.ini: the public key file cannot be read");
    }
    return s;
}

} // namespace

void ProtectSecurityFiles(const std::string& folder)
{
    const std::string ini = folder + kIniFile;
    if (!std::filesystem::exists(ini)) return;
    if (!MakeFilePrivate(ini)) WriteLog(1, u"security.ini: cannot make it readable by the user alone");
    // Only a key file inside the program folder is the installation's own: a
    // path that climbs out of it with ".." is not, nor is a folder.
    const std::string key = KeyFilePath(folder, ini);
    // With an error code, is_regular_file answers false instead of throwing, so a key file that
    // cannot be examined is passed over.
    std::error_code ec;
    if (IsPathWithin(key, folder) && std::filesystem::is_regular_file(key, ec) && !MakeFilePrivate(key))
        WriteLog(1, u"security.ini: cannot make the key file readable by the user alone");
}

tagSecuritySettings GetSecuritySettings()
{
    const std::string folder = GetAppFolderUtf8();
    std::lock_guard<std::mutex> guard(g_lock);
    // Empty values are cached like good ones: after a failed load the files are not tried again
    // until the folder changes or ReloadSecuritySettings is called.
    if (!g_settings || folder != g_settingsFolder) {
        g_settings = Load(folder);
        g_settingsFolder = folder;
    }
    return *g_settings;
}

void ReloadSecuritySettings()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_settings.reset();
}
