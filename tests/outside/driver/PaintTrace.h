// Reading the program's paint trace (RAVN5_PAINT_TRACE) after a storm: each
// quote paired with the first paint of a window that shows every product
// (the board's list or its tiles) begun after the quote arrived; the quote
// reached the screen when that paint ended. A quote whose product quoted
// again before such a paint began was never drawn: the program coalesced it
// into the later one (as it should: one frame shows the latest price).
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace outside {

struct TraceQuote
{
    int64_t arrived = 0; // ns, monotonic clock
    uint32_t code = 0;
};

struct TracePaint
{
    int window = 0; // the window's number in the trace
    int64_t begun = 0, ended = 0;
};

struct Trace
{
    std::vector<TraceQuote> quotes;
    std::vector<TracePaint> paints; // in the order they ended (one GUI thread)
    std::map<int, std::string> classes; // window number -> its class and its parents'
                                         // ("CGridCtrl/CReportView/...")
    size_t malformed = 0; // lines that were not read (a torn last line)
};

inline Trace ParseTrace(std::istream& in)
{
    Trace t;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        char kind = 0;
        f >> kind;
        if (kind == 'Q') {
            TraceQuote q;
            double price = 0;
            if (f >> q.arrived >> q.code >> price) {
                t.quotes.push_back(q);
                continue;
            }
        } else if (kind == 'P') {
            TracePaint p;
            if (f >> p.window >> p.begun >> p.ended && p.ended >= p.begun) {
                t.paints.push_back(p);
                continue;
            }
        } else if (kind == 'W') {
            int n = 0;
            std::string cls;
            if (f >> n >> cls) {
                t.classes[n] = cls;
                continue;
            }
        }
        ++t.malformed;
    }
    return t;
}

inline Trace ReadTrace(const std::string& path)
{
    std::ifstream in(path);
    return ParseTrace(in);
}

// The classes of a window's path ("CGridCtrl/CReportView/CMainView"), its own first.
inline std::vector<std::string> PathClasses(const std::string& path)
{
    std::vector<std::string> out;
    std::istringstream in(path);
    std::string cls;
    while (std::getline(in, cls, '/'))
        if (!cls.empty()) out.push_back(cls);
    return out;
}

// The windows of the trace of class `cls` that lie inside a window of class
// `within` (any class when empty).
inline std::set<int> WindowsOf(const Trace& t, const std::string& cls, const std::string& within = {})
{
    std::set<int> out;
    for (const auto& [n, path] : t.classes) {
        const std::vector<std::string> classes = PathClasses(path);
        if (classes.empty() || classes.front() != cls) continue;
        if (within.empty() || std::find(classes.begin() + 1, classes.end(), within) != classes.end()) out.insert(n);
    }
    return out;
}

struct Latencies
{
    std::vector<double> shownMs; // arrival to the end of the paint that drew it
    // Arrival to the end of the first paint begun after it, for every quote
    // followed by a paint: how long the screen showed an older price.
    std::vector<double> staleMs;
    size_t coalesced = 0; // quotes a later quote of the product replaced before a paint
    size_t unpainted = 0; // quotes after the last paint of the span (not counted either way)
    size_t quotes = 0; // quotes arrived in the span
};

// Pairs each quote that arrived in [from, to) with the first paint of one of
// `showing` begun at or after its arrival; only quotes of `products` (code
// ids) when given, the products those windows show.
inline Latencies PairQuotes(const Trace& t, const std::set<int>& showing, int64_t from, int64_t to,
                            const std::set<uint32_t>& products = {})
{
    std::vector<TracePaint> paints;
    for (const TracePaint& p : t.paints)
        if (showing.count(p.window)) paints.push_back(p);
    std::sort(paints.begin(), paints.end(), [](const TracePaint& a, const TracePaint& b) { return a.begun < b.begun; });
    // The next arrival of the same product after each quote.
    std::vector<int64_t> next(t.quotes.size(), INT64_MAX);
    std::map<uint32_t, size_t> last;
    for (size_t i = 0; i < t.quotes.size(); ++i) {
        if (auto it = last.find(t.quotes[i].code); it != last.end()) next[it->second] = t.quotes[i].arrived;
        last[t.quotes[i].code] = i;
    }
    Latencies out;
    for (size_t i = 0; i < t.quotes.size(); ++i) {
        const TraceQuote& q = t.quotes[i];
        if (q.arrived < from || q.arrived >= to) continue;
        if (!products.empty() && !products.count(q.code)) continue;
        ++out.quotes;
        const auto p = std::lower_bound(paints.begin(), paints.end(), q.arrived,
                                        [](const TracePaint& a, int64_t at) { return a.begun < at; });
        if (p == paints.end()) {
            ++out.unpainted;
            continue;
        }
        const double ms = double(p->ended - q.arrived) / 1e6;
        out.staleMs.push_back(ms);
        if (next[i] <= p->begun)
            ++out.coalesced;
        else
            out.shownMs.push_back(ms);
    }
    return out;
}

// The value below which the share `q` (0..1) of the values lie (nearest rank).
inline double Quantile(std::vector<double> v, double q)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::clamp(q, 0.0, 1.0) * double(v.size() - 1) + 0.5);
    return v[rank];
}

// Paint times of the windows of each class in [from, to): how many, the
// longest and the 99th percentile, in milliseconds.
struct PaintTimes
{
    size_t count = 0;
    double longestMs = 0, p99Ms = 0, totalMs = 0;
};

inline std::map<std::string, PaintTimes> PaintTimesByClass(const Trace& t, int64_t from, int64_t to)
{
    std::map<std::string, std::vector<double>> spans;
    for (const TracePaint& p : t.paints)
        if (p.begun >= from && p.begun < to) {
            auto cls = t.classes.find(p.window);
            const std::vector<std::string> classes =
                cls == t.classes.end() ? std::vector<std::string>{} : PathClasses(cls->second);
            spans[classes.empty() ? "?" : classes.front()].push_back(double(p.ended - p.begun) / 1e6);
        }
    std::map<std::string, PaintTimes> out;
    for (auto& [cls, v] : spans) {
        PaintTimes& pt = out[cls];
        pt.count = v.size();
        for (double d : v) pt.totalMs += d;
        pt.longestMs = *std::max_element(v.begin(), v.end());
        pt.p99Ms = Quantile(v, 0.99);
    }
    return out;
}

} // namespace outside
