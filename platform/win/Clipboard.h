// The clipboard's text as the program exchanges it: a data source holds the
// bytes of one text (UTF-8 here, where the platform had the ANSI code page),
// ended by one 0 byte, and puts them on the clipboard; a data object reads
// the clipboard's text back.
#pragma once

#include "win/CString.h"

#include <string>

constexpr UINT CF_TEXT = 1;

class COleDataSource
{
public:
    // Takes the bytes of a text of the given format (CF_TEXT only); the
    // bytes end with one 0 byte, which is not part of the text.
    void CacheGlobalData(UINT format, std::string bytes);
    const std::string& GetBytes() const { return m_bytes; }
    // Puts the text on the clipboard; FALSE when nothing is held.
    BOOL SetClipboard() const;

private:
    std::string m_bytes;
};

class COleDataObject
{
public:
    // Reads from the clipboard from now on.
    BOOL AttachClipboard();
    // Reads from a data source instead (the program's own transfers).
    void Attach(const COleDataSource* source) { m_pSource = source; }
    BOOL IsDataAvailable(UINT format) const;
    // The text as UTF-8 bytes (without the 0 byte); empty when none.
    std::string GetTextBytes() const;

private:
    bool m_bClipboard = false;
    const COleDataSource* m_pSource = nullptr;
};
