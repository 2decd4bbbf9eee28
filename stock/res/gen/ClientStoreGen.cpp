// Builds the installation's default client store from its readable source:
//   ravn5-clientstore-gen <source.txt> <output.db>
// The blobs are written through the client store itself (as a user database
// in a scratch program folder) so that the file has exactly the store's
// layout; the finished database then becomes the output. Any malformed line
// fails the build with its line number.
#include "platform/ClientStore.h"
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

// The default page: its nodes in pre-order, as the main view stores pages.
struct PageBuilder
{
    std::vector<uint8_t> bytes;
    int32_t nextId = 0;
    // Bars waiting for their children: where their record starts and how
    // many children they still need.
    std::vector<std::pair<size_t, int>> open;

    void PutInt(int32_t v)
    {
        uint8_t x[4];
        std::memcpy(x, &v, 4);
        bytes.insert(bytes.end(), x, x + 4);
    }
    // A finished child: its id goes into its parent's first or second slot.
    void ChildDone(int32_t id)
    {
        if (open.empty()) return;
        auto& [at, left] = open.back();
        std::memcpy(&bytes[at + (left == 2 ? 33 : 37)], &id, 4);
        if (--left == 0) {
            int32_t barId = 0;
            std::memcpy(&barId, &bytes[at + 1], 4);
            open.pop_back();
            ChildDone(barId);
        }
    }
    bool Complete() const { return !bytes.empty() && open.empty(); }
};

// Sizes of the view records by kind (the base part of 24 bytes included).
int PageRecordSize(int kind)
{
    switch (kind) {
    case 0:
    case 13: return 24;
    case 1: return 104;
    case 2: return 124;
    case 12: return 136;
    default: return 0;
    }
}

bool Read(const std::string& path, std::vector<ColorSet>& sets, std::vector<LOGFONTW>& fonts,
          std::vector<bool>& fontSet, PageBuilder& page)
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
        } else if (kind == "pagebar") {
            int32_t l = 0, t = 0, r = 0, b = 0, orientation = 0;
            double ratio = 0;
            if (!(ls >> l >> t >> r >> b >> orientation >> ratio) || orientation < 0 || orientation > 3 ||
                !(ratio > 0 && ratio < 1))
                return Fail(lineNo, "pagebar needs a rectangle, an orientation 0..3 and a ratio in (0, 1)");
            if (page.Complete()) return Fail(lineNo, "the page is already complete");
            const size_t at = page.bytes.size();
            page.bytes.push_back(0);
            page.PutInt(page.nextId++);
            for (int32_t v : {l, t, r, b, orientation}) page.PutInt(v);
            uint8_t x[8];
            std::memcpy(x, &ratio, 8);
            page.bytes.insert(page.bytes.end(), x, x + 8);
            page.PutInt(0);
            page.PutInt(0);
            page.open.emplace_back(at, 2);
        } else if (kind == "pageview") {
            int view = -1, linkage = 0;
            if (!(ls >> view >> linkage) || PageRecordSize(view) == 0)
                return Fail(lineNo, "pageview needs a kind (0, 1, 2, 12, 13) and a linkage flag");
            if (page.Complete()) return Fail(lineNo, "the page is already complete");
            const int32_t id = page.nextId++;
            const int size = PageRecordSize(view);
            page.bytes.push_back(1);
            for (int32_t v : {int32_t(view), id, int32_t(24), int32_t(size), int32_t(0), int32_t(linkage)})
                page.PutInt(v);
            // The kind's own fields start empty; a chart's widget blocks
            // start right after its fixed part.
            const size_t tail = page.bytes.size();
            page.bytes.resize(tail + static_cast<size_t>(size - 24), 0);
            if (view == 2) {
                const int32_t offset = 124;
                std::memcpy(&page.bytes[tail], &offset, 4);
                // The switch bar and the title bar keep the chart's own
                // setting (-1), so a new user's chart opens with both.
                const int32_t keep = -1;
                std::memcpy(&page.bytes[tail + 92], &keep, 4);
                std::memcpy(&page.bytes[tail + 96], &keep, 4);
            }
            page.ChildDone(id);
        } else {
            return Fail(lineNo, "unknown line kind");
        }
    }
    for (bool b : fontSet)
        if (!b) return Fail(lineNo, "every font index 0..9 needs a line");
    if (!page.bytes.empty() && !page.Complete()) return Fail(lineNo, "a page bar lacks a child");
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
    PageBuilder page;
    if (!Read(argv[1], sets, fonts, fontSet, page)) return 1;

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
    if (!page.bytes.empty())
        ok = ok && store->SavUserConfigParamBlobInfo(DB_CONFIG_PAGE_LAYOUT, page.bytes.data(),
                                                     static_cast<int>(page.bytes.size())) != 0;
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
