// Page blobs built byte by byte, a main view in a frame, and a shell host
// that records what the main view asks of the frame.
#pragma once

#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "shell/MainView.h"
#include "shell/MessageBoxes.h"
#include "shell/ShellHost.h"
#include "support/TestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace shelltest {

using Bytes = std::vector<uint8_t>;

inline void PutInt(Bytes& b, int32_t v)
{
    uint8_t x[4];
    std::memcpy(x, &v, 4);
    b.insert(b.end(), x, x + 4);
}

inline void PutDouble(Bytes& b, double v)
{
    uint8_t x[8];
    std::memcpy(x, &v, 8);
    b.insert(b.end(), x, x + 8);
}

// Writes pages the way a saved page lays them out: ids in pre-order.
class PageWriter
{
public:
    // A view record: base part, then the kind's own bytes.
    void Leaf(int32_t kind, const Bytes& tail, int32_t maximised = 0, int32_t linkage = 0)
    {
        m_bytes.push_back(1);
        PutInt(m_bytes, kind);
        PutInt(m_bytes, m_nextId++);
        PutInt(m_bytes, 24);
        PutInt(m_bytes, 24 + static_cast<int32_t>(tail.size()));
        PutInt(m_bytes, maximised);
        PutInt(m_bytes, linkage);
        m_bytes.insert(m_bytes.end(), tail.begin(), tail.end());
    }
    // A bar whose two subtrees the callbacks write.
    template <class F1, class F2>
    void Bar(CRect rc, int32_t orientation, double ratio, F1 first, F2 second)
    {
        const size_t at = m_bytes.size();
        const int32_t id = m_nextId++;
        m_bytes.push_back(0);
        PutInt(m_bytes, id);
        PutInt(m_bytes, rc.left);
        PutInt(m_bytes, rc.top);
        PutInt(m_bytes, rc.right);
        PutInt(m_bytes, rc.bottom);
        PutInt(m_bytes, orientation);
        PutDouble(m_bytes, ratio);
        PutInt(m_bytes, 0);
        PutInt(m_bytes, 0);
        const int32_t firstId = m_nextId;
        first();
        const int32_t secondId = m_nextId;
        second();
        std::memcpy(&m_bytes[at + 33], &firstId, 4);
        std::memcpy(&m_bytes[at + 37], &secondId, 4);
    }
    Bytes m_bytes;

private:
    int32_t m_nextId = 0;
};

// A chart record's own part: the fixed fields after the base, then three
// widget blocks of the given contents.
inline Bytes ChartTail(int32_t codeId, int32_t mode, const std::string& k, const std::string& f, const std::string& t)
{
    Bytes b;
    PutInt(b, 124);
    PutInt(b, codeId);
    b.insert(b.end(), {0x01, 0x03, 0x04, 0x00});
    PutInt(b, mode);
    PutInt(b, 1); // switch 1
    PutInt(b, 0);
    PutInt(b, 0); // favourites flag
    const std::u16string name = u"Metals";
    for (int i = 0; i < 30; ++i) {
        const char16_t c = i < int(name.size()) ? name[size_t(i)] : 0;
        b.push_back(uint8_t(c & 0xFF));
        b.push_back(uint8_t(c >> 8));
    }
    PutInt(b, 0);
    PutInt(b, 2); // switch 2
    PutInt(b, 3); // switch 3
    for (const std::string* s : {&k, &f, &t}) {
        PutInt(b, static_cast<int32_t>(s->size()));
        b.insert(b.end(), s->begin(), s->end());
    }
    return b;
}

// Bytes 0..n-1 patterned so that a shifted or dropped byte shows.
inline Bytes Pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
    return b;
}

class RecordingHost : public IShellHost
{
public:
    int ShowMessageBoxOwned(const CString& text, UINT, CWnd*) override
    {
        messages.push_back(text);
        return 1;
    }
    void RefreshCommandBars() override { ++refreshes; }
    void SetCurrentPageName(const CString& name) override { pageName = name; }
    void SelectPeriodButton(UINT id) override { periodButton = id; }
    void ShowDrawingPalette(bool) override {}
    std::vector<CString> messages;
    int refreshes = 0;
    CString pageName;
    UINT periodButton = 0;
};

// A frame window with the main view over its client area, in a temporary
// program folder with an open user store.
class MainViewFixture
{
public:
    MainViewFixture()
    {
        SetShellHost(&host);
        CLangPublic::GetInstance()->Init(); // the main menu comes from the language library
        // The store of this test's folder, not one another test left open,
        // and the display modes of a first start (the chart layout of the
        // default page follows them).
        CClientStore::ReleaseInstance();
        CUserUsageHabit::GetInstance()->ResetMirrors();
        CClientStore::GetInstance()->OpenDb(u"tester");
        frame.CreateWnd(nullptr, CRect(0, 0, 1006, 706), u"", true);
        view.Create(&frame, CRect(0, 0, 1006, 706), 59648);
    }
    ~MainViewFixture()
    {
        view.DestroyWindow();
        frame.DestroyWindow();
        SetShellHost(nullptr);
        CClientStore::ReleaseInstance();
    }
    testsupport::TempAppFolder app;
    RecordingHost host;
    CWnd frame;
    CMainView view;
};

inline std::vector<int> KindsInOrder(CMainView& v)
{
    std::vector<int> kinds;
    for (int k : {VIEW_KIND_PANE, VIEW_KIND_BOARD, VIEW_KIND_CHART, VIEW_KIND_TRADE_DETAIL, VIEW_KIND_TOOLS}) {
        std::vector<CBusinessWnd*> list;
        v.CollectViewsByType(v.GetRoot(), k, list);
        for (size_t i = 0; i < list.size(); ++i) kinds.push_back(k);
    }
    return kinds;
}

// Message boxes answered without being shown while the object lives (one
// at a time): each text asked is kept, and `answer` is the button given
// (1 the first: OK / Yes, 2 the second: No).
class AnsweredBoxes
{
public:
    AnsweredBoxes()
    {
        s_current = this;
        SetMessageBoxAnswerHook(&Answer);
    }
    ~AnsweredBoxes()
    {
        SetMessageBoxAnswerHook(nullptr);
        s_current = nullptr;
    }
    AnsweredBoxes(const AnsweredBoxes&) = delete;
    AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;
    std::vector<CString> asked;
    int answer = 1;

private:
    static int Answer(const CString& text, UINT)
    {
        s_current->asked.push_back(text);
        return s_current->answer;
    }
    static inline AnsweredBoxes* s_current = nullptr;
};

} // namespace shelltest
