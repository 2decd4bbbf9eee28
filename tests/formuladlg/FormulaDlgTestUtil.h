// Shared by the formula dialog tests: running a dialog modally offscreen,
// answering its message boxes, and formulas filed in the store for a test.
#pragma once

#include "core/LangPublic.h"
#include "formula/FormulaRecord.h"
#include "marketdata/Data.h"
#include "shell/MessageBoxes.h"
#include "support/FormulaSpec.h"
#include "support/TestSupport.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace formuladlgtest {

// Perceived brightness of a colour, 0 to 255: how far a text stands out of its ground.
inline int Luma(COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; }

// Runs a dialog of type D modally; `act` runs inside the modal loop once the
// dialog shows.
template <class D>
class ModalRun : public D
{
public:
    using D::D;
    std::function<void(ModalRun&)> act;
    BOOL OnInitDialog() override
    {
        const BOOL r = D::OnInitDialog();
        // A dialog that ends during its initialisation is gone when the
        // call comes: its window handle says so.
        const HWND h = this->GetSafeHwnd();
        QTimer::singleShot(0, [this, h] {
            testsupport::WaitUntil([this, h] { return !IsWindow(h) || this->IsWindowVisible() != FALSE; });
            if (IsWindow(h) && act) act(*this);
        });
        return r;
    }
    CString Text(int id)
    {
        CString t;
        if (CWnd* w = this->GetDlgItem(id)) w->GetWindowText(t);
        return t;
    }
    void SetText(int id, const CString& text)
    {
        if (CWnd* w = this->GetDlgItem(id)) w->SetWindowText(text);
    }
};

// Message boxes answer with the next of the given buttons (1 the first,
// 2 the second); every box's text is kept.
struct BoxAnswers
{
    static std::vector<int>& Answers()
    {
        static std::vector<int> a;
        return a;
    }
    static std::vector<CString>& Seen()
    {
        static std::vector<CString> s;
        return s;
    }
    static int Answer(const CString& text, UINT)
    {
        Seen().push_back(text);
        if (Answers().empty()) return 1;
        const int a = Answers().front();
        Answers().erase(Answers().begin());
        return a;
    }
    BoxAnswers(std::vector<int> answers = {})
    {
        Answers() = std::move(answers);
        Seen().clear();
        SetMessageBoxAnswerHook(&Answer);
    }
    ~BoxAnswers() { SetMessageBoxAnswerHook(nullptr); }
    const std::vector<CString>& seen() const { return Seen(); }
};

// A test's own program folder, language tables and formulas; the formulas
// leave the store at the end.
class FormulaDialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLangPublic::GetInstance()->Init();
        // Every text the tests compare comes from the tables.
        ASSERT_FALSE(LoadLangText(4918).IsEmpty());
    }
    void TearDown() override
    {
        for (const CString& n : filed) {
            CKLineData& store = CData::GetInstance()->m_kline;
            if (CFormularContent* f = store.FindFormula(n)) store.RemoveFormula(f);
        }
    }
    CFormularContent* File(std::unique_ptr<CFormularContent> f)
    {
        const CString name = f->m_name;
        filed.push_back(name);
        CData::GetInstance()->m_kline.ReplaceFormula(std::move(f));
        return CData::GetInstance()->m_kline.FindFormula(name);
    }
    // Remembers a name the test may save under, so that it leaves with the test.
    void WillFile(const CString& name) { filed.push_back(name); }
    testsupport::TempAppFolder folder;
    std::vector<CString> filed;
};

} // namespace formuladlgtest
