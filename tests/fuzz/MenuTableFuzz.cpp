// Fuzz target of the menu tables of the language library: the input is a
// table file's bytes. They go through the reader that the language switch's
// file reading hands a table's bytes to; every menu is then
// copied and walked through the queries the windows make of it. A menu never
// nests deeper than the reader allows, a copy answers every query as its
// original does, and a command found by position is found by its id.
#include "FuzzFiles.h"

#include "win/Menu.h"
#include "win/PlatformLog.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Quiet(int, const char16_t*) {}

// The depth of popups the reader opens at most (depths 0..15 of its lines).
constexpr int kDeepest = 16;

void Walk(const CMenu& menu, const CMenu& copy, const CMenu& top, int depth)
{
    if (depth > kDeepest) std::abort();
    const UINT n = menu.GetMenuItemCount();
    if (copy.GetMenuItemCount() != n) std::abort();
    for (UINT i = 0; i < n; ++i) {
        const int pos = static_cast<int>(i);
        const UINT id = menu.GetMenuItemID(pos);
        if (copy.GetMenuItemID(pos) != id) std::abort();
        CString text, copied;
        const int len = menu.GetMenuString(i, text, MF_BYPOSITION);
        if (len != text.GetLength() || copy.GetMenuString(i, copied, MF_BYPOSITION) != len || !(text == copied))
            std::abort();
        const CMenu* sub = menu.GetSubMenu(pos);
        const CMenu* subCopy = copy.GetSubMenu(pos);
        if ((sub == nullptr) != (subCopy == nullptr) || (sub && sub == subCopy)) std::abort();
        if (sub) {
            if (id != 0xFFFFFFFFu) std::abort();
            Walk(*sub, *subCopy, top, depth + 1);
        } else if (id != 0 && id != 0xFFFFFFFFu) {
            // The first item of that command in the whole menu has a text.
            CString byId;
            if (top.GetMenuString(id, byId, MF_BYCOMMAND) != byId.GetLength()) std::abort();
        }
    }
    CString none;
    if (menu.GetMenuString(n, none, MF_BYPOSITION) != 0 || menu.GetSubMenu(static_cast<int>(n)) ||
        menu.GetMenuItemID(-1) != 0xFFFFFFFFu)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetPlatformLogSink(Quiet, fuzzfiles::NoLogLines);
        return true;
    }();
    (void)quiet;
    // The reader of the bytes that the file reader hands its file's bytes to.
    MenuTable table;
    if (!ParseMenuTable(std::string_view(reinterpret_cast<const char*>(data), size), "menuGB.txt", table))
        std::abort(); // well under the size limit
    for (const auto& [number, menu] : table) {
        (void)number;
        const CMenu copy(menu);
        Walk(menu, copy, menu, 0);
        CMenu assigned;
        assigned = copy;
        Walk(copy, assigned, copy, 0);
    }
    return 0;
}
