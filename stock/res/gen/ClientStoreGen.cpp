// Builds the installation's default client store from its readable source:
//   ravn5-clientstore-gen <source.txt> <output.db>
// The colour sets and fonts come from the source; the default page is the
// program's built-in one, written by the same function the program builds it
// with. The blobs are written through the client store itself (as a user
// database in a scratch program folder) so that the file has exactly the
// store's layout; the finished database then becomes the output. Any
// malformed line fails the build with its line number.
#include "platform/ClientStore.h"
#include "shell/BuiltInPages.h"
#include "win/AppFolder.h"
#include "win/Gdi.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kColors = 60;
constexpr int kFonts = 10;

bool Fail(int line, const char* what)
{
    std::fprintf(stderr, "ravn5-clientstore-gen: line %d: %s\n", line, what);
    return false;
}

bool ParseColor(const std::string& text, uint32_t& out)
{
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    const unsigned long rgb = std::strtoul(text.c_str(), nullptr, 16);
    // COLORREF: red in the low byte.
    out = static_cast<uint32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    return true;
}

struct ColorSet
{
    std::string name;
    int number = 0;
    std::vector<uint32_t> colors;
};

// The main view the installation's page is laid out for: a work area of
// 1274 x 694 pixels, 3 pixels in from a 1280 x 700 client area. The program
// lays the page out again for its own size.
const CRect kInstallationWorkArea(3, 3, 1277, 697);

bool Read(const std::string& path, std::vector<ColorSet>& sets, std::vector<LOGFONTW>& fonts,
          std::vector<bool>& fontSet)
{
    std::ifstream in(path);
    if (!in) return Fail(0, "cannot read the source");
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::istringstream ls(text);
        std::string kind;
        if (!(ls >> kind) || kind[0] == '#') continue;
        if (kind == "colorset") {
            ColorSet s;
            if (!(ls >> s.name >> s.number)) return Fail(lineNo, "colorset needs a name and a number");
            std::string c;
            while (ls >> c) {
                uint32_t v = 0;
                if (!ParseColor(c, v)) return Fail(lineNo, "a colour is not RRGGBB");
                s.colors.push_back(v);
            }
            if (s.colors.size() != kColors) return Fail(lineNo, "a colour set needs 60 colours");
            sets.push_back(std::move(s));
        } else if (kind == "font") {
            int index = -1, height = 0, weight = 0, charset = 0;
            if (!(ls >> index >> height >> weight >> charset) || index < 0 || index >= kFonts || charset < 0 ||
                charset > 255)
                return Fail(lineNo, "font needs an index 0..9, height, weight and character set");
            std::string face;
            std::getline(ls >> std::ws, face);
            const std::u16string wface = CString(face).str();
            if (wface.size() >= LF_FACESIZE) return Fail(lineNo, "face name too long");
            LOGFONTW f{};
            f.lfHeight = height;
            f.lfWeight = weight;
            f.lfCharSet = static_cast<BYTE>(charset);
            std::copy(wface.begin(), wface.end(), f.lfFaceName);
            fonts[static_cast<size_t>(index)] = f;
            fontSet[static_cast<size_t>(index)] = true;
        } else {
            return Fail(lineNo, "unknown line kind");
        }
    }
    for (bool b : fontSet)
        if (!b) return Fail(lineNo, "every font index 0..9 needs a line");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ravn5-clientstore-gen <source.txt> <output.db>\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    std::vector<ColorSet> sets;
    std::vector<LOGFONTW> fonts(kFonts);
    std::vector<bool> fontSet(kFonts, false);
    if (!Read(argv[1], sets, fonts, fontSet)) return 1;

    std::error_code ec;
    const fs::path scratch = fs::path(argv[2]).parent_path() / "clientstore-gen.tmp";
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch / "config", ec);
    fs::create_directories(scratch / "UserData", ec);
    setenv("RAVN5_HOME", scratch.c_str(), 1);
    ResetAppFolderForTest();
    CClientStore* store = CClientStore::GetInstance();
    if (store->OpenDb(u"installer") != 1) {
        std::fprintf(stderr, "ravn5-clientstore-gen: cannot open the scratch store\n");
        return 1;
    }
    bool ok = true;
    for (const ColorSet& s : sets)
        ok = ok && store->SavUserLayoutBlobInfo(DB_CONFIG_COLOR_SET, CString(s.name), s.number, 0, s.colors.data(),
                                                kColors * 4) != 0;
    ok = ok && store->SavUserConfigParamBlobInfo(DB_CONFIG_FONT_TABLE, fonts.data(),
                                                 static_cast<int>(fonts.size() * sizeof(LOGFONTW))) != 0;
    // A new user's board shows its tiles.
    const std::vector<uint8_t> page = DefaultPageBlob(kInstallationWorkArea, 0);
    ok =
        ok && store->SavUserConfigParamBlobInfo(DB_CONFIG_PAGE_LAYOUT, page.data(), static_cast<int>(page.size())) != 0;
    store->CloseDb();
    CClientStore::ReleaseInstance();
    if (!ok) {
        std::fprintf(stderr, "ravn5-clientstore-gen: writing a blob failed\n");
        return 1;
    }
    fs::copy_file(scratch / "UserData/installer/ClientStore.db", argv[2], fs::copy_options::overwrite_existing, ec);
    fs::remove_all(scratch);
    if (ec) {
        std::fprintf(stderr, "ravn5-clientstore-gen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
