// Helpers shared by the tests.
#pragma once

#include <functional>
#include <string>

namespace testsupport {

// A fresh temporary folder, removed with the object.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A temporary copy of the program folder (runtime/ of the source tree):
// RAVN5_HOME points at it while the object lives.
class TempAppFolder
{
public:
    TempAppFolder();
    ~TempAppFolder();
    const std::string& path() const { return m_dir.path(); }
    std::string file(const std::string& rel) const { return m_dir.file(rel); }

private:
    TempDir m_dir;
};

// Runs the GUI thread's queue until the condition holds or the time runs out.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 5000);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

} // namespace testsupport

#include "CString.h"
#include <ostream>
// Readable CString values in test failures.
inline void PrintTo(const CString& s, std::ostream* os) { *os << '"' << s.ToUtf8() << '"'; }
