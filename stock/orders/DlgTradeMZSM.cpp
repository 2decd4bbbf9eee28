/*
 * Shows a disclaimer page as plain text and reports whether the person agreed to it.
 * AgreeToTradeDisclaimer is the way in: it answers from the remembered tick or runs the dialog,
 * where LoadPage picks a page by language and skin, MzsmPageText strips it to text and OnPaint
 * draws it. The page has to load before anything else is set up, because a page without text ends
 * the dialog as declined, both at the start and after a language change. The tick is stored only
 * on the agree path.
 */
#include "orders/DlgTradeMZSM.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "shell/MessageBoxes.h"
#include "widgets/MemDCLy.h"
#include "win/AppFolder.h"
#include "platform/TextRes.h"

#include <fstream>
#include <sstream>

BEGIN_MESSAGE_MAP(CDlgTradeMZSM, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_MZSM_AGREE, OnAgree)
ON_MESSAGE(WM_MZSM_DISAGREE, OnDisagree)
ON_MESSAGE(WM_MZSM_CHECK, OnCheck)
ON_MESSAGE(WM_USER + 1, OnLangChanged)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

namespace {

const DialogTemplate kMzsmTemplate{IDD_TRADE_MZSM,
                                   433,
                                   341,
                                   u"",
                                   8,
                                   false,
                                   {
                                       {IDOK, u"DEFBUTTON", 300, 320, 50, 14, 0, u"同意"},
                                       {IDCANCEL, u"BUTTON", 360, 320, 50, 14, 0, u"不同意"},
                                   }};
RAVN5_DIALOG_TEMPLATE(kMzsmTemplate);

CString MzsmText(UINT id) { return CTextRes::GetInstance()->LoadStringW(id); }

constexpr UINT kMzsmTextNoPage = 88741;

// The page's readable text: only its body (the head's title and style are
// no reading), tags dropped, entities of the common five decoded, runs of
// blanks folded. Nothing of the page is run.
CString MzsmPageText(const std::string& html)
{
    std::string out;
    bool inTag = false;
    // The scan starts on the < of the body tag itself, so the tag's attributes are dropped like
    // those of other tags. A page without a body tag is read from its first character.
    size_t from = html.find("<body");
    if (from == std::string::npos) from = 0;
    for (size_t i = from; i < html.size(); ++i) {
        const char c = html[i];
        if (c == '<') {
            inTag = true;
            if (html.compare(i, 3, "<br") == 0 || html.compare(i, 2, "<p") == 0) out += '\n';
            continue;
        }
        if (c == '>') {
            inTag = false;
            continue;
        }
        if (inTag) continue;
        // A break or tab in the source is only layout, so it becomes one blank, and none after a
        // blank or a new line: a, CR, LF, b gives "a b". Spaces themselves are copied as they
        // stand.
        if (c == '\r' || c == '\n' || c == '\t') {
            if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
            continue;
        }
        out += c;
    }
    // The ampersand entity comes last, so that text made by it is not decoded again: "&amp;lt;"
    // ends as "&lt;" and not as "<". Searching on from p + 1 does the same within one entity.
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                  {"&nbsp;", " "}, {"&amp;", "&"}}) {
        for (size_t p = out.find(from); p != std::string::npos; p = out.find(from, p + 1))
            out.replace(p, std::char_traits<char>::length(from), to);
    }
    return CString(out);
}

} // namespace

bool AgreeToTradeDisclaimer(bool bAskEveryTime)
{
    if (!bAskEveryTime && CUserUsageHabit::GetInstance()->GetNoShowTradeMzsm()) return true;
    CDlgTradeMZSM dlg;
    dlg.m_bShowTemplateCheck = 0;
    return dlg.DoModal() == IDOK;
}

CDlgTradeMZSM::CDlgTradeMZSM(CWnd* pParent) : CDialog(IDD_TRADE_MZSM, pParent) {}

CString CDlgTradeMZSM::PagePath(int langKind, bool white)
{
    // English on the white skin gives htmlpage/DisclaimerTrade_en_white.html; an unknown kind on
    // the dark skin gives htmlpage/DisclaimerTrade.html.
    const char16_t* base = langKind == 1 ? u"htmlpage/DisclaimerTrade_tr" :
                           langKind == 2 ? u"htmlpage/DisclaimerTrade_en" :
                                           u"htmlpage/DisclaimerTrade";
    CString path(base);
    if (white) path += u"_white";
    path += u".html";
    return path;
}

bool CDlgTradeMZSM::LoadPage()
{
    const CString rel = PagePath(CLangPublic::GetInstance()->m_nLangType, CConfig::GetInstance()->IsWhiteSkin());
    m_strPage = GetAppFolder() + rel;
    std::ifstream in(m_strPage.ToUtf8(), std::ios::binary);
    std::ostringstream ss;
    // A file that does not open leaves the stream empty, so it ends in the same refusal as a page
    // without text.
    if (in) ss << in.rdbuf();
    m_strPageText = MzsmPageText(ss.str());
    CString readable(m_strPageText);
    readable.Trim();
    if (!readable.IsEmpty()) return true;
    WriteLog(1, u"trade disclaimer: no readable page %s", m_strPage);
    return false;
}

void CDlgTradeMZSM::RefuseWithoutPage()
{
    // Agreeing to a page nobody could read is no agreement: the fast mode
    // stays off and the person is told why.
    ShowMessageBoxOwned(MzsmText(kMzsmTextNoPage), 0x30, GetSafeHwnd());
    EndDialog(IDCANCEL);
}

BOOL CDlgTradeMZSM::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Nothing below has run when the page fails, so the buttons have no windows yet; OnSize checks
    // for that.
    if (!LoadPage()) {
        RefuseWithoutPage();
        return TRUE;
    }
    m_btnAgree.Create(MzsmText(33665), CRect(), this, IDC_MZSM_AGREE, static_cast<int>(WM_MZSM_AGREE));
    m_btnAgree.SetWindowText(MzsmText(60997));
    m_btnDisagree.Create(MzsmText(33666), CRect(), this, IDC_MZSM_DISAGREE, static_cast<int>(WM_MZSM_DISAGREE));
    m_chkNoShow.Create(MzsmText(64105), CRect(), this, 1003, static_cast<int>(WM_MZSM_CHECK));
    m_chkNoShow.m_bChecked = 0;
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    m_chkNoShow.m_crBackground = white ? 0xFFFFFF : 0x2B2A2A;
    m_chkNoShow.m_crTextColor = white ? 0x000000 : 0xD6D6D6;
    // The buttons' faces in the skin's dialog look, so that their text reads
    // on them in either skin.
    m_btnAgree.UseDialogLook(white ? 640 : 645, nullptr);
    m_btnDisagree.UseDialogLook(white ? 641 : 644, nullptr);
    for (int id : {IDOK, IDCANCEL})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    CLangPublic::GetInstance()->AddObserver(GetSafeHwnd());
    SetWindowText(MzsmText(4637));
    MoveWindow(0, 0, 650, 550, FALSE);
    OnSize(0, 650, 550);
    return TRUE;
}

void CDlgTradeMZSM::OnSize(UINT, int, int)
{
    if (!m_btnAgree.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    m_chkNoShow.MoveWindow(45, rc.bottom - 65, 240, 28);
    m_btnAgree.MoveWindow(295, rc.bottom - 65, 120, 28);
    m_btnDisagree.MoveWindow(445, rc.bottom - 65, 120, 28);
}

void CDlgTradeMZSM::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    // OnEraseBkgnd reports the ground as done without painting it, so the whole client area has to
    // be filled here.
    mem.FillSolidRect(&rc, white ? 0xFFFFFF : 0x2B2A2A);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(white ? 0x1E1E1E : 0xE6E6E6);
    mem.TextOut(40, 30, MzsmText(61000));
    // The body ends 92 above the bottom, which leaves room for the line of text at 88 and the
    // button row at 65.
    CRect body(32, 85, rc.right - 32, rc.bottom - 92);
    if (body.Width() > 0 && body.Height() > 0) {
        mem.FillSolidRect(&body, white ? 0xF4F4F4 : 0x353434);
        CRect text = body;
        text.DeflateRect(8, 8);
        mem.DrawText(m_strPageText, &text, DT_LEFT | DT_WORDBREAK);
    }
    mem.TextOut(40, rc.bottom - 88, MzsmText(61003));
}

LRESULT CDlgTradeMZSM::OnAgree(WPARAM, LPARAM)
{
    // The box's state is stored both ways: agreeing with it unticked clears a tick remembered
    // earlier in the run.
    CUserUsageHabit::GetInstance()->SetNoShowTradeMzsm(m_chkNoShow.m_bChecked != 0);
    EndDialog(IDOK);
    return 0;
}

// Ending with IDOK alone would lose the state of the box, so Enter takes the button's path.
void CDlgTradeMZSM::OnOK() { OnAgree(0, 0); }

LRESULT CDlgTradeMZSM::OnDisagree(WPARAM, LPARAM)
{
    OnCancel();
    return 0;
}

LRESULT CDlgTradeMZSM::OnLangChanged(WPARAM code, LPARAM)
{
    if (code == 23) {
        // A failed load has already overwritten the old text, so the dialog ends instead of going
        // on with an empty page.
        if (!LoadPage()) {
            RefuseWithoutPage();
            return 1;
        }
        Invalidate(FALSE);
    }
    return 1;
}
