/*
 * Checks and formats the texts of a drawn object's anchors and runs the dialog that edits them.
 * OnInitDialog turns the anchor times and prices into field texts, lays out the labels and puts
 * the skin's buttons over the template's. OnOK goes the other way: ReadAnchor sends the texts
 * through the ParseDraw functions, and Refuse reports the first one that fails. The public members
 * are both input and output, so type, period, times and prices must be set before the dialog
 * starts. The ParseDraw functions write their results only on success.
 */
#include "drawtools/DrawPropertiesDlg.h"

#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "drawtools/DrawAnalysis.h"
#include "drawtools/DrawTypes.h"
#include "marketdata/MarketFormat.h"
#include "shell/ShellHost.h"
#include "widgets/MemDCLy.h"
#include "win/Messages.h"
#include "win/QtString.h"

#include <QColorDialog>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The skinned buttons: their ids, the messages they send and their pictures.
constexpr UINT IDC_DRAW_COLOUR_SKIN = 738;
// PlaceSkinButtons gives these to the skinned buttons and WindowProc acts on them, so both places
// must agree.
constexpr UINT WM_DRAW_PROPS_OK = 0x46F, WM_DRAW_PROPS_CANCEL = 0x470, WM_DRAW_PROPS_COLOUR = 0x471;
constexpr UINT IDP_DIALOG_BUTTON_WHITE = 640, IDP_DIALOG_BUTTON_BLACK = 645;
// The labels' texts: anchor titles, date and price.
constexpr UINT kTextFirstAnchor = 50246, kTextDate = 50247, kTextPrice = 50248, kTextSecondAnchor = 50249;

// Refusals of the fields.
constexpr UINT kTextBadDate = 56301;
constexpr UINT kTextBadTime = 56302;
constexpr UINT kTextBadPrice = 56303;

// Positions are in dialog units. The button row's 98 appears again in OnInitDialog, which moves
// that row up to 50 for a tool with one anchor; change the two together.
const DialogTemplate kDrawPropertiesTemplate = {
    IDD_DRAW_PROPERTIES,
    164,
    116,
    u"自画线属性",
    8,
    true,
    {{IDC_DRAW_BEGIN_DATE, u"EDIT", 43, 19, 55, 13, 0, u""},
     {IDC_DRAW_BEGIN_TIME, u"EDIT", 100, 19, 49, 13, 0, u""},
     {IDC_DRAW_BEGIN_PRICE, u"EDIT", 43, 33, 106, 12, 0, u""},
     {IDC_DRAW_END_DATE, u"EDIT", 43, 64, 55, 13, 0, u""},
     {IDC_DRAW_END_TIME, u"EDIT", 100, 64, 49, 13, 0, u""},
     {IDC_DRAW_END_PRICE, u"EDIT", 43, 78, 106, 12, 0, u""},
     {IDC_DRAW_COLOUR, u"BUTTON", 16, 98, 39, 14, 56304, nullptr},
     {IDOK, u"DEFBUTTON", 69, 98, 39, 14, 23711, nullptr},
     {IDCANCEL, u"BUTTON", 110, 98, 39, 14, 23714, nullptr}}};
RAVN5_DIALOG_TEMPLATE(kDrawPropertiesTemplate);

// Splits "a<sep>b<sep>c" into up to three non-negative numbers of at most
// four digits each; false for anything else.
bool SplitNumbers(const CString& text, const char16_t* seps, int (&out)[3], int& count)
{
    std::u16string s(text.GetString(), size_t(text.GetLength()));
    while (!s.empty() && s.front() == u' ') s.erase(s.begin());
    while (!s.empty() && s.back() == u' ') s.pop_back();
    count = 0;
    int digits = 0;
    long value = 0;
    // The loop runs one step past the text, where c is 0, so that the last number is stored like
    // the others. For "10:17" the colon stores 10 and the extra step stores 17, giving a count of
    // 2.
    for (size_t i = 0; i <= s.size(); ++i) {
        const char16_t c = i < s.size() ? s[i] : u'\0';
        if (c >= u'0' && c <= u'9') {
            // Four digits keep value at 9999 or less, so it cannot overflow.
            if (++digits > 4) return false;
            value = value * 10 + (c - u'0');
            continue;
        }
        const bool sep = c != u'\0' && std::u16string_view(seps).find(c) != std::u16string_view::npos;
        if (!sep && c != u'\0') return false;
        // A separator or the end with no digits before it is refused, which covers empty text,
        // "10:" and "10::17". The count check keeps a fourth number from being written past out.
        if (digits == 0 || count >= 3) return false;
        out[count++] = int(value);
        digits = 0;
        value = 0;
    }
    return true;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

} // namespace

bool ParseDrawDate(const CString& text, int& nYear, int& nMonth, int& nDay)
{
    int v[3] = {};
    int n = 0;
    if (!SplitNumbers(text, u"-/.", v, n) || n != 3) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kDays in the next line.
    if (v[0] < 1970 || v[0] > 2100 || v[1] < 1 || v[1] > 12) return false;
    // February gets its 29th day here: 2024 gives 28 + 1 = 29, while 2100, divisible by 100 but
    // not by 400, stays at 28.
    const int last = kDays[v[1] - 1] + (v[1] == 2 && IsLeapYear(v[0]) ? 1 : 0);
    if (v[2] < 1 || v[2] > last) return false;
    nYear = v[0], nMonth = v[1], nDay = v[2];
    return true;
}

bool ParseDrawTime(const CString& text, int& nHour, int& nMinute, int& nSecond)
{
    int v[3] = {};
    int n = 0;
    if (!SplitNumbers(text, u":", v, n) || n < 2) return false;
    if (n == 2) v[2] = 0;
    // Only upper limits are needed, since SplitNumbers accepts no minus sign.
    if (v[0] > 23 || v[1] > 59 || v[2] > 59) return false;
    nHour = v[0], nMinute = v[1], nSecond = v[2];
    return true;
}

bool ParseDrawPrice(const CString& text, double& price)
{
    const std::string s = ToQString(text).trimmed().toStdString();
    if (s.empty() || s.size() > 40) return false;
    // strtod alone would also take "inf", "nan" and hexadecimal numbers; this filter leaves only
    // the characters of a decimal number with an optional exponent.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The end check refuses text that strtod reads only in part, such as "1.5-2", or not at all,
    // such as "-". An exponent too large for a double, as in "1e400", gives infinity and fails
    // isfinite.
    if (!end || *end != '\0' || !std::isfinite(v) || std::fabs(v) > kMaxAnchorPrice) return false;
    price = v;
    return true;
}

CString FormatDrawPrice(double price)
{
    CString text;
    text.Format(u"%.10f", price);
    // Trailing zeros go; then at most 7 decimals stay, cut.
    int point = text.Find(u'.');
    // Infinity and NaN print without a point and are returned as they are.
    if (point < 0) return text;
    int end = text.GetLength();
    while (end > point + 1 && text[end - 1] == u'0') --end;
    // Drops a point with nothing left behind it: 3 prints as "3.0000000000", is trimmed to "3."
    // and ends as "3".
    if (end == point + 1) end = point;
    // The point and seven decimals take eight characters: "0.1234567890" is first trimmed to
    // "0.123456789", then cut to "0.1234567".
    if (end > point + 8) end = point + 8;
    return text.Left(end);
}

// Gives seconds since midnight. 10:17:42 becomes 37020 for period 1, 36000 for period 17 and 37062
// for period 0. The day periods take the default branch too, so they keep their seconds.
int64_t TimeOfDayForPeriod(int nPeriod, int nHour, int nMinute, int nSecond)
{
    switch (nPeriod) {
    case 1: case 2: case 3: case 4: case 16: case 35: case 36: return nHour * 3600 + nMinute * 60;
    case 17: case 37: case 38: return nHour * 3600;
    default: return nHour * 3600 + nMinute * 60 + nSecond;
    }
}

bool IsDayPeriod(int nPeriod) { return nPeriod == 5 || nPeriod == 6 || nPeriod == 7 || nPeriod == 8 || nPeriod == 15; }

CDlgDrawlineProprety::CDlgDrawlineProprety(CWnd* pParent) : CDialog(IDD_DRAW_PROPERTIES, pParent)
{
    m_fontLabel.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    m_fontButton.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
}

CDlgDrawlineProprety::~CDlgDrawlineProprety() = default;

// Gives a control's rectangle in the dialog's client pixels, or an empty one if there is no such
// control. Hidden controls still have a rectangle, which the layout relies on.
CRect CDlgDrawlineProprety::ControlRect(UINT id) const
{
    CWnd* w = GetDlgItem(int(id));
    if (!w) return CRect();
    CRect rc;
    w->GetWindowRect(&rc);
    POINT tl{rc.left, rc.top};
    ScreenToClient(&tl);
    return CRect(tl.x, tl.y, tl.x + rc.Width(), tl.y + rc.Height());
}

// Hides each template button and puts a skinned one in its place, so the template's buttons must
// already stand where they are to stay. The skinned buttons are created on the first call and only
// moved afterwards.
void CDlgDrawlineProprety::PlaceSkinButtons()
{
    const bool white = CUserUsageHabit::GetInstance()->GetTheme() == 1;
    struct
    {
        CPngButtonEx& button;
        UINT templateId, id, message, text;
    } const buttons[] = {
        {m_btnOk, IDOK, IDOK, WM_DRAW_PROPS_OK, 23711},
        {m_btnCancel, IDCANCEL, IDCANCEL, WM_DRAW_PROPS_CANCEL, 23714},
        {m_btnColour, IDC_DRAW_COLOUR, IDC_DRAW_COLOUR_SKIN, WM_DRAW_PROPS_COLOUR, 56304},
    };
    for (const auto& b : buttons) {
        const CRect rc = ControlRect(b.templateId);
        if (CWnd* t = GetDlgItem(int(b.templateId))) t->ShowWindow(SW_HIDE);
        if (!b.button.GetSafeHwnd()) {
            b.button.Create(LoadLangText(b.text).GetString(), rc, this, b.id, int(b.message));
            b.button.UseDialogLook(white ? IDP_DIALOG_BUTTON_WHITE : IDP_DIALOG_BUTTON_BLACK, &m_fontButton);
        } else {
            b.button.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
        }
    }
}

void CDlgDrawlineProprety::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    CColorManager* cm = CColorManager::GetInstance();
    mem.FillSolidRect(&rc, cm->GetColor(48));
    CFont* old = mem.SelectObject(&m_fontLabel);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(cm->GetColor(89));
    // Three labels belong to each anchor, so a one-anchor tool paints entries 0 to 2 of m_rcLabels
    // and leaves 3 to 5 unused.
    const int anchors = IsSingleAnchor() ? 1 : 2;
    for (int i = 0; i < anchors * 3; ++i) {
        static const UINT kTexts[6] = {kTextFirstAnchor, kTextDate, kTextPrice, kTextSecondAnchor, kTextDate, kTextPrice};
        CRect r = m_rcLabels[i];
        mem.DrawText(LoadLangText(kTexts[i]), &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    if (old) mem.SelectObject(old);
}

bool CDlgDrawlineProprety::IsSingleAnchor() const { return IsOneClickTool(m_nType); }

void CDlgDrawlineProprety::FillAnchor(UINT dateId, UINT timeId, UINT priceId, int64_t t, double price)
{
    // A time of 0 leaves the fields at the current moment.
    tagDateTimeParts p{};
    SplitTimeInZone(t != 0 ? t : int64_t(std::time(nullptr)), p);
    CString date, time;
    date.Format(u"%04d-%02d-%02d", p.nYear, p.nMonth, p.nDay);
    time.Format(u"%02d:%02d:%02d", p.nHour, p.nMinute, p.nSecond);
    if (CWnd* w = GetDlgItem(int(dateId))) w->SetWindowText(date.GetString());
    if (CWnd* w = GetDlgItem(int(timeId))) {
        w->SetWindowText(time.GetString());
        // A disabled field still holds its text and ReadAnchor still reads it, so the time of day
        // shown for a day period goes back into the anchor.
        w->EnableWindow(IsDayPeriod(m_nPeriod) ? FALSE : TRUE);
    }
    if (CWnd* w = GetDlgItem(int(priceId))) w->SetWindowText(FormatDrawPrice(price).GetString());
}

BOOL CDlgDrawlineProprety::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillAnchor(IDC_DRAW_BEGIN_DATE, IDC_DRAW_BEGIN_TIME, IDC_DRAW_BEGIN_PRICE, m_tBegin, m_dBeginPrice);
    FillAnchor(IDC_DRAW_END_DATE, IDC_DRAW_END_TIME, IDC_DRAW_END_PRICE, m_tEnd, m_dEndPrice);
    if (IsSingleAnchor()) {
        // One anchor: the second one's fields go and the buttons move up.
        for (UINT id : {IDC_DRAW_END_DATE, IDC_DRAW_END_TIME, IDC_DRAW_END_PRICE})
            if (CWnd* w = GetDlgItem(int(id))) w->ShowWindow(SW_HIDE);
        // Only the tops of these two rectangles matter: their distance, 48 dialog units turned
        // into pixels, is how far the buttons rise and how much height the window loses.
        const CRect second = MapDialogUnits(CRect(0, 50, 0, 50));
        const CRect buttons = MapDialogUnits(CRect(0, 98, 0, 98));
        const int dy = buttons.top - second.top;
        for (UINT id : {UINT(IDC_DRAW_COLOUR), UINT(IDOK), UINT(IDCANCEL)})
            if (CWnd* w = GetDlgItem(int(id))) {
                CRect rc;
                w->GetWindowRect(&rc);
                POINT tl{rc.left, rc.top};
                // GetWindowRect gives screen coordinates, but a child window is moved in its
                // parent's client coordinates. The dialog's own MoveWindow below takes the screen
                // values unchanged.
                ScreenToClient(&tl);
                w->MoveWindow(tl.x, tl.y - dy, rc.Width(), rc.Height());
            }
        CRect win;
        GetWindowRect(&win);
        MoveWindow(win.left, win.top, win.Width(), win.Height() - dy);
    }
    // The labels stand left of and above the fields they name.
    const UINT fields[2][2] = {{IDC_DRAW_BEGIN_DATE, IDC_DRAW_BEGIN_PRICE}, {IDC_DRAW_END_DATE, IDC_DRAW_END_PRICE}};
    for (int a = 0; a < 2; ++a) {
        const CRect date = ControlRect(fields[a][0]), price = ControlRect(fields[a][1]);
        // The order title, date, price must match kTexts in OnPaint; the second anchor's price
        // label, for example, is entry 1 * 3 + 2 = 5.
        m_rcLabels[a * 3] = CRect(date.left - 45, date.top - 20, date.left + 15, date.top - 5);
        m_rcLabels[a * 3 + 1] = CRect(date.left - 35, date.top, date.left - 2, date.bottom);
        m_rcLabels[a * 3 + 2] = CRect(price.left - 35, price.top, price.left - 2, price.bottom);
    }
    // Comes after the buttons have moved up, because the skinned ones copy the template buttons'
    // rectangles.
    PlaceSkinButtons();
    SetWindowText(LoadLangText(50251).GetString());
    return TRUE;
}

void CDlgDrawlineProprety::Refuse(UINT nText, UINT nControl)
{
    const CString text = LoadLangText(nText);
    if (m_onError)
        m_onError(text);
    else
        HostMessageBox(text, MB_OK | MB_ICONWARNING, this);
    // The focus is set after the message, so that the user ends up in the refused field.
    if (CWnd* w = GetDlgItem(int(nControl))) w->SetFocus();
}

// Reads one anchor, checking date, time and price in that order and stopping at the first refusal,
// so one message appears at a time. On false, t is unchanged.
bool CDlgDrawlineProprety::ReadAnchor(UINT dateId, UINT timeId, UINT priceId, int64_t& t, double& price)
{
    CString date, time, priceText;
    if (CWnd* w = GetDlgItem(int(dateId))) w->GetWindowText(date);
    if (CWnd* w = GetDlgItem(int(timeId))) w->GetWindowText(time);
    if (CWnd* w = GetDlgItem(int(priceId))) w->GetWindowText(priceText);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!ParseDrawDate(date, y, mo, d)) {
        Refuse(kTextBadDate, dateId);
        return false;
    }
    if (!ParseDrawTime(time, h, mi, s)) {
        Refuse(kTextBadTime, timeId);
        return false;
    }
    if (!ParseDrawPrice(priceText, price)) {
        Refuse(kTextBadPrice, priceId);
        return false;
    }
    // The date goes through ZoneTimeToUtc as midnight, and the time of day, cut to the period's
    // precision, is added in seconds.
    t = ZoneTimeToUtc(y, mo, d, 0, 0, 0) + TimeOfDayForPeriod(m_nPeriod, h, mi, s);
    return true;
}

void CDlgDrawlineProprety::OnOK()
{
    // Everything is read into locals first: a refusal leaves the fields as
    // they were, and the caller reads nothing unless the dialog ends with OK.
    int64_t tBegin = 0, tEnd = m_tEnd;
    // The end values start from the members because a one-anchor tool skips the second ReadAnchor;
    // its end time and price then pass through unchanged.
    double pBegin = 0, pEnd = m_dEndPrice;
    if (!ReadAnchor(IDC_DRAW_BEGIN_DATE, IDC_DRAW_BEGIN_TIME, IDC_DRAW_BEGIN_PRICE, tBegin, pBegin)) return;
    if (!IsSingleAnchor() && !ReadAnchor(IDC_DRAW_END_DATE, IDC_DRAW_END_TIME, IDC_DRAW_END_PRICE, tEnd, pEnd))
        return;
    m_tBegin = tBegin;
    m_dBeginPrice = pBegin;
    m_tEnd = tEnd;
    m_dEndPrice = pEnd;
    EndDialog(IDOK);
}

// m_crColour changes as soon as a colour is chosen, not on OK, so a caller must not use it after
// Cancel.
void CDlgDrawlineProprety::ChooseColour()
{
    COLORREF colour = m_crColour;
    if (m_chooseColour) {
        if (m_chooseColour(colour)) m_crColour = colour;
        return;
    }
    const QColor initial(int(GetRValue(colour)), int(GetGValue(colour)), int(GetBValue(colour)));
    const QColor c = QColorDialog::getColor(initial, GetWidget());
    // A cancelled chooser keeps the colour.
    if (c.isValid()) m_crColour = RGB(c.red(), c.green(), c.blue());
}

LRESULT CDlgDrawlineProprety::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    // OnPaint fills the whole client area, so the background needs no erasing.
    case WM_ERASEBKGND: return 1;
    case WM_DRAW_PROPS_OK: OnOK(); return 0;
    case WM_DRAW_PROPS_CANCEL: OnCancel(); return 0;
    case WM_DRAW_PROPS_COLOUR: ChooseColour(); return 0;
    case WM_COMMAND:
        // This is the template's own colour button; the skinned one sends WM_DRAW_PROPS_COLOUR.
        // Other commands go on to CDialog.
        if (LOWORD(wParam) == IDC_DRAW_COLOUR) {
            ChooseColour();
            return 0;
        }
        break;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
