// Builds the starting formula library from the readable formula sources:
//   ravn5-formula-gen <folder of *.txt> <output file>
// Every formula is compiled and run over generated bars; a formula that fails
// or leaves an output line empty stops the build.
#include "formula/FormulaCompute.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaRecord.h"
#include "core/KLineBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A string of nothing but blanks gives an empty string; the early return keeps npos out of the
// substr arithmetic.
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Empty pieces are kept, so n separators give n + 1 parts: "a||b" split at | yields a, an empty
// part and b. ApplyKey relies on this when it checks the number of parts.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char ch : s) {
        if (ch == sep) {
            parts.push_back(Trim(cur));
            cur.clear();
        } else {
            cur.push_back(ch);
        }
    }
    parts.push_back(Trim(cur));
    return parts;
}

// One formula while it is being read. line starts at the heading and moves on to the latest key
// line, which is the place that Fail reports.
struct Source
{
    std::string file;
    int line = 0;
    std::unique_ptr<CFormularContent> record;
    std::string text;
};

// Returns false in every case, so a caller can report and give up in one statement.
bool Fail(const Source& s, const std::string& why)
{
    std::cerr << s.file << ":" << s.line << ": " << why << "\n";
    return false;
}

// Stores one key of a formula in its record. A false result means the problem has already been
// printed; main carries on with the next line.
bool ApplyKey(Source& s, const std::string& key, const std::string& value)
{
    CFormularContent& r = *s.record;
    if (key == "kind") {
        if (value != "main" && value != "sub") return Fail(s, "kind must be main or sub");
        r.m_block.mainChart = value == "main" ? 1 : 0;
    } else if (key == "common") {
        r.m_block.commonFlag = std::stoi(value);
    } else if (key == "category" || key == "description") {
        const auto parts = Split(value, '|');
        if (parts.size() != 3) return Fail(s, key + " needs three languages separated by |");
        for (int i = 0; i < 3; ++i) {
            const CString t(parts[static_cast<size_t>(i)]);
            if (key == "category") {
                r.m_categoryByLang[i] = t;
            } else {
                r.m_descriptionByLang[i] = t;
                // The sources have a single description, which serves as the explanation too.
                r.m_explanationByLang[i] = t;
            }
        }
        if (key == "category")
            r.m_category = r.m_categoryByLang[0];
        else
            r.m_description = r.m_explanation = r.m_descriptionByLang[0];
    } else if (key == "param") {
        const auto parts = Split(value, ',');
        if (parts.size() != 4) return Fail(s, "param needs name, default, min, max");
        // paramCount doubles as the index of the next free slot. It is raised last, so a parameter
        // that is rejected is not counted.
        const int i = r.m_block.paramCount;
        if (i >= 8) return Fail(s, "more than eight parameters");
        CString name(parts[0]);
        name.MakeLower();
        r.m_paramNames[i] = name;
        r.m_block.paramDefault[i] = std::stof(parts[1]);
        r.m_block.paramMin[i] = std::stof(parts[2]);
        r.m_block.paramMax[i] = std::stof(parts[3]);
        // The negated chain refuses NaN as well: 12 in 1..100 passes, 0 does not.
        if (!(r.m_block.paramMin[i] <= r.m_block.paramDefault[i] && r.m_block.paramDefault[i] <= r.m_block.paramMax[i]))
            return Fail(s, "default outside min..max");
        r.m_block.paramCount = static_cast<uint8_t>(i + 1);
    } else if (key == "lines") {
        const auto parts = Split(value, ',');
        if (parts.size() > 7) return Fail(s, "at most seven lines");
        // Entries beyond the given ones keep the unset value that main filled in at the heading.
        for (size_t i = 0; i < parts.size(); ++i) r.m_block.hLines[i] = std::stof(parts[i]);
    } else {
        return Fail(s, "unknown key " + key);
    }
    return true;
}

// Makes a random walk from a fixed seed, so each run of the tool checks the formulas against the
// same bars. Each bar opens at the close of the one before.
std::vector<tagKLineBar> TestBars(int n)
{
    std::vector<tagKLineBar> bars(static_cast<size_t>(n));
    double p = 3000;
    uint32_t seed = 12345;
    auto rnd = [&]() {
        // The unsigned multiplication wraps round, which is well defined; 16 of the bits are then
        // scaled to 0..1.
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xFFFF) / 65535.0;
    };
    for (int i = 0; i < n; ++i) {
        tagKLineBar& b = bars[static_cast<size_t>(i)];
        const double open = p;
        // One step moves the price by at most 30 either way, and the close does not fall below 10.
        p = std::max(10.0, p + (rnd() - 0.5) * 60);
        b.time = 1700000000u + static_cast<uint32_t>(i) * 86400u;
        b.open = static_cast<float>(open);
        b.close = static_cast<float>(p);
        // Adding to the larger and subtracting from the smaller of open and close keeps both
        // inside low..high.
        b.high = static_cast<float>(std::max(open, p) + rnd() * 20);
        b.low = static_cast<float>(std::min(open, p) - rnd() * 20);
        b.volume = static_cast<float>(1000 + rnd() * 9000);
        b.amount = b.volume * b.close;
        b.wholeVolume = static_cast<int32_t>(b.volume);
    }
    return bars;
}

// Runs the formula over the generated bars and requires no error, at least one output line, and a
// non-empty range of finite values in each line.
bool Check(const Source& s)
{
    // Built on the first call and shared by the checks of all formulas.
    static const std::vector<tagKLineBar> bars = TestBars(400);
    CFormularContent& r = *s.record;
    CFormularCompute* e = nullptr;
    FormulaRequest req;
    req.lastBar = static_cast<int>(bars.size()) - 1;
    req.bars = bars.data();
    req.record = &r;
    req.formulaName = r.m_name;
    req.period = 5;
    const int code = RunFormula(e, req);
    // Ownership is taken before anything is tested, so the early returns below free the engine
    // too.
    std::unique_ptr<CFormularCompute> engine(e);
    if (code != 0 || !engine || engine->m_errorPos != -1)
        return Fail(s,
                    "formula " + r.m_name.ToUtf8() + " fails (" + std::to_string(code) + "): " +
                        (engine ? engine->m_errorText.ToUtf8() + " at " + std::to_string(engine->m_errorPos) : ""));
    if (engine->m_lineCount == 0) return Fail(s, "formula " + r.m_name.ToUtf8() + " has no output line");
    for (int i = 0; i < engine->m_lineCount; ++i) {
        const ARRAY_BE& l = engine->m_lines[i];
        if (l.b > l.e)
            return Fail(s, "line " + engine->m_lineNames[i].ToUtf8() + " of " + r.m_name.ToUtf8() + " is empty");
        // Only the valid range is inspected; values outside it are not part of the result.
        for (int j = l.b; j <= l.e; ++j)
            if (!std::isfinite(l.line[j]))
                return Fail(s,
                            "line " + engine->m_lineNames[i].ToUtf8() + " of " + r.m_name.ToUtf8() + " is not finite");
    }
    return true;
}

} // namespace

// Reads the sources, completes and checks each record, and writes the library only if all went
// well. The exit code is 2 for wrong usage, 1 for a reported failure and 0 for success.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: ravn5-formula-gen <sources folder> <output file>\n";
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
        if (entry.path().extension() == ".txt" && entry.path().filename() != "README.txt")
            files.push_back(entry.path());
    // Directory order is unspecified and the ids below follow this order, so sorting keeps the ids
    // stable between runs.
    std::sort(files.begin(), files.end());

    std::vector<Source> sources;
    bool ok = true;
    for (const auto& path : files) {
        std::ifstream in(path);
        std::string line;
        int number = 0;
        bool inSource = false;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // This test comes before the source handling, so a heading is what ends the previous
            // formula's source. A source line that starts with [ and ends with ] would therefore
            // begin a new formula.
            if (!line.empty() && line[0] == '[' && line.back() == ']') {
                Source s;
                s.file = path.filename().string();
                s.line = number;
                s.record = std::make_unique<CFormularContent>();
                s.record->m_name = CString(line.substr(1, line.size() - 2));
                s.record->m_term = u"中期";
                for (float& h : s.record->m_block.hLines) h = UnsetLineValue(); // "lines:" sets the first ones
                sources.push_back(std::move(s));
                inSource = false;
                continue;
            }
            if (sources.empty()) {
                continue; // comments before the first formula
            }
            Source& s = sources.back();
            if (inSource) {
                // Source lines are kept as they are, including blank ones and those starting with
                // #.
                s.text += line + "\n";
                continue;
            }
            const std::string t = Trim(line);
            if (t.empty() || t[0] == '#') continue;
            if (t == "source:") {
                inSource = true;
                continue;
            }
            const size_t colon = t.find(':');
            if (colon == std::string::npos) {
                ok = Fail(s, "expected key: value");
                continue;
            }
            s.line = number;
            // ApplyKey stands before && so that it runs even after an earlier failure; one run
            // then reports the problems of all formulas.
            ok = ApplyKey(s, Trim(t.substr(0, colon)), Trim(t.substr(colon + 1))) && ok;
        }
    }

    std::vector<CFormularContent*> records;
    int32_t id = 1;
    for (Source& s : sources) {
        CFormularContent& r = *s.record;
        // The source without trailing blanks: a blank tail would be a statement of its own.
        r.m_source = CString(Trim(s.text));
        if (r.m_source.IsEmpty()) {
            ok = Fail(s, "formula without source");
            continue;
        }
        for (int i = r.m_block.paramCount; i < 8; ++i) r.m_paramNames[i].Empty();
        r.m_block.systemFlag = 1;
        // Ids count from 1 and are used up only by formulas that have a source.
        r.m_block.formulaId = id++;
        CString guide;
        // Builds the guide from the parameters, for example "n: 12 (1-100), m: 5 (1-50)".
        for (int i = 0; i < r.m_block.paramCount; ++i)
            guide.AppendFormat(u"%s%s: %g (%g-%g)", i ? u", " : u"", r.m_paramNames[i].GetString(),
                               static_cast<double>(r.m_block.paramDefault[i]),
                               static_cast<double>(r.m_block.paramMin[i]), static_cast<double>(r.m_block.paramMax[i]));
        r.m_guide = guide;
        for (auto& g : r.m_guideByLang) g = guide;
        r.ResetPeriodValues();
        r.CheckDeployUse();
        ok = Check(s) && ok;
        // The pointers refer to records owned by sources, which stays alive until after the
        // library is written.
        records.push_back(&r);
    }
    if (!ok) return 1;
    const std::vector<uint8_t> bytes = WriteFormulaLibraryBytes(records, 0);
    const std::string out = argv[2];
    // The bytes go to a temporary name first, so a failed open or write leaves an existing output
    // file as it was.
    const std::string tmp = out + ".tmp";
    {
        // The enclosing block closes the stream before the file is renamed.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            std::cerr << "cannot write " << tmp << "\n";
            return 1;
        }
    }
    std::filesystem::rename(tmp, out);
    std::cout << "wrote " << records.size() << " formulas to " << out << "\n";
    return 0;
}
