// The private-profile (ini file) functions with the Windows rules the program
// relies on: case-insensitive sections and keys, trimmed values with one pair
// of surrounding double quotes removed, defaults for missing keys, zero-
// separated lists of section and key names, and writes that keep the rest of
// the file (comments, order, line ends, encoding) as it was.
//
// Files are UTF-8 (with or without BOM) unless they start with the UTF-16 LE
// BOM FF FE, in which case they are read and written back as UTF-16 LE. A file
// that the functions create is UTF-8 with CR LF line ends; CreateUnicodeProfile
// makes an empty UTF-16 one for the callers that want that form.
//
// Paths are UTF-16 as the program builds them; a backslash stands for "/", and
// names are matched without regard to case as the Windows file system does.
// Every call is safe from any thread: one process-wide lock serialises file
// access, and a write replaces the file through a temporary file and a rename.
#pragma once

#include "win/CString.h"

#include <sys/types.h>

#include <cstdint>

#include <memory>
#include <string>
#include <string_view>

// Value of [section] key, else the default (null = "", trailing blanks cut).
// Copies at most size-1 characters and returns the number copied. A null
// section lists the section names, a null key the keys of the section: each
// name zero-terminated, the list ended by one more zero; when the list does not
// fit, the last name is cut, two zeros end it and size-2 is returned.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR file);

// Leading sign and decimal digits of the value ("12abc" gives 12, "abc" 0, no
// hexadecimal); the default when the key is missing or its value empty.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file);

// Sets [section] key=value, creating the file (not its folder) when needed. A
// null key deletes the section, a null value deletes the key. FALSE when the
// file cannot be written or could not be read as an ini file; a file past
// 4 MiB is set aside as damaged (SetFileAside) and the write starts a new one.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);

// Section names in the list form described above.
DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR file);

// The "key=value" lines of a section in the list form described above.
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR file);

// Replaces the lines of a section by the zero-separated, double-zero-ended
// lines given ("key=value"); null lines delete the section.
BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR file);

// Narrow forms: every text, the buffer included, is UTF-8; a cut never splits
// a character.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR file);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

inline DWORD GetPrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                                     LPCWSTR file)
{
    return GetPrivateProfileStringW(section, key, defaultValue, buffer, size, file);
}
inline UINT GetPrivateProfileInt(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file)
{
    return GetPrivateProfileIntW(section, key, defaultValue, file);
}
inline BOOL WritePrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file)
{
    return WritePrivateProfileStringW(section, key, value, file);
}
inline DWORD GetPrivateProfileSectionNames(LPWSTR buffer, DWORD size, LPCWSTR file)
{
    return GetPrivateProfileSectionNamesW(buffer, size, file);
}
inline DWORD GetPrivateProfileSection(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR file)
{
    return GetPrivateProfileSectionW(section, buffer, size, file);
}
inline BOOL WritePrivateProfileSection(LPCWSTR section, LPCWSTR lines, LPCWSTR file)
{
    return WritePrivateProfileSectionW(section, lines, file);
}

// The value of [section] key as GetPrivateProfileStringW gives it, without a
// caller's buffer. bufferSize, when not 0, applies that buffer's cut (at most
// bufferSize-1 characters), as a caller with a fixed buffer of that size sees.
// Section and key must be given.
CString GetPrivateProfileCString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPCWSTR file,
                                 DWORD bufferSize = 0);

// Makes the file an empty UTF-16 LE profile (the BOM FF FE alone) when it does
// not exist or is empty, so that later writes keep UTF-16; an existing file
// with content is left as it is. FALSE when the file cannot be created.
BOOL CreateUnicodeProfile(LPCWSTR file);

// An ini file's bytes already in memory, read by the rules above: its queries
// answer as the functions above answer for a file holding these bytes (the
// same decoding and the same queries; the file functions read the file and
// hand its bytes to them).
class CProfileText
{
public:
    explicit CProfileText(std::string_view bytes);
    // A profile file's text as the functions above read it (one visit to the
    // file, under their lock), for a reader that asks many keys of one file:
    // each call above reads the whole file again.
    static std::unique_ptr<CProfileText> OfFile(LPCWSTR file);
    ~CProfileText();
    CProfileText(const CProfileText&) = delete;
    CProfileText& operator=(const CProfileText&) = delete;

    // False when the bytes are not an ini text (over 4 MiB, not UTF-8 or
    // UTF-16 LE); every query then answers as for an empty file.
    bool IsReadable() const;
    DWORD GetString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size) const;
    UINT GetInt(LPCWSTR section, LPCWSTR key, INT defaultValue) const;
    DWORD GetSectionNames(LPWSTR buffer, DWORD size) const;
    DWORD GetSection(LPCWSTR section, LPWSTR buffer, DWORD size) const;
    CString GetCString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, DWORD bufferSize = 0) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};

// Readers that keep values of a profile file between calls (settings asked
// for on every quote must not cost a file read each time) keep them while
// this number stays the same. It changes with every write through the
// functions above, with InvalidateProfileCache and with a new program folder;
// it never goes back.
uint64_t GetProfileGeneration();
// For a change made to a profile file by other means (copied in, written
// whole, edited by hand while the program runs).
void InvalidateProfileCache();
// How many times the functions above went to the file system (to read or
// write a file), for tests that show a path leaves the disk alone.
uint64_t GetProfileFileVisits();

// The atomic writer's temporary files are "<file>.tmp<pid>-<n>" beside the
// file. True for such a name, with the pid of the process that wrote it.
inline constexpr const char* kProfileTempMark = ".tmp";
bool ParseProfileTempName(const std::string& name, pid_t& pid);
// Removes the temporary files that writers which are no longer running left
// behind (a crash between writing and renaming), in the folder and every
// folder below it. Returns how many it removed.
int RemoveStaleProfileTemps(const std::string& root);
