// Fuzz target of the cookie file ("cookie.txt" of the user's folder): the input
// is such a file's text. Its cookies go to a libcurl handle as a request gives
// them, and the handle's cookies are merged into an empty file's text as an
// answer saves them. The text starts with the format's head line; passing it
// through a handle again, or merging a handle's copy of it into itself, never
// makes it longer (libcurl may still tidy a domain, one dot at a time).
//
// The doors of the text in memory do the work of the file doors, which only
// read and write the file around them; for one input in 64 the file doors
// take the same steps on files, give the same texts and leave the saved file
// owner-only. (Each step of the file doors opens, writes and renames files:
// taken for every input they were most of the target's time.)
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

// A fresh handle with its cookie engine on and nothing read by libcurl itself,
// as an exchange makes it.
CURL* NewHandle()
{
    CURL* h = curl_easy_init();
    if (!h) std::abort();
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    return h;
}

// The text's cookies, through a fresh handle, merged into `into`.
std::string PassThroughHandle(const std::string& text, const std::string& into)
{
    CURL* h = NewHandle();
    LoadHttpCookieText(h, text);
    std::string out = MergeHttpCookieText(h, into);
    curl_easy_cleanup(h);
    return out;
}

// The same through the file doors: the file's cookies saved into `to` (removed first).
std::string PassThroughFiles(const std::string& from, const std::string& to)
{
    std::remove(to.c_str());
    CURL* h = NewHandle();
    LoadHttpCookieFile(h, from);
    SaveHttpCookieFile(h, to);
    curl_easy_cleanup(h);
    struct stat st{};
    if (::stat(to.c_str(), &st) != 0 || (st.st_mode & 077) != 0) std::abort();
    return ReadWhole(to);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return fuzzfiles::MakeRunFolder("cookie-fuzz");
    }();
    const std::string given(reinterpret_cast<const char*>(data), size);

    const std::string first = PassThroughHandle(given, std::string());
    if (first.rfind("# Netscape HTTP Cookie File\n", 0) != 0) std::abort();
    const std::string again = PassThroughHandle(first, std::string());
    if (Lines(again) > Lines(first)) std::abort();
    // The handle's cookies merged into the text they came from.
    const std::string merged = PassThroughHandle(first, first);
    if (Lines(merged) > Lines(first)) std::abort();

    if (!fuzzfiles::Sampled(data, size, 64)) return 0;
    const std::string file = folder + "cookie.txt", saved = folder + "saved.txt", twice = folder + "again.txt";
    fuzzfiles::WriteWhole(file, data, size);
    if (PassThroughFiles(file, saved) != first || PassThroughFiles(saved, twice) != again) std::abort();
    CURL* h = NewHandle();
    LoadHttpCookieFile(h, saved);
    SaveHttpCookieFile(h, saved);
    curl_easy_cleanup(h);
    if (ReadWhole(saved) != merged) std::abort();
    return 0;
}
