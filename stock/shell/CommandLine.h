// The command line and the program's URL scheme "zivadi5": a web page or a
// launcher starts the client with a customer's login in the URL, in plain
// text or enciphered; the parsed values pre-fill the login window.
#pragma once

#include "win/CString.h"

#include <string>
#include <vector>

constexpr const char16_t* kUrlScheme = u"zivadi5";

// The framework's plain command-line information: the first argument that
// is not a switch is the file to open; the rest is ignored.
class CCommandLineInfo
{
public:
    virtual ~CCommandLineInfo() = default;
    virtual void ParseParam(const char16_t* param, BOOL bFlag, BOOL bLast);
    CString m_strFileName;
};

class CWebProtocolCommandLineInfo : public CCommandLineInfo
{
public:
    void ParseParam(const char16_t* param, BOOL bFlag, BOOL bLast) override;

    CString m_strPwd;
    CString m_strLoginName;
    CString m_strLang = u"zh_CN";
    CString m_strAccountType = u"real";
    CString m_strToken;
    int32_t m_bRgsLogin = 0;
    // A login link was given and gave no login name and password (damaged
    // or wrong cipher text, or items missing): start-up says so instead of
    // showing an empty login window as if no link had come.
    bool m_bLinkUnreadable = false;

private:
    void ReadItems(CString text);
};

// Runs ParseParam over the arguments after the program name, as the
// framework does ("-x" and "/x" are switches, passed without their sign).
void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& args);

// The text of a command-line argument with the values of "pwd=" and
// "token=" (and enciphered payloads) replaced, fit for the log.
CString MaskLoginSecrets(const CString& text);

// The scheme's desktop entry in the user's applications folder
// ($XDG_DATA_HOME/applications, else ~/.local/share/applications), with the
// scheme handler association in that folder's mimeapps.list when it has none.
// 0: the scheme or path is empty or unusable, or writing failed; 2: the entry
// exists already (left as it is); 1: written.
int RegisterUrlProtocol(const CString& programPath);
std::string UrlProtocolEntryPath();
