/*
 * Finds cached bar files that hold a bar past the age limit and deletes them.
 * ClearOutdatedKLineCache points a KDataDecode at the cache folder and runs ClearOutdatedFiles,
 * which lists each environment's folder, decodes every listed file and removes those for which
 * DecodeFile returns true. The folder must be set before the run, because every path is built from
 * it. The section list is shared state: it is refilled by each decode, so it describes one file at
 * a time, not the whole run.
 */
#include "marketdata/KLineCacheClean.h"

#include "kdata/KDataCache.h"
#include "win/Clock.h"

#include "win/AppFolder.h"
#include "win/Files.h"
#include "core/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// The bytes are copied out because a field can sit at any offset in the file buffer, where a
// direct 32-bit read could be misaligned. The value is taken in the machine's own byte order.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t ReadU16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

void KDataDecode::SetFolder(const CString& folder) { m_folder = folder.ToUtf8(); }

std::string KDataDecode::EnvFolder(bool real) const { return m_folder + (real ? "/Real/" : "/Demo/"); }

void KDataDecode::ListCacheFiles(bool real, std::vector<std::string>& out) const
{
    const std::string dir = EnvFolder(real);
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // A damaged file set aside earlier is no cache file any more.
        if (name.rfind("K_", 0) != 0 || IsSetAsideName(name)) continue;
        struct stat st
        {};
        // An entry that cannot be examined is skipped in the same way as a directory, so the list
        // holds names that could be opened as files a moment ago.
        if (stat((dir + name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        out.push_back(name);
    }
    closedir(d);
}

// True means one thing: at least one record that was read is too old. An unreadable, oversized or
// too short file gives false, and the caller then leaves it alone.
bool KDataDecode::DecodeFile(bool real, const std::string& fileName)
{
    const std::string path = EnvFolder(real) + fileName;
    std::string bytes;
    bool tooLarge = false;
    if (!ReadFileBytes(path, bytes, kMaxCacheFileBytes, &tooLarge)) {
        if (!tooLarge) {
            WriteLog(1, u"KDataDecode: read file error. code=%d, file=%s", errno, fileName);
            return false;
        }
        // Longer than the library ever writes one: damaged. It is kept aside
        // for a look, and the library builds the product's cache anew.
        std::string aside;
        if (SetFileAside(path, &aside))
            WriteLog(1, u"KDataDecode: file larger than %d bytes, set aside as damaged: %s", int(kMaxCacheFileBytes),
                     aside);
        else
            WriteLog(1, u"KDataDecode: file larger than %d bytes cannot be set aside: %s", int(kMaxCacheFileBytes),
                     fileName);
        m_sections.clear();
        return false;
    }
    const auto* const data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t size = bytes.size();
    m_sections.clear();
    if (size < kHeaderSize) return false;
    std::memcpy(m_header, data, kHeaderSize);
    m_sectionCount = ReadU16(data + 40);

    // The clock is read once per file, so all its records are measured against the same moment.
    const int64_t now = m_now != 0 ? m_now : ClockNow();
    bool old = false;
    size_t pos = kHeaderSize;
    for (int s = 0; s < m_sectionCount; ++s) {
        if (pos + kSectionHeaderSize > size) break; // the file ends before its declared sections
        Section sec;
        const uint8_t* h = data + pos;
        sec.value1 = ReadU32(h);
        sec.value2 = ReadU32(h + 4);
        sec.value3 = h[12];
        sec.value4 = ReadU16(h + 14);
        sec.count = ReadU32(h + 16);
        pos += kSectionHeaderSize;
        WriteLog(1, u"KDataDecode: section index=%d, num=%d, file=%s", s, int(sec.count), fileName);
        // Two limits hold here: the count the section declares and the bytes really present. With
        // 100 bytes left and a count of 5, two records of 36 bytes are read and the loop stops.
        for (uint32_t r = 0; r < sec.count && pos + kRecordSize <= size; ++r, pos += kRecordSize) {
            const uint32_t t = ReadU32(data + pos);
            sec.times.push_back(t);
            // The age is taken in signed 64 bits, so a stamp in the future gives a negative age
            // and is not old. An age of 15552000 seconds, exactly 180 days, already passes the
            // limit. Decoding goes on after the first hit to fill the sections, but the hit is
            // logged once.
            if (!old && now - int64_t(t) > int64_t(kMaxAgeSeconds)) {
                old = true;
                WriteLog(1, u"KDataDecode: find old data, real=%d, ntime=%d, filename=%s", real ? 1 : 0, int(t),
                         fileName);
            }
        }
        m_sections.push_back(std::move(sec));
    }
    return old;
}

void KDataDecode::ClearOutdatedFiles()
{
    for (bool real : {true, false}) {
        std::vector<std::string> files;
        ListCacheFiles(real, files);
        for (const std::string& name : files) {
            if (!DecodeFile(real, name)) continue;
            const std::string path = EnvFolder(real) + name;
            std::fprintf(stderr, "%s%s\r\n",
                         real ? "delete kdata real file: " : "delete kdata demo file: ", path.c_str());
            // A failed removal is logged and the run goes on with the next file.
            const bool ok = std::remove(path.c_str()) == 0;
            WriteLog(1,
                     real ? u"KDataDecode: clear real file %s. filename=%s"
                          : u"KDataDecode: clear demo file %s. filename=%s",
                     ok ? "OK" : "Fail", name);
        }
    }
}

void KDataDecode::Reset()
{
    m_sections.clear();
    m_folder.clear();
}

void ClearOutdatedKLineCache()
{
    // Trailing slashes are cut so that the joined path has a single separator before the cache
    // folder.
    CString folder = GetAppFolder();
    while (!folder.IsEmpty() && folder[folder.GetLength() - 1] == u'/') folder = folder.Left(folder.GetLength() - 1);
    KDataDecode decode;
    decode.SetFolder(folder + u"/KData");
    decode.ClearOutdatedFiles();
    decode.Reset();
}
