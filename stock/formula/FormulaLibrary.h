// The user's formula library file ("formular.dat" in the user's folder under
// "UserData"), the starting library "DATA/Formular", and the category lists.
#pragma once

#include "win/CString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFormularContent;

// The formula list that the library fills and saves (the K-line store's).
class IFormulaStore
{
public:
    virtual ~IFormulaStore() = default;
    // The records in store order.
    virtual std::vector<CFormularContent*> GetFormulas() const = 0;
    // Removes a record of the same name and appends this one, which the store owns.
    virtual void ReplaceFormula(std::unique_ptr<CFormularContent> record) = 0;
    // The same for the list of copies as they were loaded.
    virtual void ReplaceLoadedFormula(std::unique_ptr<CFormularContent> record) = 0;
};

// A plain formula list with the store's replace-by-name rule.
class CFormulaList : public IFormulaStore
{
public:
    CFormulaList();
    // Out of line: the records' type is complete only there.
    ~CFormulaList() override;
    std::vector<CFormularContent*> GetFormulas() const override;
    void ReplaceFormula(std::unique_ptr<CFormularContent> record) override;
    void ReplaceLoadedFormula(std::unique_ptr<CFormularContent> record) override;
    std::vector<CFormularContent*> GetLoadedFormulas() const;
    CFormularContent* FindFormula(const CString& name) const;
    void Clear();

private:
    std::vector<std::unique_ptr<CFormularContent>> m_formulas;
    std::vector<std::unique_ptr<CFormularContent>> m_loaded;
};

// The logged-in user's folder name under "UserData" (set by the session at login).
void SetFormulaUserFolderName(const CString& name);
CString GetFormulaUserFolderName();
// The current language index (0 simplified Chinese, 1 traditional Chinese, 2 English).
void SetFormulaLanguage(int language);
int GetFormulaLanguage();

CString GetProgramFolder();
CString GetFormulaLibraryPath(); // <program folder>UserData/<user>/formular.dat
CString GetStartingLibraryPath(); // <program folder>DATA/Formular

// Loads (load 1) or saves (load 0) the library. Returns 1 when it worked.
// A user library past kMaxFormulaLibraryBytes is set aside as damaged and
// the starting library is loaded in its place.
// A save writes a new file, flushes it and renames it over the old library;
// after a failed load nothing is saved, so a broken read never replaces the
// user's library.
int SerializeFormularLibrary(int load, IFormulaStore& store);
// 1 when the user library is missing, unreadable or older than version 2.
int IsLibraryOld();
bool IsNotEmptyText(const CString& text);
// Sets each record's texts to the current language's copies and rebuilds category list 0.
void ApplyLanguageToFormulas(IFormulaStore& store);
// The library version written by the next save (0 until a user library was found).
int GetFormulaLibraryVersion();
// Forgets the process-wide library state (tests).
void ResetFormulaLibraryStateForTest();

// Replaces the file at path with the bytes: they are written to tempPath,
// flushed to the disk and renamed over path, so that a reader or a crash
// sees the old file or the new one, never part of it. The file is the
// user's alone (0600). On failure the temporary file is removed.
enum
{
    kReplaceWritten = 0,
    kReplaceNotCreated = 1,
    kReplaceNotWritten = 2,
    kReplaceNotRenamed = 3
};
int ReplaceFileWithBytes(const std::string& path, const std::vector<uint8_t>& bytes, const std::string& tempPath);
// Reads a whole file; false when it cannot be read or holds more than
// maxBytes (then *tooLarge is set, and no more than the bound was read).
bool ReadFormulaFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes, bool* tooLarge = nullptr);
// A library file longer than this is damaged: a library of thousands of
// formulas takes a few MiB. The user's is set aside, not read.
constexpr size_t kMaxFormulaLibraryBytes = size_t(32) << 20;

// Serialises a whole library (version, -1, count, records) and reads one back.
std::vector<uint8_t> WriteFormulaLibraryBytes(const std::vector<CFormularContent*>& records, int version);
// Reads the records of a library file's bytes; false when the data break off
// or hold something else (the records read so far are kept).
bool ReadFormulaLibraryBytes(const std::vector<uint8_t>& bytes, std::vector<std::unique_ptr<CFormularContent>>& out);

// Process-wide category lists: ascending ordinal order, no duplicates.
class CategoryList
{
public:
    static constexpr int kListCount = 8;
    static void Add(const CString& text, int list);
    static void Remove(const CString& text, int list);
    static void Clear(int list);
    static std::vector<CString> Get(int list);
};
