// Helpers shared by the configuration's source files.
#pragma once

#include "win/CString.h"

#include <string>

class IConfigMarketData;
class IConfigLoginSource;
class IConfigColorSource;
class IConfigColumnSets;

namespace configdetail {

// "<program folder><relative>" ("/" separators).
CString AppPath(const char16_t* relative);
// A text of the language library by number.
CString LangText(unsigned id);
// A text of the text library by number.
CString TextResText(unsigned id);
// The buffer of an ini value as the readers use it, in characters.
constexpr unsigned kIniValueBuffer = 260;
// An ini value as text (through a buffer of kIniValueBuffer characters).
CString IniText(const char16_t* section, const char16_t* key, const char16_t* def, const CString& file);
int IniInt(const char16_t* section, const char16_t* key, int def, const CString& file);
bool IniWrite(const char16_t* section, const char16_t* key, const CString& value, const CString& file);

IConfigMarketData* MarketData();
IConfigLoginSource* LoginSource();
IConfigColorSource* ColorSource();
IConfigColumnSets* ColumnSets();

// Client-store access of the logged-in user's database and the default side.
// Reads give false when the blob is absent or the read fails.
bool ReadUserBlob(int type, std::string& out);
bool ReadDefaultBlob(int type, std::string& out);
bool ReadUserLayoutBlob(int type, const CString& name, std::string& out);
bool ReadDefaultLayoutBlob(int type, const CString& name, std::string& out);
int SaveUserBlob(int type, const void* data, int size);

} // namespace configdetail
