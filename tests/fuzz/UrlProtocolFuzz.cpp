// Fuzz target of the URL protocol: the input is the one argument a web link
// starts the program with ("zivadi5://rgs/?login_name=...&pwd=...&", or its
// enciphered form). Whatever it holds is parsed without harm, and the log's
// version of it never shows the password it carried.
#include "shell/CommandLine.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string arg(reinterpret_cast<const char*>(data), size);
    CWebProtocolCommandLineInfo info;
    ParseCommandLine(info, {arg});
    // A password given in clear after "pwd=" is not in the log's version.
    if (!info.m_strPwd.IsEmpty()) {
        const CString given = CString(u"pwd=") + info.m_strPwd;
        if (CString(arg).Find(given.GetString()) >= 0 && MaskLoginSecrets(CString(arg)).Find(given.GetString()) >= 0)
            std::abort();
    }
    return 0;
}
