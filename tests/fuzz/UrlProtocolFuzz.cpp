// Fuzz target of the URL protocol: the input is the one argument a web link
// starts the program with ("zivadi5://rgs/?login_name=...&pwd=...&", or its
// enciphered form). Whatever it holds is parsed without harm, and the log's
// version of it never shows the password it carried. The program folder holds
// the installation's cipher keys, so an enciphered parameter is deciphered as
// the program deciphers it.
#include "FuzzFiles.h"

#include "core/Log.h"
#include "shell/CommandLine.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef RAVN5_RUNTIME_CONFIG
#error "RAVN5_RUNTIME_CONFIG names the installation's config folder"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        const std::string home = fuzzfiles::MakeRunFolder("url-fuzz");
        std::filesystem::create_directories(home + "config");
        for (const char* name : {"security.ini", "rsa_public.pem"})
            std::filesystem::copy_file(std::string(RAVN5_RUNTIME_CONFIG) + "/" + name, home + "config/" + name);
        ::setenv("RAVN5_HOME", home.c_str(), 1);
        g_nLogLevel = 0;
        return true;
    }();
    (void)ready;
    const std::string arg(reinterpret_cast<const char*>(data), size);
    CWebProtocolCommandLineInfo info;
    ParseCommandLine(info, {arg});
    // A password given in clear after "pwd=" is not in the log's version. (A
    // password of stars alone is found in the mask "***" itself.)
    bool onlyStars = true;
    for (int i = 0; i < info.m_strPwd.GetLength(); ++i) onlyStars = onlyStars && info.m_strPwd[i] == u'*';
    if (!info.m_strPwd.IsEmpty() && !onlyStars) {
        const CString given = CString(u"pwd=") + info.m_strPwd;
        if (CString(arg).Find(given.GetString()) >= 0 && MaskLoginSecrets(CString(arg)).Find(given.GetString()) >= 0)
            std::abort();
    }
    return 0;
}
