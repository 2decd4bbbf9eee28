// The advertisements of the login page (kind 100) and of the main window's
// strip (kind 101): entries by kind, a demo variant for the strip, and the
// local picture file of each in the folder "ad" beside the program.
#pragma once

#include "win/CString.h"

#include <map>
#include <string>
#include <vector>

constexpr int kLoginAdKind = 100, kMainAdKind = 101;

struct tagLoginAdItem
{
    std::string strLink;
    std::string strText; // UTF-8
    std::string strPicture; // address of the picture; only its extension is used
};

class CLoginAdCache
{
public:
    static CLoginAdCache* GetInstance();

    // Fills the outputs from the first entry of the kind; leaves them as they
    // are when there is none. Creates the "ad" folder when it is missing.
    void GetAd(int kind, int demo, std::string& text, std::string& link, CString& picture);
    // A filler's entry point (nothing in the program fills the cache yet).
    void SetAds(int kind, bool demo, std::vector<tagLoginAdItem> items);
    void Clear();

private:
    std::map<int, std::vector<tagLoginAdItem>> m_general;
    std::map<int, std::vector<tagLoginAdItem>> m_demo;
};

// "101(demo).jpg" for the strip in the demo environment, else "<kind>.<ext>";
// the extension comes from the picture address and is used only when it is
// 1 to 8 letters or digits ("png" otherwise), so an address never makes a path.
CString MakeAdFileName(int kind, int demo, const std::string& pictureAddress);
// [source] LoginEnable of the client ini, read at each call.
int IsLoginAdEnabled();
