/*
 * Keeps one process-wide table of formula functions and builds the insert-function, password and
 * note dialogs. The table's names are fixed when it is first used, while most of its titles and
 * descriptions are overwritten from the language texts by a refresh that must walk the rows in
 * table order. The insert-function dialog runs that refresh, copies the titles into a tree and
 * stores each row's index in its item, so that a selection leads back to the description. Engine
 * functions that the table lacks are worked out by comparing names and carry -1 instead of an
 * index. The PNG buttons and the tree report through private window messages, which each dialog's
 * WindowProc turns into OnOK, OnCancel or a selection update.
 */
#include "formuladlg/FormulaHelp.h"

#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaIds.h"
#include "shell/MessageBoxes.h"
#include "widgets/MemDCLy.h"
#include "formuladlg/FormulaDlgLook.h"
#include "win/QtString.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <set>

using formuladlg::ChildRect;
using formuladlg::SkinTextStyle;

namespace {

// PlaceDialogButton hands these two to the PNG buttons as their click messages; the
// insert-function and the note dialog share them.
constexpr UINT WM_HELP_OK = 0x46F;
constexpr UINT WM_HELP_CANCEL = 0x470;
// Sent, not posted, so the description and the OK button are up to date before the tree's signal
// returns.
constexpr UINT WM_HELP_TREE_SELECT = WM_USER + 0x300; // the tree's selection changed
constexpr UINT WM_HELP_TREE_ACTIVATE = WM_USER + 0x301; // double click or Enter on an item

// The categories of the table in its order: the header's built-in name and
// the entries' names as written in a formula.
struct HelpCategory
{
    // Becomes a table row of its own with kind -1 and an empty name.
    const char16_t* header;
    std::vector<const char16_t*> names;
};

// The order is part of the data: RefreshFunctionHelp gives out text numbers by position, so an
// entry added, removed or moved here shifts the texts of the rows after it.
std::vector<HelpCategory> BuiltInCategories()
{
    std::vector<HelpCategory> c = {
        {u"行情函数",
         {u"ACTIVEBUYVOL", u"ACTIVESELLVOL", u"ADVANCE",   u"AMOUNT",    u"ASKPRICE(1)", u"ASKPRICE(2)", u"ASKPRICE(3)",
          u"ASKVOL(1)",    u"ASKVOL(2)",     u"ASKVOL(3)", u"BIDVOL(1)", u"BIDVOL(2)",   u"BIDVOL(3)",   u"BIDPRICE(1)",
          u"BIDPRICE(2)",  u"BIDPRICE(3)",   u"BUYVOL",    u"CLOSE",     u"DECLINE",     u"HIGH",        u"ISBUYORDER",
          u"LOW",          u"OPEN",          u"SELLVOL",   u"VOL"}},
        {u"时间函数",
         {u"DAY", u"DATE", u"HOUR", u"MINUTE", u"MONTH", u"TIME", u"VALUEDAY(DAY,HOUR,X)", u"WEEK", u"YEAR"}},
        {u"引用函数",
         {u"BACKSET(X,N)", u"BARSCOUNT(X)", u"BARSLAST(X)", u"BARSSINCE(X)", u"COUNT(X,N)", u"DMA(X,A)", u"EMA(X,N)",
          u"HHV(X,N)", u"HHVBARS(X,N)", u"LLV(X,N)", u"LLVBARS(X,N)", u"MA(X,N)", u"REF(X,N)", u"REFBEGIN(X,N)",
          u"REFLAST(X,N)", u"SMA(X,N,M)", u"SUM(X,N)", u"SUMBARS(X,A)", u"EXTDATA(N)"}},
        {u"算术函数",
         {u"ABS(X)", u"BETWEEN(A,B,C)", u"CROSS(A,B)", u"FILTER(X,N)", u"LONGCROSS(A,B,N)", u"MAX(X,N)", u"MIN(X,N)",
          u"MOD(A,B)", u"NOT(X)", u"RANGE(A,B,C)", u"REVERSE(X)", u"SGN(X)"}},
        {u"数学函数",
         {u"ACOS(X)", u"ASIN(X)", u"ATAN(X)", u"CEILING(X)", u"COS(X)", u"EXP(X)", u"FLOOR(X)", u"INTPART(X)", u"LN(X)",
          u"LOG(X)", u"POW(A,B)", u"SIN(X)", u"SQRT(X)", u"TAN(X)"}},
        {u"逻辑函数", {u"IF(X,A,B)", u"ISDOWN", u"ISEQUAL", u"ISUP"}},
        {u"统计函数",
         {u"AVEDEV(X,N)", u"DEVSQ(X,N)", u"FORCAST(X,N)", u"STD(X,N)", u"STDP(X,N)", u"SLOPE(X,N)",
          u"VALUEAVERAGE( PRICE,VOL,PERCENT)", u"VAR(X,N)", u"VARP(X,N)"}},
        {u"指标函数",
         {u"COST(N)", u"DOWNWARD(X,N)", u"PEAK(X,N,M)", u"PEAKBARS(X,N,M)", u"SAR(N,S,M)", u"SARTURN(N,S,M)",
          u"SLOWDOWNCROSS(N, X1,X2)", u"SLOWUPCROSS(N, X1,X2)", u"TROUGH(X,N,M)", u"TROUGHBARS(X,N,M)", u"UPWARD(X,N)",
          u"ZIG(X,N)", u"TOWERVALUE(N)", u"WINNER(X)", u"WINNERTYPE(N)"}},
        {u"大盘函数", {u"INDEXA", u"INDEXADV", u"INDEXC", u"INDEXDEC", u"INDEXH", u"INDEXL", u"INDEXO", u"INDEXV"}},
        {u"常数函数", {u"CAPITAL", u"VOLUNIT"}},
        {u"绘图函数",
         {u"BUYCASE", u"COLORSTICK", u"CROSSDOT", u"CIRCLEDOT", u"LINESTICK", u"SELLCASE", u"STICK", u"VOLSTICK",
          u"LINETHICKX", u"PARTLINE", u"RGB", u"DRAWICON(CON,PRICE,N)", u"DRAWLINE(CON1,PRICE1,CON2,PRICE2,N)",
          u"DRAWTEXT(CON,PRICE,TEXT)", u"POLYLINE(CON,PRICE)", u"STICKLINE(COND,PRICE1,PRICE2,WIDTH,EMPTY)"}},
        {u"颜色函数",
         {u"COLORRED", u"COLORGREEN", u"COLORBLUE", u"COLORYELLOW", u"COLORORANGE", u"COLORPURPLE", u"COLORWHITE",
          u"COLORBLACK"}},
        {u"分布展开函数", {u"DEPLOYREF(VOL,LOW,HIGH,N)", u"DEPLOYSUM(VOL,N)", u"DEPLOYWIN(VOL,N,LTP)"}},
    };
    return c;
}

// The built-in names, kept apart from the texts (which the languages replace).
struct HelpTable
{
    // Runs parallel to names: the same index means the same function in both arrays.
    // Zero-initialised, so a description that is never filled reads as an empty text.
    tagFunctionHelp entries[kFunctionHelpCount] = {};
    // Empty for a category header. The lookups of special rows go by this name, since a title may
    // change with the language.
    CString names[kFunctionHelpCount];
};

// The target must have room for 512 characters: up to 511 are copied and the terminator follows. A
// text of 600 characters keeps its first 511, an empty one leaves just the terminator.
void CopyText(char16_t* dst, const CString& text)
{
    const int n = std::min(text.GetLength(), 511);
    for (int i = 0; i < n; ++i) dst[i] = text.GetAt(i);
    dst[n] = 0;
}

// The "---" parts the name from its short meaning; FunctionTipText and InsertTextOfTitle cut
// there. The PARTLINE and RGB texts are fixed here because RefreshFunctionHelp passes over these
// two rows.
const char16_t* kPartlineTitle = u"PARTLINE---条件画线";
const char16_t* kPartlineDescription =
    u"根据条件画线。用法:PARTLINE(PRICE,COND1,COLOR1,COND2,COLOR2...),绘制PRICE线，当COND1条件满足时,"
    u"用COLOR1颜色，当COND2条件"
    u"满足时,用COLOR2颜色，否则不绘制，从COLOR1之后的参数均可以省略，最多可以有10组条件。例如：PARTLINE(CLOSE,CLOSE>"
    u"OPEN,"
    u"RGB(255,0,0),CLOSE<OPEN,RGB(0,255,0),1,RGB(0,0,255))"
    u"表示画收盘价线，阳线时用红色，阴线时用绿色，平盘用蓝色。注意最后一个"
    u"条件为1，表示前面都不满足时必然满足这个条件。";
const char16_t* kRgbTitle = u"RGB---指定颜色";
const char16_t* kRgbDescription = u"指定颜色。用法:RGB(R,G,B),表示用三原色红(R)绿(G)蓝(B)混合组成指定颜色,"
                                  u"每种颜色值可以设定为0-255。例如RGB(255,0,0)表示红"
                                  u"色，RGB(0,0,255)表示蓝色";

// The table of the process: built once, its texts refreshed from the
// language tables (the GUI thread is its only user).
HelpTable& Table()
{
    // The lambda runs once, on the first call. Callers get a reference to the same object each
    // time, so a refresh shows through pointers handed out earlier.
    static HelpTable table = [] {
        HelpTable t;
        int i = 0;
        // Fills the next row and moves on without checking the bound: the headers and names
        // together must not exceed kFunctionHelpCount.
        auto add = [&](const CString& name, int kind, const CString& title) {
            t.names[i] = name;
            t.entries[i].kind = kind;
            CopyText(t.entries[i].title, title);
            ++i;
        };
        for (const HelpCategory& c : BuiltInCategories()) {
            add(CString(), -1, CString(c.header));
            std::vector<CString> names;
            for (const char16_t* n : c.names) names.emplace_back(n);
            // This category gets its numbered functions by loop, after CAPITAL and VOLUNIT:
            // DYNAINFO(3) to DYNAINFO(38), 36 rows, then 37 FINANCE rows.
            if (CString(c.header) == u"常数函数") {
                for (int k = 3; k <= 38; ++k) {
                    CString n;
                    n.Format(u"DYNAINFO(%d)", k);
                    names.push_back(n);
                }
                std::vector<int> order;
                for (int k = 1; k <= 12; ++k) order.push_back(k);
                // FINANCE runs 12, 14, 15, 13, 16. Sorting it would pair 13, 14 and 15 with each
                // other's texts, as the text numbers follow the row order.
                order.insert(order.end(), {14, 15, 13});
                for (int k = 16; k <= 37; ++k) order.push_back(k);
                for (int k : order) {
                    CString n;
                    n.Format(u"FINANCE(%d)", k);
                    names.push_back(n);
                }
            }
            // Until the first refresh a title is the bare name with the separator, such as
            // "MA(X,N)---", which the word lookup can already match.
            for (const CString& n : names) add(n, 0, n + u"---");
        }
        for (int k = 0; k < kFunctionHelpCount; ++k) {
            if (t.names[k] == u"PARTLINE") {
                CopyText(t.entries[k].title, kPartlineTitle);
                CopyText(t.entries[k].description, kPartlineDescription);
            } else if (t.names[k] == u"RGB") {
                CopyText(t.entries[k].title, kRgbTitle);
                CopyText(t.entries[k].description, kRgbDescription);
            }
        }
        return t;
    }();
    return table;
}

} // namespace

// The pointer stays valid for the life of the process, but the texts behind it change with each
// RefreshFunctionHelp; copy a text that must outlast one.
const tagFunctionHelp* GetFunctionHelpTable() { return Table().entries; }

// Gives an empty text both for an index out of range and for a header row.
CString FunctionHelpName(int index)
{
    if (index < 0 || index >= kFunctionHelpCount) return CString();
    return Table().names[index];
}

// Walks the table with a running text number. A header uses one number, a function two, title then
// description: row 0 takes 4182, ACTIVEBUYVOL 4183 and 4184, ACTIVESELLVOL 4185 and 4186. Titles
// and descriptions are overwritten in place, so it can be run again after a language change.
void RefreshFunctionHelp()
{
    HelpTable& t = Table();
    UINT n = 4182;
    for (int i = 0; i < kFunctionHelpCount; ++i) {
        tagFunctionHelp& e = t.entries[i];
        const CString& name = t.names[i];
        // These two rows, like TIME and LINETHICKX below, leave the running number where it is.
        // MONTH takes 4242 and 4243, TIME has its own pair, and VALUEDAY goes on with 4244;
        // advancing here would shift the texts that follow.
        if (name == u"PARTLINE" || name == u"RGB") continue;
        if (name == u"TIME") {
            CopyText(e.title, LoadLangText(4620));
            CopyText(e.description, LoadLangText(4621));
            continue;
        }
        if (name == u"LINETHICKX") {
            CopyText(e.title, LoadLangText(50259));
            CopyText(e.description, LoadLangText(50260));
            continue;
        }
        CopyText(e.title, LoadLangText(n));
        // Every function but VALUEAVERAGE has a description of its own.
        if (e.kind == 0 && name.Find(u"VALUEAVERAGE") != 0) {
            CopyText(e.description, LoadLangText(n + 1));
            n += 2;
        } else {
            // Clears VALUEAVERAGE's description; a header's is left alone, having never been
            // filled. Both move on by one number, because no description text follows their title.
            if (e.kind == 0) e.description[0] = 0;
            n += 1;
        }
    }
}

// Returns the first row whose title starts with the word, or -1. The comparison is exact, so the
// caller must pass upper case. ASKPRICE finds the row of ASKPRICE(1), the first of its three.
int FindFunctionHelpForWord(const CString& upperWord)
{
    if (upperWord.IsEmpty()) return -1;
    const tagFunctionHelp* t = GetFunctionHelpTable();
    const int len = upperWord.GetLength();
    for (int i = 0; i < kFunctionHelpShown; ++i) {
        const CString title(t[i].title);
        // The title must be longer than the word, or GetAt(len) below would read past its text.
        if (title.GetLength() <= len || title.Left(len) != upperWord) continue;
        const char16_t next = title.GetAt(len);
        // The character after the word must end the name. For "MIN" the title "MINUTE---" comes
        // first in the table, but its next character is U, so the search goes on to "MIN(X,N)---".
        if (next == u'-' || next == u'(') return i;
    }
    return -1;
}

// Splits the title at the separator into two lines: "RGB---x" becomes "RGB", a line break, "x" and
// a closing line break. A title without a separator is shown whole under the word the caller asked
// about.
CString FunctionTipText(int index, const CString& word)
{
    if (index < 0 || index >= kFunctionHelpCount) return CString();
    const CString title(GetFunctionHelpTable()[index].title);
    const int cut = title.Find(u"---");
    if (cut < 0) return word + u"\n" + title + u"\n";
    return title.Left(cut) + u"\n" + title.Mid(cut + 3) + u"\n";
}

// Takes what stands before the first "--", so "MA(X,N)---" gives "MA(X,N)". Without dashes the
// result is empty. Three names are replaced by a fuller pattern, and only when they match exactly,
// without an argument list.
CString InsertTextOfTitle(const CString& title)
{
    const int cut = title.Find(u"--");
    CString text = cut < 0 ? CString() : title.Left(cut);
    if (text == u"LINETHICK")
        text = u",LINETHICK2";
    else if (text == u"PARTLINE")
        text = u"PARTLINE(PRICE,COND1,COLOR1,COND2,COLOR2...)";
    else if (text == u"RGB")
        text = u"RGB(r , g, b)";
    return text;
}

// Returns the engine's functions minus those in the table, in the engine's order, written as the
// table writes them: upper case, with lettered arguments.
std::vector<tagExtraFunction> ExtraEngineFunctions()
{
    // The words the table covers, by the name before any "(".
    std::set<CString> covered;
    // Goes over the whole table, not just the rows shown in the tree, so a function in a row that
    // is not shown is not offered as an extra either.
    for (int i = 0; i < kFunctionHelpCount; ++i) {
        CString n = FunctionHelpName(i);
        // The argument list is cut off because the engine lists bare names; ASKPRICE(1), (2) and
        // (3) fall together into one ASKPRICE.
        const int paren = n.Find(u'(');
        if (paren >= 0) n = n.Left(paren);
        n.Trim();
        if (!n.IsEmpty()) covered.insert(n);
    }
    std::vector<tagExtraFunction> out;
    for (const FormulaFunction& f : FormulaFunctions()) {
        CString word(f.name);
        // A formula's text is read in lower case: a word with capitals
        // cannot be written, so it is not offered.
        CString lower(word);
        lower.MakeLower();
        if (lower != word) continue;
        word.MakeUpper();
        if (covered.count(word)) continue;
        CString args;
        for (int a = 0; a < f.arity; ++a) {
            if (a) args += u",";
            // Arguments are lettered from A, so an arity of 3 gives NAME(A,B,C); the 27th would
            // start at A again. With an arity of 0 the word is offered without parentheses.
            args += CString(std::u16string(1, char16_t(u'A' + (a % 26))));
        }
        out.push_back({f.arity > 0 ? word + u"(" + args + u")" : word});
    }
    return out;
}

// ---- the insert-function dialog -----------------------------------------------------

namespace {

// Sizes are in dialog units. The tree and the description are added in OnInitDialog; the two
// buttons here serve as place marks for the PNG buttons laid over them.
const DialogTemplate kInsertFunctionTemplate = {
    IDD_INSERT_FUNCTION,
    310,
    253,
    u"插入函数",
    8,
    true,
    {{IDOK, u"BUTTON", 252, 195, 42, 13, 0, u"确定"}, {IDCANCEL, u"BUTTON", 252, 222, 42, 13, 0, u"取消"}}};
RAVN5_DIALOG_TEMPLATE(kInsertFunctionTemplate);

// Unlike the other two dialogs, this one keeps its template buttons; OnInitDialog just replaces
// the captions with language texts.
const DialogTemplate kPasswordTemplate = {IDD_FORMULA_PASSWORD,
                                          147,
                                          74,
                                          u"请输入密码",
                                          8,
                                          true,
                                          {{IDOK, u"DEFBUTTON", 20, 42, 50, 13, 0, u"确定"},
                                           {IDCANCEL, u"BUTTON", 75, 42, 50, 13, 0, u"取消"},
                                           {2049, u"STATIC", 7, 18, 26, 10, 0, u"密码："},
                                           {IDC_PASSWORD_EDIT, u"EDIT", 33, 15, 92, 13, 0, u""}}};
RAVN5_DIALOG_TEMPLATE(kPasswordTemplate);

// The edit box is missing here because OnInitDialog creates it, and the two buttons mark the
// places of the PNG buttons.
const DialogTemplate kNoteTemplate = {
    IDD_FORMULA_NOTE,
    253,
    139,
    u"公式注释",
    8,
    true,
    {{IDOK, u"BUTTON", 59, 113, 50, 13, 0, u"确定"}, {IDCANCEL, u"BUTTON", 157, 113, 50, 13, 0, u"取消"}}};
RAVN5_DIALOG_TEMPLATE(kNoteTemplate);

} // namespace

namespace formuladlg {

// A PNG button over a template button, in the dialog look of the skin.
void PlaceDialogButton(CDialog& dlg, CPngButtonEx& button, UINT textId, UINT id, UINT message, UINT templateId,
                       CFont* font)
{
    // Used when the template has no such button: 60 by 22 in the top left corner.
    CRect r(0, 0, 60, 22);
    // Looked up before the new button is created, since the callers give the new button the same
    // id as the template's.
    if (CWnd* t = dlg.GetDlgItem(static_cast<int>(templateId))) {
        CRect wr;
        t->GetWindowRect(&wr);
        CPoint tl(wr.left, wr.top);
        // GetWindowRect answers in screen coordinates, while a child is placed in the dialog's
        // client coordinates. Just the corner is converted; width and height are carried over.
        dlg.ScreenToClient(&tl);
        r = CRect(tl.x, tl.y, tl.x + wr.Width(), tl.y + wr.Height());
        // Hidden, not destroyed, so that it does not show beneath the PNG button.
        t->ShowWindow(SW_HIDE);
    }
    button.Create(LoadLangText(textId), r, &dlg, id, static_cast<int>(message));
    const bool white = CUserUsageHabit::GetInstance()->GetTheme() == 1;
    button.UseDialogLook(white ? 640 : 645, font);
}

void FillDialogBackground(CWnd& wnd)
{
    // To be called from WM_PAINT only: CPaintDC marks the window as painted, which is why the
    // callers return 0 and do not pass the message on.
    CPaintDC dc(&wnd);
    CRect rc;
    wnd.GetClientRect(&rc);
    // Declared after dc and so destroyed before it, while the paint DC it was made from still
    // exists.
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(48));
}

} // namespace formuladlg

using formuladlg::FillDialogBackground;
using formuladlg::PlaceDialogButton;

// Keeps the Qt types out of the dialog's class. The raw pointers do not own: the items belong to
// the tree widget.
struct CDialogEDITZBGSHS::Tree
{
    CWnd wnd;
    QTreeWidget* tree = nullptr;
    QTreeWidgetItem* selected = nullptr;
};

CDialogEDITZBGSHS::CDialogEDITZBGSHS(CWnd* pParent) : CDialog(IDD_INSERT_FUNCTION, pParent), m_tree(new Tree)
{
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
}

// Takes the window down while the members are still alive; they are destroyed after this body has
// run. The other two dialogs do the same.
CDialogEDITZBGSHS::~CDialogEDITZBGSHS() { DestroyWindow(); }

void CDialogEDITZBGSHS::DoDataExchange(CDataExchange* pDX)
{
    // The description is read-only: it only goes to the control.
    if (!pDX->m_bSaveAndValidate)
        if (CWnd* d = GetDlgItem(IDC_FUNCTION_DESCRIPTION))
            if (auto* e = qobject_cast<QPlainTextEdit*>(d->GetWidget())) e->setPlainText(ToQString(m_strDescription));
}

// Fills the controls in a fixed order: texts first, then the tree, then the signals, then the
// buttons. Connecting the signals after the filling keeps the setup from causing selection
// messages.
BOOL CDialogEDITZBGSHS::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Must come before the tree is filled, because the items take copies of the titles.
    RefreshFunctionHelp();
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    tree->setColumnCount(1);
    m_tree->tree = tree;
    m_tree->wnd.CreateOverWidget(this, tree, MapDialogUnits(CRect(8, 8, 8 + 295, 8 + 157)), IDC_FUNCTION_TREE);
    auto* desc = new QPlainTextEdit;
    desc->setReadOnly(true);
    auto* descWnd = new CWnd;
    descWnd->CreateOverWidget(this, desc, MapDialogUnits(CRect(7, 173, 7 + 236, 173 + 68)), IDC_FUNCTION_DESCRIPTION);
    // The control window lives as long as the widget it stands for.
    QObject::connect(desc, &QObject::destroyed, [descWnd] { delete descWnd; });

    const tagFunctionHelp* t = GetFunctionHelpTable();
    // Makes an item and stores the table index with it. One made without a parent belongs to
    // nobody until addTopLevelItem hands it to the tree.
    auto item = [](QTreeWidgetItem* parent, const char16_t* text, int data) {
        auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
        it->setText(0, QString::fromUtf16(text));
        it->setData(0, Qt::UserRole, data);
        return it;
    };
    // First the whole list sorted by text, then the categories in table order.
    auto* all = item(nullptr, u"", 0);
    all->setText(0, ToQString(LoadLangText(4933)));
    tree->addTopLevelItem(all);
    for (int i = 0; i < kFunctionHelpShown; ++i)
        if (t[i].kind == 0) item(all, t[i].title, i);
    all->sortChildren(0, Qt::AscendingOrder);
    QTreeWidgetItem* header = nullptr;
    // Headers are taken from the whole table but functions only up to kFunctionHelpShown, so a
    // category that lies beyond that limit appears without children.
    for (int i = 0; i < kFunctionHelpCount; ++i) {
        if (t[i].kind == -1) {
            header = item(nullptr, t[i].title, 0);
            tree->addTopLevelItem(header);
        } else if (i < kFunctionHelpShown && header) {
            item(header, t[i].title, i);
        }
    }
    // The engine's functions that the table lacks, under a category of their own.
    const std::vector<tagExtraFunction> extra = ExtraEngineFunctions();
    if (!extra.empty()) {
        auto* more = item(nullptr, u"", 0);
        more->setText(0, ToQString(LoadLangText(49001)));
        tree->addTopLevelItem(more);
        for (const tagExtraFunction& f : extra) {
            auto* it = new QTreeWidgetItem(more);
            // The separator is appended so that InsertTextOfTitle can cut this text as it cuts a
            // table title.
            it->setText(0, ToQString(f.name + u"---"));
            // No table row stands behind it: -1 makes OnSelectionChanged show the general text
            // 49002.
            it->setData(0, Qt::UserRole, -1);
        }
    }
    const HWND h = m_hWnd;
    QObject::connect(tree, &QTreeWidget::currentItemChanged,
                     [h](QTreeWidgetItem*, QTreeWidgetItem*) { ::SendMessageW(h, WM_HELP_TREE_SELECT, 0, 0); });
    // Posted, not sent: OnOK may end the dialog, and that should wait until the tree has finished
    // handling its double click.
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked,
                     [h](QTreeWidgetItem*, int) { ::PostMessageW(h, WM_HELP_TREE_ACTIVATE, 0, 0); });

    // The list and the description stand on the skin's ground as the
    // editor's and the manager's boxes do: white boxes in the black skin's
    // dark dialog read as holes in it.
    formuladlg::ApplySkinBoxLook(tree);
    formuladlg::ApplySkinBoxLook(desc);
    PlaceDialogButton(*this, m_btnOk, 23711, IDOK, WM_HELP_OK, IDOK, &m_font);
    PlaceDialogButton(*this, m_btnCancel, 23714, IDCANCEL, WM_HELP_CANCEL, IDCANCEL, &m_font);
    // Nothing is chosen yet; OnSelectionChanged enables it once a function is current.
    m_btnOk.EnableAndRefresh(FALSE);
    SetWindowText(LoadLangText(4076));
    tree->setFocus();
    return TRUE;
}

// Brings the OK button, the selected text and the description into line with the tree's current
// item. An item with a parent is a function, one without is a category.
void CDialogEDITZBGSHS::OnSelectionChanged()
{
    QTreeWidgetItem* it = m_tree->tree ? m_tree->tree->currentItem() : nullptr;
    m_tree->selected = it;
    const bool function = it && it->parent();
    if (function)
        m_btnOk.EnableAndRefresh(TRUE);
    else if (m_btnOk.IsWindowEnabled())
        m_btnOk.EnableAndRefresh(FALSE);
    // Set for a category too, so this text alone does not tell that a function is chosen; the
    // state of the OK button does.
    m_strSelected = it ? FromQString(it->text(0)) : CString();
    // Categories carry 0, as does the case without an item. Row 0 is the first header, whose
    // description is never filled, so the box goes empty.
    const int index = it ? it->data(0, Qt::UserRole).toInt() : 0;
    if (index >= 0 && index < kFunctionHelpShown)
        m_strDescription = CString(GetFunctionHelpTable()[index].description);
    else
        m_strDescription = LoadLangText(49002);
    UpdateData(FALSE);
}

// Checks just that some text is selected. What keeps a category from being accepted is the
// IsOkEnabled test that WindowProc makes before each call.
void CDialogEDITZBGSHS::OnOK()
{
    if (!m_strSelected.IsEmpty()) {
        EndDialog(IDOK);
        return;
    }
    ShowMessageBoxOwned(LoadLangText(4727), MB_OK, nullptr);
}

// The handle is checked first so the question can be asked before the button exists; the answer is
// then false.
bool CDialogEDITZBGSHS::IsOkEnabled() const { return m_btnOk.GetSafeHwnd() && m_btnOk.IsWindowEnabled(); }

LRESULT CDialogEDITZBGSHS::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HELP_TREE_SELECT: OnSelectionChanged(); return 0;
    case WM_HELP_TREE_ACTIVATE:
    case WM_HELP_OK:
        if (IsOkEnabled()) OnOK();
        return 0;
    case WM_HELP_CANCEL: OnCancel(); return 0;
    case WM_COMMAND:
        // Enter acts as OK only while a function is chosen.
        if (LOWORD(wParam) == IDOK) {
            if (IsOkEnabled()) OnOK();
            // Returned even when OK is disabled, so the base class does not see the command and
            // end the dialog itself.
            return 0;
        }
        break;
    case WM_PAINT: FillDialogBackground(*this); return 0;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// Searches from the second top item, skipping the whole list, so the function is selected within
// its own category. Headers are not compared; an index that no child carries gives false. Changing
// the current item runs OnSelectionChanged before this returns.
bool CDialogEDITZBGSHS::SelectEntry(int index)
{
    if (!m_tree->tree) return false;
    for (int top = 1; top < m_tree->tree->topLevelItemCount(); ++top) {
        QTreeWidgetItem* h = m_tree->tree->topLevelItem(top);
        for (int c = 0; c < h->childCount(); ++c)
            if (h->child(c)->data(0, Qt::UserRole).toInt() == index) {
                m_tree->tree->setCurrentItem(h->child(c));
                return true;
            }
    }
    return false;
}

// Counts the tree's top items, not table rows: 0 is the whole list, 1 the first category.
// Selecting one disables OK.
bool CDialogEDITZBGSHS::SelectHeader(int headerIndex)
{
    if (!m_tree->tree || headerIndex < 0 || headerIndex >= m_tree->tree->topLevelItemCount()) return false;
    m_tree->tree->setCurrentItem(m_tree->tree->topLevelItem(headerIndex));
    return true;
}

// Skips the whole list at 0, which would return the table's functions twice. The engine's extras
// are included.
std::vector<CString> CDialogEDITZBGSHS::GetTreeFunctionTexts() const
{
    std::vector<CString> out;
    if (!m_tree->tree) return out;
    for (int top = 1; top < m_tree->tree->topLevelItemCount(); ++top) {
        QTreeWidgetItem* h = m_tree->tree->topLevelItem(top);
        for (int c = 0; c < h->childCount(); ++c) out.push_back(FromQString(h->child(c)->text(0)));
    }
    return out;
}

// ---- the password prompt ---------------------------------------------------------------

bool PasswordsEqual(const CString& a, const CString& b)
{
    // Every character of the longer text is looked at whatever the answer.
    const int n = std::max(a.GetLength(), b.GetLength());
    // Starts with the lengths, so texts of different length can never come out equal: "ab" against
    // "abc" gives 2 ^ 3 = 1. Two empty texts leave 0 and are equal.
    unsigned diff = static_cast<unsigned>(a.GetLength() ^ b.GetLength());
    for (int i = 0; i < n; ++i) {
        const unsigned x = i < a.GetLength() ? a.GetAt(i) : 0u;
        const unsigned y = i < b.GetLength() ? b.GetAt(i) : 0u;
        // Differences are only ever added to diff, and the loop has no early exit, so its length
        // does not show where the first mismatch lies.
        diff |= x ^ y;
    }
    return diff == 0;
}

CDialogGSGLMM::CDialogGSGLMM(CWnd* pParent) : CDialog(IDD_FORMULA_PASSWORD, pParent) {}

CDialogGSGLMM::~CDialogGSGLMM()
{
    DestroyWindow();
    // The typed and expected passwords do not outlive the prompt.
    m_strTyped.Empty();
    m_strExpected.Empty();
}

// The control is bound to m_edit before its text is exchanged; OnInitDialog and OnOK use m_edit
// afterwards.
void CDialogGSGLMM::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_PASSWORD_EDIT, m_edit);
    DDX_Text(pDX, IDC_PASSWORD_EDIT, m_strTyped);
}

BOOL CDialogGSGLMM::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Needs m_edit to be bound already, so it follows the base class's OnInitDialog.
    m_edit.ModifyStyle(0, ES_PASSWORD);
    m_edit.SetFocus();
    UpdateData(FALSE);
    SetWindowText(LoadLangText(4156));
    if (CWnd* w = GetDlgItem(2049)) w->SetWindowText(LoadLangText(4157));
    if (CWnd* w = GetDlgItem(IDOK)) w->SetWindowText(LoadLangText(4649));
    if (CWnd* w = GetDlgItem(IDCANCEL)) w->SetWindowText(LoadLangText(2062));
    // FALSE because the focus was set above; by the dialog convention TRUE would let the default
    // focus replace it.
    return FALSE;
}

// Ends the dialog only on a match with m_strExpected, which the caller must set beforehand; an
// empty one is matched by an empty entry. After a mismatch the prompt stays open for another try.
void CDialogGSGLMM::OnOK()
{
    // Fetches the typed text from the control; without it the comparison would use the text from
    // before the typing.
    UpdateData(TRUE);
    if (!PasswordsEqual(m_strTyped, m_strExpected)) {
        ShowMessageBoxOwned(LoadLangText(4728), MB_OK, nullptr);
        m_edit.SetFocus();
        return;
    }
    EndDialog(IDOK);
}

// ---- the note dialog ---------------------------------------------------------------

CDialogLOGGSSM::CDialogLOGGSSM(CWnd* pParent) : CDialog(IDD_FORMULA_NOTE, pParent)
{
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
}

CDialogLOGGSSM::~CDialogLOGGSSM() { DestroyWindow(); }

// Reads m_bReadOnly, m_strText and m_nCaptionKind once, so the caller must set them before the
// dialog opens.
BOOL CDialogLOGGSSM::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* edit = new QPlainTextEdit;
    m_wndEdit.CreateOverWidget(this, edit, MapDialogUnits(CRect(7, 7, 7 + 239, 7 + 99)), IDC_NOTE_EDIT);
    edit->setReadOnly(m_bReadOnly == 1);
    edit->setPlainText(ToQString(m_strText));
    formuladlg::ApplySkinBoxLook(edit);
    SetWindowText(LoadLangText(m_nCaptionKind == 1 ? 4078 : 4074));
    PlaceDialogButton(*this, m_btnOk, 4649, IDOK, WM_HELP_OK, IDOK, &m_font);
    PlaceDialogButton(*this, m_btnCancel, 2062, IDCANCEL, WM_HELP_CANCEL, IDCANCEL, &m_font);
    edit->setFocus();
    return TRUE;
}

// Copies the box back into m_strText. Cancel does not come through here and leaves the caller's
// text as it was.
void CDialogLOGGSSM::OnOK()
{
    if (auto* e = qobject_cast<QPlainTextEdit*>(m_wndEdit.GetWidget())) m_strText = FromQString(e->toPlainText());
    EndDialog(IDOK);
}

LRESULT CDialogLOGGSSM::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HELP_OK: OnOK(); return 0;
    case WM_HELP_CANCEL: OnCancel(); return 0;
    case WM_COMMAND:
        // Enter is a line break in the text, not the end of the dialog.
        if (LOWORD(wParam) == IDOK && lParam == 0) {
            // The break goes in only while the box has the focus and can be edited, and replaces
            // any selected text. Otherwise Enter is swallowed, so it does not close the dialog
            // either.
            if (auto* e = qobject_cast<QPlainTextEdit*>(m_wndEdit.GetWidget()))
                if (e->hasFocus() && !e->isReadOnly()) e->insertPlainText(QStringLiteral("\n"));
            return 0;
        }
        break;
    case WM_PAINT: FillDialogBackground(*this); return 0;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
