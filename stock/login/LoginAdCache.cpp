/*
 * Answers requests for an advertisement from two in-memory tables keyed by kind, and derives the
 * local picture path from the entry's address. SetAds replaces a kind's whole list, GetAd copies
 * out its front entry, and nothing here fetches the picture or checks that it exists.
 */
#include "login/LoginAdCache.h"
#include "win/AppContext.h"

#include "core/ClientConfig.h"
#include "win/AppFolder.h"

#include <cctype>
#include <filesystem>

namespace {
// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CLoginAdCache> kLoginAdCacheSlot;
} // namespace

CLoginAdCache* CLoginAdCache::GetInstance()
{
    return kLoginAdCacheSlot.Get([] { return new CLoginAdCache(); },
                                 [](void* p) { delete static_cast<CLoginAdCache*>(p); });
}

void CLoginAdCache::GetAd(int kind, int demo, std::string& text, std::string& link, CString& picture)
{
    const CString folder = GetAppFolder() + u"ad/";
    std::error_code ec;
    // The error_code overload does not throw, so a folder that cannot be made leaves the lookup
    // below unaffected.
    std::filesystem::create_directories(std::filesystem::path(folder.ToUtf8()), ec);
    // Kind 100 reads the general table even when demo is 1.
    const auto& map = kind != kLoginAdKind && demo == 1 ? m_demo : m_general;
    auto it = map.find(kind);
    if (it == map.end() || it->second.empty()) return;
    const tagLoginAdItem& item = it->second.front();
    text = item.strText;
    link = item.strLink;
    picture = folder + MakeAdFileName(kind, demo, item.strPicture);
}

void CLoginAdCache::SetAds(int kind, bool demo, std::vector<tagLoginAdItem> items)
{
    (demo ? m_demo : m_general)[kind] = std::move(items);
}

void CLoginAdCache::Clear()
{
    m_general.clear();
    m_demo.clear();
}

CString MakeAdFileName(int kind, int demo, const std::string& pictureAddress)
{
    std::string ext = "png";
    const size_t dot = pictureAddress.rfind('.');
    if (dot != std::string::npos) {
        // The last dot of the whole address counts: "a/b.jpg?x=1" gives the tail "jpg?x=1", whose
        // '?' fails the test, so the name ends in png.
        const std::string tail = pictureAddress.substr(dot + 1);
        bool plain = !tail.empty() && tail.size() <= 8;
        for (unsigned char c : tail) plain = plain && std::isalnum(c);
        if (plain) ext = tail;
    }
    CString name;
    if (kind == kMainAdKind && demo == 1)
        name.Format(u"%d(demo).%s", kind, CString(ext));
    else
        name.Format(u"%d.%s", kind, CString(ext));
    return name;
}

int IsLoginAdEnabled() { return GetClientIniInt(u"source", u"LoginEnable", 0) != 0 ? 1 : 0; }
