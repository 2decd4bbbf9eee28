/*
 * Collects the texts, cut texts and colours that drawing code reports while a census is open. The
 * text and colour censuses open and close separately, each by its own flag, but share g_mutex for
 * their containers. The Note functions test the flag without the lock, so drawing takes the mutex
 * only when there is something to store.
 */
#include "win/TextCensus.h"

#include "win/QtString.h"

#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace {
// Process-wide like the painting it watches; open only while a test reads it.
std::atomic<bool> g_open{false};
std::mutex g_mutex;
std::set<QString> g_texts;
std::map<QString, std::pair<int, int>> g_cut, g_lastCut;
std::atomic<bool> g_coloursOpen{false};
std::set<std::tuple<QString, COLORREF, COLORREF>> g_colours;
} // namespace

void StartTextCensus()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // A drawing thread may pass the flag test and get the lock only after the stop has finished;
    // clearing here drops such late entries.
    g_texts.clear();
    g_cut.clear();
    g_open.store(true, std::memory_order_relaxed);
}

std::vector<CString> StopTextCensus()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_open.store(false, std::memory_order_relaxed);
    std::vector<CString> out;
    for (const QString& t : g_texts) out.push_back(FromQString(t));
    g_texts.clear();
    // Set aside so CutTextsOfLastCensus can still read them after the census has closed.
    g_lastCut = std::move(g_cut);
    g_cut.clear();
    return out;
}

bool TextCensusOpen() { return g_open.load(std::memory_order_relaxed); }

void NoteCutText(const char16_t* text, int count, int boxWidth, int textWidth)
{
    if (!TextCensusOpen() || !text) return;
    const QString t = count < 0 ? QString::fromUtf16(text) : QString::fromUtf16(text, count);
    if (t.trimmed().isEmpty()) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Keyed by text alone: when the same text is cut twice, the widths of the later drawing
    // replace the earlier ones.
    g_cut[t] = {boxWidth, textWidth};
}

std::vector<tagCutText> CutTextsOfLastCensus()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<tagCutText> out;
    for (const auto& [t, widths] : g_lastCut) out.push_back({FromQString(t), widths.first, widths.second});
    return out;
}

void NoteDrawnText(const char16_t* text, int count)
{
    if (!g_open.load(std::memory_order_relaxed) || !text) return;
    const QString t = count < 0 ? QString::fromUtf16(text) : QString::fromUtf16(text, count);
    if (t.trimmed().isEmpty()) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_texts.insert(t);
}

void StartColourCensus()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_colours.clear();
    g_coloursOpen.store(true, std::memory_order_relaxed);
}

std::vector<tagDrawnTextColours> StopColourCensus()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_coloursOpen.store(false, std::memory_order_relaxed);
    std::vector<tagDrawnTextColours> out;
    for (const auto& [text, colour, ground] : g_colours) out.push_back({FromQString(text), colour, ground});
    g_colours.clear();
    return out;
}

bool ColourCensusOpen() { return g_coloursOpen.load(std::memory_order_relaxed); }

void NoteDrawnColours(const char16_t* text, int count, COLORREF crText, COLORREF crGround)
{
    if (!ColourCensusOpen() || !text) return;
    const QString t = count < 0 ? QString::fromUtf16(text) : QString::fromUtf16(text, count);
    if (t.trimmed().isEmpty()) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // The mask drops the top byte, so equal RGB values compare equal. One text drawn in two
    // colours gives two entries.
    g_colours.emplace(t, crText & 0xFFFFFF, crGround & 0xFFFFFF);
}
