// Start-up housekeeping of the history library's bar cache: every cache file
// ("K_*" under "KData/Real" and "KData/Demo") that holds a bar 180 days old
// or older is deleted, so that the library rebuilds it. A file longer than
// the library ever writes one is not read: it is set aside as damaged.
#pragma once

#include "win/CString.h"

#include <cstdint>
#include <string>
#include <vector>

class KDataDecode
{
public:
    static constexpr uint32_t kMaxAgeSeconds = 15551999; // older than this is old (180 days)
    static constexpr size_t kHeaderSize = 52;
    static constexpr size_t kSectionHeaderSize = 20;
    static constexpr size_t kRecordSize = 36;

    struct Section
    {
        uint32_t value1 = 0;
        uint32_t value2 = 0;
        uint8_t value3 = 0;
        uint16_t value4 = 0;
        uint32_t count = 0;
        std::vector<uint32_t> times;
    };

    void SetFolder(const CString& folder);
    void ListCacheFiles(bool real, std::vector<std::string>& out) const;
    bool DecodeFile(bool real, const std::string& fileName);
    void ClearOutdatedFiles();
    void Reset();

    // The clock the age is measured against (tests fix it); 0 = the computer's.
    void SetNow(int64_t now) { m_now = now; }
    const std::vector<Section>& GetSections() const { return m_sections; }

private:
    std::string EnvFolder(bool real) const;
    std::string m_folder;
    uint8_t m_header[kHeaderSize] = {};
    uint16_t m_sectionCount = 0;
    std::vector<Section> m_sections;
    int64_t m_now = 0;
};

// The start-up run over "<program folder>/KData" (before the main frame exists).
void ClearOutdatedKLineCache();
