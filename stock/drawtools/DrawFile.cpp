/*
 * Turns a pane's drawn objects into an XML text of DrawLine elements and back, and keeps that text
 * in one file per pane under the current user's folder. Saving formats the whole list and replaces
 * the file by way of a temporary. Loading checks the size, reads, parses, and then reports one of
 * four outcomes: missing, loaded, loaded partly or set aside. The single-value Parse helpers write
 * their out argument only when they return true, so a rejected value leaves the caller's default.
 * The attribute names and the order of the font fields must stay the same in the formatter and the
 * parser.
 */
#include "drawtools/DrawFile.h"

#include "core/Config.h"
#include "core/Log.h"
#include "core/UserName.h"
#include "markup/Markup.h"
#include "win/AppFolder.h"
#include "win/Files.h"
#include "win/PrivateFiles.h"
#include "win/Utf.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

void AppendEscaped(std::string& out, const std::string& s)
{
    // Works byte by byte on UTF-8. The cast to unsigned char below matters: where char is signed,
    // bytes from 0x80 up are negative and would otherwise be taken for control characters. A line
    // feed becomes "&#10;", while the bytes of a non-ASCII letter pass through unchanged.
    for (const char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // Control characters as references, so that a reader keeps them
            // (a literal line end in an attribute reads back as a blank).
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "&#" + std::to_string(int(c)) + ";";
            } else {
                out += c;
            }
            break;
        }
    }
}

std::string FaceName(const LOGFONTW& f)
{
    // The scan stops at LF_FACESIZE as well as at a terminator, so a name that fills the whole
    // array is not read past its end.
    size_t n = 0;
    while (n < LF_FACESIZE && f.lfFaceName[n]) ++n;
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(f.lfFaceName), n));
}

void Attr(std::string& out, const char* name, const std::string& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscaped(out, value);
    out += '"';
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, which can exceed the buffer. The
    // minimum keeps the string to the 511 characters really written; a negative result (a format
    // error) gives an empty string.
    return n < 0 ? std::string() : std::string(buf, size_t(std::min(n, int(sizeof buf) - 1)));
}

bool ParseLong(const std::string& s, long long lo, long long hi, long long& out)
{
    if (s.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    // The whole string must be the number: "12" passes, "12x" stops at the x and fails. Both
    // bounds are inclusive.
    if (errno != 0 || end == s.c_str() || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool ParseDouble(const std::string& s, double limit, double& out)
{
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod accepts "nan" and "inf". The isfinite test is needed for NaN in particular, because
    // the comparison with the limit is false for it and would let it through.
    if (end == s.c_str() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > limit) return false;
    out = v;
    return true;
}

// A price as the object keeps it (a float), finite and within range once narrowed.
bool ParsePrice(const std::string& s, float& out)
{
    double v = 0;
    if (!ParseDouble(s, kMaxAnchorPrice, v)) return false;
    // Narrowing to float can round a value just under the limit to one above it, hence the second
    // range check on the float itself.
    const float f = float(v);
    if (!std::isfinite(f) || std::fabs(double(f)) > kMaxAnchorPrice) return false;
    out = f;
    return true;
}

bool ParseTime(const std::string& s, uint32_t& out)
{
    long long v = 0;
    // Written as a signed 32-bit number; an unsigned one is accepted too.
    if (!ParseLong(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), v)) return false;
    // The conversion wraps modulo 2^32, which undoes the signed form the formatter writes:
    // 3000000000 is stored as -1294967296 and comes back as 3000000000.
    out = uint32_t(v);
    return true;
}

// Expects thirteen numbers, each followed by a comma, then the face name, as in
// "-12,0,0,0,400,0,0,0,1,0,0,0,0,Arial". The result is built in a local copy, so a failure at any
// field leaves f as it was.
bool ParseFont(const std::string& s, LOGFONTW& f)
{
    long long n[13] = {};
    size_t at = 0;
    for (int i = 0; i < 13; ++i) {
        const size_t comma = s.find(',', at);
        if (comma == std::string::npos) return false;
        // The first five fields are signed 32-bit numbers; the other eight go into BYTE members,
        // so a value above 255 is refused rather than cut down.
        const long long lo = i < 5 ? std::numeric_limits<int32_t>::min() : 0;
        const long long hi = i < 5 ? std::numeric_limits<int32_t>::max() : 255;
        if (!ParseLong(s.substr(at, comma - at), lo, hi, n[i])) return false;
        at = comma + 1;
    }
    LOGFONTW r{};
    r.lfHeight = LONG(n[0]);
    r.lfWidth = LONG(n[1]);
    r.lfEscapement = LONG(n[2]);
    r.lfOrientation = LONG(n[3]);
    r.lfWeight = LONG(n[4]);
    // This order must match the order of the last eight numbers written by FormatDrawingFile.
    BYTE* bytes[] = {&r.lfItalic,       &r.lfUnderline,     &r.lfStrikeOut, &r.lfCharSet,
                     &r.lfOutPrecision, &r.lfClipPrecision, &r.lfQuality,   &r.lfPitchAndFamily};
    for (int i = 0; i < 8; ++i) *bytes[i] = BYTE(n[5 + i]);
    // Everything after the thirteenth comma is the face, so a name that contains commas survives.
    // It is cut to LF_FACESIZE - 1 units, and the zeroed structure supplies the terminator.
    const std::u16string face = Utf8ToUtf16(std::string_view(s).substr(at));
    const size_t len = std::min<size_t>(face.size(), LF_FACESIZE - 1);
    for (size_t i = 0; i < len; ++i) r.lfFaceName[i] = WCHAR(face[i]);
    f = r;
    return true;
}

bool ParseColour(const std::string& s, COLORREF& out)
{
    if (s.size() != 6) return false;
    unsigned rgb[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::string part = s.substr(size_t(i) * 2, 2);
        // strtoul alone would accept a blank or a sign, such as "+1", so both characters are
        // checked as hex digits first. "FF8000" gives red 255, green 128, blue 0.
        if (!std::isxdigit(static_cast<unsigned char>(part[0])) || !std::isxdigit(static_cast<unsigned char>(part[1])))
            return false;
        rgb[i] = unsigned(std::strtoul(part.c_str(), nullptr, 16));
    }
    out = RGB(rgb[0], rgb[1], rgb[2]);
    return true;
}

// Only the XML declaration and blanks: the file of an emptied pane.
bool IsHeaderOnly(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    if (text.empty()) return true;
    if (text.substr(0, 5) != "<?xml") return false;
    const size_t close = text.find("?>");
    if (close == std::string_view::npos) return false;
    text.remove_prefix(close + 2);
    // Anything but blanks after the declaration means there is content, which is left to the XML
    // parser.
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

std::string PathUtf8(const CString& path) { return path.ToUtf8(); }

} // namespace

std::string FormatDrawingFile(const std::vector<tagDrawLine>& list)
{
    // The elements follow the header directly and no closing tag is added at the end; an empty
    // list gives the header alone, which IsHeaderOnly recognises on reading.
    std::string out = kDrawFileHeader;
    for (const tagDrawLine& d : list) {
        const LOGFONTW& f = d.font;
        out += "<DrawLine";
        Attr(out, "type", Printf("%d", d.nType));
        Attr(out, "text", d.strText.ToUtf8());
        Attr(out, "font",
             Printf("%d,%d,%d,%d,%d,%u,%u,%u,%u,%u,%u,%u,%u,", int(f.lfHeight), int(f.lfWidth), int(f.lfEscapement),
                    int(f.lfOrientation), int(f.lfWeight), unsigned(f.lfItalic), unsigned(f.lfUnderline),
                    unsigned(f.lfStrikeOut), unsigned(f.lfCharSet), unsigned(f.lfOutPrecision),
                    unsigned(f.lfClipPrecision), unsigned(f.lfQuality), unsigned(f.lfPitchAndFamily)) +
                 FaceName(f));
        // The stored colour is written, not the display colour, in the order red, green, blue that
        // ParseColour reads.
        Attr(out, "color",
             Printf("%02X%02X%02X", unsigned(GetRValue(d.crStored)), unsigned(GetGValue(d.crStored)),
                    unsigned(GetBValue(d.crStored))));
        Attr(out, "begin_time", Printf("%d", int32_t(d.begin.nTime)));
        // "%f" keeps six decimals, so offsets and prices read back rounded to that.
        Attr(out, "begin_offset", Printf("%f", d.begin.dOffset));
        Attr(out, "begin_price", Printf("%f", double(d.begin.fPrice)));
        Attr(out, "end_time", Printf("%d", int32_t(d.end.nTime)));
        Attr(out, "end_offset", Printf("%f", d.end.dOffset));
        Attr(out, "end_price", Printf("%f", double(d.end.fPrice)));
        out += "/>\r\n";
    }
    return out;
}

EDrawFileRead ParseDrawingFile(std::string_view text, std::vector<tagDrawLine>& list, int* nSkipped)
{
    if (nSkipped) *nSkipped = 0;
    if (text.size() > kMaxDrawFileBytes) return EDrawFileRead::Damaged;
    if (IsHeaderOnly(text)) return EDrawFileRead::Ok;
    CMarkup xml;
    if (!xml.SetDoc(CString(Utf8ToUtf16(text)))) return EDrawFileRead::Damaged;
    // Objects are collected here and appended to the caller's list only at the end, so a Damaged
    // answer leaves that list untouched. What the list already held is kept.
    std::vector<tagDrawLine> read;
    int skipped = 0;
    while (xml.FindElem(u"DrawLine")) {
        auto attr = [&](const char16_t* name) { return xml.GetAttrib(name).ToUtf8(); };
        tagDrawLine d;
        long long type = 0;
        double b = 0, e = 0;
        float bp = 0, ep = 0;
        // Type, times, offsets and prices are all required: one missing or out of range drops this
        // object and counts it, while the rest of the file is still read. The type is checked only
        // for fitting 32 bits, not for being a known tool.
        bool ok = ParseLong(attr(u"type"), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                            type) &&
                  ParseTime(attr(u"begin_time"), d.begin.nTime) && ParseTime(attr(u"end_time"), d.end.nTime) &&
                  ParseDouble(attr(u"begin_offset"), kMaxAnchorOffset, b) && ParseDouble(attr(u"end_offset"), kMaxAnchorOffset, e) &&
                  ParsePrice(attr(u"begin_price"), bp) && ParsePrice(attr(u"end_price"), ep);
        if (!ok) {
            ++skipped;
            continue;
        }
        d.nType = int(type);
        d.begin.dOffset = b;
        d.end.dOffset = e;
        d.begin.fPrice = bp;
        d.end.fPrice = ep;
        d.strText = xml.GetAttrib(u"text");
        // A missing or malformed font or colour leaves the defaults.
        ParseFont(attr(u"font"), d.font);
        COLORREF c = kDefaultDrawColour;
        if (ParseColour(attr(u"color"), c)) d.crDisplay = d.crStored = c;
        read.push_back(std::move(d));
    }
    list.insert(list.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    if (nSkipped) *nSkipped = skipped;
    return EDrawFileRead::Ok;
}

bool SaveDrawingFile(const CString& path, const std::vector<tagDrawLine>& list)
{
    namespace fs = std::filesystem;
    if (path.IsEmpty()) return false;
    const fs::path target = fs::path(PathUtf8(path));
    const std::string folder = target.parent_path().string();
    if (!folder.empty() && !fs::is_directory(folder) && !CreatePrivateFolder(folder)) return false;
    const std::string text = FormatDrawingFile(list);
    // The temporary lies in the target's own folder, so the rename stays within one file system.
    // Until then the previous file is intact, and a failed write costs only the temporary.
    const fs::path temp = target.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), std::streamsize(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    // Done before the rename, so that the file is already treated when it appears under its final
    // name.
    MakeFilePrivate(temp.string());
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

EDrawFileLoad LoadDrawingFile(const CString& path, std::vector<tagDrawLine>& list)
{
    namespace fs = std::filesystem;
    if (path.IsEmpty()) return EDrawFileLoad::Missing;
    const fs::path file(PathUtf8(path));
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return EDrawFileLoad::Missing;
    std::string text;
    bool readable = false;
    // The size is checked before reading, so an oversized file is never taken into memory; it
    // stays unreadable here and goes on to be set aside.
    const uintmax_t size = fs::file_size(file, ec);
    if (!ec && size <= kMaxDrawFileBytes) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream buf;
        buf << in.rdbuf();
        // The test is on the input stream, which fails when the file cannot be opened. Inserting
        // from an empty file sets the fail bit on buf only, so an empty file counts as readable
        // and loads as a pane without drawings.
        readable = bool(in);
        text = buf.str();
    }
    int skipped = 0;
    if (readable && ParseDrawingFile(text, list, &skipped) == EDrawFileRead::Ok) {
        if (skipped == 0) return EDrawFileLoad::Loaded;
        // The pane shows what could be read, and its next save would write the
        // file without the rest: a copy keeps the whole file as it was.
        const fs::path aside = FreeDamagedPath(PathUtf8(path));
        fs::copy_file(file, aside, ec);
        if (ec) {
            WriteLog(1, u"drawing file %s: %d damaged objects left out; the file cannot be copied aside",
                     path.GetString(), skipped);
        } else {
            MakeFilePrivate(aside.string());
            WriteLog(1, u"drawing file %s: %d damaged objects left out; the whole file is kept as %s",
                     path.GetString(), skipped, CString(Utf8ToUtf16(aside.string())).GetString());
        }
        return EDrawFileLoad::LoadedPartly;
    }
    std::string aside;
    // Reached when the file could not be opened, is too large or is not valid XML. The list has
    // not been changed by then.
    if (!SetFileAside(file.string(), &aside))
        WriteLog(1, u"drawing file %s cannot be read nor set aside; its pane starts without drawings",
                 path.GetString());
    else
        WriteLog(1, u"drawing file %s cannot be read: kept as %s; its pane starts without drawings", path.GetString(),
                 CString(Utf8ToUtf16(aside)).GetString());
    return EDrawFileLoad::SetAside;
}

CString PaneDrawingFilePath(const char16_t* folderName, DWORD codeId, int nPane)
{
    const CString user = CConfig::GetInstance()->GetUserName();
    // The name becomes a folder in the path, so it is checked before use. The empty path returned
    // for a refused name makes SaveDrawingFile return false and LoadDrawingFile answer Missing.
    if (!IsSafeUserName(user)) return CString();
    const CString folder = GetAppFolder() + u"UserData/" + user + u"/" + folderName;
    CString path;
    // Pane 0 has no suffix: code 1234 gives "1234.xml" for pane 0 and "1234_2.xml" for pane 2.
    if (nPane == 0)
        path.Format(u"%s/%d.xml", folder.GetString(), int(codeId));
    else
        path.Format(u"%s/%d_%d.xml", folder.GetString(), int(codeId), nPane);
    return path;
}
