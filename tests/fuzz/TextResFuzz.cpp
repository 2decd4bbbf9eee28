// Fuzz target of the text library's language tables: the input is a table
// file; it is loaded as the program loads it and texts are looked up, among
// them the number of the input's first line: when that line is well formed
// with printable text, its number has a text.
#include "FuzzFiles.h"

#include "platform/TextRes.h"
#include "win/PlatformLog.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void Quiet(int, const char16_t*) {}

const std::string& Home()
{
    static const std::string home = [] {
        const std::string dir = fuzzfiles::MakeRunFolder("textres-fuzz");
        std::filesystem::create_directories(dir + "lang");
        std::filesystem::create_directories(dir + "config");
        ::setenv("RAVN5_HOME", dir.c_str(), 1);
        // Every skipped line and missing text is logged: neither formatted nor printed.
        SetPlatformLogSink(Quiet, fuzzfiles::NoLogLines);
        return dir;
    }();
    return home;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& home = Home();
    fuzzfiles::WriteWhole(home + "lang/langGB.txt", data, size);
    CTextRes* t = CTextRes::GetInstance();
    t->SetLangType(0);
    for (unsigned id : {0u, 1u, 26033u, 4294967295u}) (void)t->LoadStringW(id);
    // The first line's number, when it is a plain "<digits><TAB><text>" line.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t tab = text.find('\t');
    if (tab > 0 && tab <= 9 && text.find_first_not_of("0123456789") == tab && text[0] != '0') {
        const size_t end = text.find('\n');
        const std::string rest = text.substr(tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1);
        const unsigned id = static_cast<unsigned>(std::stoul(text.substr(0, tab)));
        bool printable = !rest.empty() && rest.size() < 4000;
        for (char c : rest) printable = printable && c >= 0x20 && c < 0x7F;
        if (id != 0 && printable && t->LoadStringW(id).IsEmpty()) std::abort();
    }
    // Gone before the next input, which the next instance reads afresh: an
    // input that left its table behind would look like a leak to the fuzzer
    // and be run twice.
    CTextRes::DestroyInstance();
    return 0;
}
