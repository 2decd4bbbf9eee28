// Fuzz target of the cookie file ("cookie.txt" of the user's folder): the input
// is such a file. Its cookies go to a libcurl handle as a request gives them,
// and the handle's cookies are saved into a new file as an answer saves them.
// The saved file is owner-only and starts with the format's head line; passing
// it through a handle again, or merging a handle's copy of it into itself,
// never makes it longer (libcurl may still tidy a domain, one dot at a time).
#include "FuzzFiles.h"

#include "core/HttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

using fuzzfiles::ReadWhole;

size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// The file's cookies, through a fresh handle, saved into `to` (removed first).
void PassThroughHandle(const std::string& from, const std::string& to)
{
    std::remove(to.c_str());
    CURL* h = curl_easy_init();
    if (!h) std::abort();
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""); // the engine on, nothing read by libcurl itself
    LoadHttpCookieFile(h, from);
    SaveHttpCookieFile(h, to);
    curl_easy_cleanup(h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return fuzzfiles::MakeRunFolder("cookie-fuzz");
    }();
    const std::string given = folder + "cookie.txt", saved = folder + "saved.txt", again = folder + "again.txt";
    fuzzfiles::WriteWhole(given, data, size);

    PassThroughHandle(given, saved);
    struct stat st{};
    if (::stat(saved.c_str(), &st) != 0 || (st.st_mode & 077) != 0) std::abort();
    const std::string first = ReadWhole(saved);
    if (first.rfind("# Netscape HTTP Cookie File\n", 0) != 0) std::abort();

    PassThroughHandle(saved, again);
    if (Lines(ReadWhole(again)) > Lines(first)) std::abort();

    // The handle's cookies merged into the file they came from.
    CURL* h = curl_easy_init();
    if (!h) std::abort();
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    LoadHttpCookieFile(h, saved);
    SaveHttpCookieFile(h, saved);
    curl_easy_cleanup(h);
    if (Lines(ReadWhole(saved)) > Lines(first)) std::abort();
    return 0;
}
