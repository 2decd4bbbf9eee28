// One language at a time: in each of the three languages the program as
// composed, logged in to the dealer, shows only texts of that language, in
// the black skin it starts in and in the white one (a case each). The test
// walks the main windows (the board in its grid and tile modes, the chart
// page in its three modes, the positions panel's tabs with a position and a
// pending order, the order ticket, the close and stop dialogs, the
// display-defaults page, the about box, the drawing palettes, the account
// summary, the formula manager with its import file dialog, the message
// centre's window, the mini window, the region capture's save dialog, the
// main menu, the system settings' two tabs, the chart's context menu with
// its indicator categories and descriptions, and the context menu of a
// drawn line) and reads every text they draw through the device context or
// hold in their controls and item views. It fails on
// - a Han character or Chinese punctuation in English;
// - a character of the other Chinese script in simplified or traditional
//   Chinese (a table of characters whose two forms differ);
// - an English text of the language tables shown in a Chinese window where
//   the table has a Chinese text for it;
// - Latin letters among a Chinese file dialog's own texts (its labels,
//   buttons, tips, filters, column titles, types and dates: all but the
//   names of files and places), unless a file pattern, an acronym or a unit;
// - an access-key mark drawn as written ("(&E)"), where the window draws
//   its texts as they are;
// - in every language, a text cut by its box: a one-line text drawn into a
//   box narrower than it, or a label's, button's or list box's text wider
//   than its control, measured in the font it is shown in.
// The order ticket's product box names the product in the language.
// RAVN5_CENSUS_DUMP=1 prints every text read and where.
#include "CensusTrades.h"

#include "orders/DlgOdd.h"
#include "orders/DlgPingCang.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "orders/TradeEntry.h"
#include "marketdata/MarketFormat.h"
#include "tradesession/ProductGroup.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "shell/DlgDefaultSetting.h"
#include "shell/DlgSysSetting.h"
#include "shell/MessageBoxes.h"
#include "drawtools/DrawToolPalette.h"
#include "formuladlg/FormulaManager.h"
#include "quoteboard/MiniModeWnd.h"
#include "shell/TitleBar.h"
#include "tradepanels/DlgAccount.h"
#include "web/MessageCentre.h"
#include "widgets/Screenshot.h"
#include "shell/RegionScreenshot.h"
#include "tradepanels/DlgIndent.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeWindows.h"
#include "web/NoticePopup.h"
#include "win/AppFolder.h"
#include "win/QtString.h"
#include "win/TextCensus.h"
#include "win/WidgetOwner.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>

#include <cxxabi.h>

#include <QTest>

#include <fstream>
#include <typeinfo>

using namespace testsupport;
using namespace census;

namespace langcensus {

// Characters whose simplified and traditional forms differ, and neither of
// which the other script writes: a simplified form in traditional Chinese,
// or a traditional one in simplified Chinese, is text of the other language.
constexpr std::pair<char16_t, char16_t> kScriptPairs[] = {
    {u'单', u'單'}, {u'买', u'買'}, {u'卖', u'賣'}, {u'价', u'價'}, {u'设', u'設'}, {u'时', u'時'},
    {u'显', u'顯'}, {u'开', u'開'}, {u'关', u'關'}, {u'仓', u'倉'}, {u'亏', u'虧'}, {u'额', u'額'},
    {u'账', u'賬'}, {u'资', u'資'}, {u'线', u'線'}, {u'图', u'圖'}, {u'数', u'數'}, {u'据', u'據'},
    {u'货', u'貨'}, {u'币', u'幣'}, {u'汇', u'匯'}, {u'损', u'損'}, {u'订', u'訂'}, {u'挂', u'掛'},
    {u'类', u'類'}, {u'询', u'詢'}, {u'录', u'錄'}, {u'认', u'認'}, {u'确', u'確'}, {u'删', u'刪'},
    {u'编', u'編'}, {u'辑', u'輯'}, {u'选', u'選'}, {u'择', u'擇'}, {u'项', u'項'}, {u'页', u'頁'},
    {u'统', u'統'}, {u'帮', u'幫'}, {u'语', u'語'}, {u'简', u'簡'}, {u'体', u'體'}, {u'条', u'條'},
    {u'标', u'標'}, {u'题', u'題'}, {u'颜', u'顏'}, {u'风', u'風'}, {u'现', u'現'}, {u'实', u'實'},
    {u'报', u'報'}, {u'历', u'歷'}, {u'笔', u'筆'}, {u'动', u'動'}, {u'态', u'態'}, {u'净', u'淨'},
    {u'总', u'總'}, {u'计', u'計'}, {u'变', u'變'}, {u'点', u'點'}, {u'击', u'擊'}, {u'输', u'輸'},
    {u'请', u'請'}, {u'错', u'錯'}, {u'误', u'誤'}, {u'网', u'網'}, {u'络', u'絡'}, {u'连', u'連'},
    {u'断', u'斷'}, {u'务', u'務'}, {u'闭', u'閉'}, {u'减', u'減'}, {u'场', u'場'}, {u'导', u'導'},
    {u'发', u'發'}, {u'进', u'進'}, {u'还', u'還'}, {u'这', u'這'}, {u'过', u'過'}, {u'对', u'對'},
    {u'应', u'應'}, {u'为', u'為'}, {u'个', u'個'}, {u'会', u'會'}, {u'没', u'沒'}, {u'长', u'長'},
    {u'间', u'間'}, {u'门', u'門'}, {u'问', u'問'}, {u'闻', u'聞'}, {u'东', u'東'}, {u'产', u'產'},
    {u'书', u'書'}, {u'华', u'華'}, {u'级', u'級'}, {u'结', u'結'}, {u'给', u'給'}, {u'红', u'紅'},
    {u'绿', u'綠'}, {u'双', u'雙'}, {u'国', u'國'}, {u'际', u'際'}, {u'伦', u'倫'}, {u'银', u'銀'},
    {u'铂', u'鉑'}, {u'钯', u'鈀'}, {u'铜', u'銅'}, {u'欧', u'歐'}, {u'镑', u'鎊'}, {u'纽', u'紐'},
    {u'兰', u'蘭'}, {u'户', u'戶'}, {u'种', u'種'}, {u'样', u'樣'}, {u'码', u'碼'},     {u'号', u'號'}, {u'称', u'稱'}, {u'与', u'與'}, {u'无', u'無'}, {u'将', u'將'},
    {u'当', u'當'}, {u'让', u'讓'}, {u'证', u'證'}, {u'详', u'詳'}, {u'细', u'細'}, {u'规', u'規'},
    {u'则', u'則'}, {u'说', u'說'}, {u'视', u'視'}, {u'览', u'覽'}, {u'读', u'讀'}, {u'写', u'寫'},
    {u'执', u'執'}, {u'盘', u'盤'}, {u'张', u'張'}, {u'涨', u'漲'},
    {u'隐', u'隱'}, {u'钟', u'鐘'}, {u'区', u'區'}, {u'换', u'換'},
};

bool IsHan(char16_t c) { return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }
// The full-width punctuation of Chinese text.
bool IsChinesePunctuation(char16_t c)
{
    return c == u'\u3001' || c == u'\u3002' || c == u'\uFF01' || c == u'\uFF08' || c == u'\uFF09' || c == u'\uFF0C' ||
           c == u'\uFF1A' || c == u'\uFF1B' || c == u'\uFF1F';
}

// A language table of the program folder: id and text, escapes undone.
std::map<unsigned, CString> ReadTable(const std::string& file)
{
    std::map<unsigned, CString> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        const unsigned id = static_cast<unsigned>(std::strtoul(line.substr(0, tab).c_str(), nullptr, 10));
        std::string text;
        for (size_t i = tab + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char n = line[i + 1];
                if (n == 'n' || n == 't' || n == '\\') {
                    text += n == 'n' ? '\n' : n == 't' ? '\t' : '\\';
                    ++i;
                    continue;
                }
            }
            text += line[i];
        }
        out.emplace(id, CString(text));
    }
    return out;
}

// The menu table's item texts by command id (the last column).
std::map<unsigned, CString> ReadMenuTable(const std::string& file)
{
    std::map<unsigned, CString> out;
    std::ifstream in(file);
    std::string line;
    unsigned popup = 1u << 31;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cols.push_back(line.substr(start, tab - start));
        cols.push_back(line.substr(start));
        if (cols.size() < 4 || cols[2] == "-") continue;
        // Pop-ups have no command: they are told apart by their place.
        const unsigned id = cols[2] == "P" ? popup++ : static_cast<unsigned>(std::strtoul(cols[2].c_str(), nullptr, 10));
        out.emplace(id, CString(cols[3]));
    }
    return out;
}

struct Language
{
    UINT command;
    int type;
    const char* name;
    const char* table;
    const char* menu;
};
const Language kLanguages[] = {
    {32860, 0, "simplified Chinese", "langGB.txt", "menuGB.txt"},
    {32861, 1, "traditional Chinese", "langBig5.txt", "menuBig5.txt"},
    {32862, 2, "English", "langEn.txt", "menuEn.txt"},
};

// English texts of the tables that the Chinese table of the same id words
// otherwise: shown in a Chinese window, each is a text left in English.
std::set<CString> EnglishOnlyTexts(const std::map<unsigned, CString>& en, const std::map<unsigned, CString>& zh)
{
    std::set<CString> out;
    for (const auto& [id, text] : en) {
        auto other = zh.find(id);
        if (other == zh.end() || other->second == text) continue;
        CString t = text;
        t.Trim();
        bool letters = false;
        for (int i = 0; i < t.GetLength(); ++i) letters |= (t[i] >= u'A' && t[i] <= u'Z') || (t[i] >= u'a' && t[i] <= u'z');
        if (letters && t.GetLength() >= 2) out.insert(t);
    }
    return out;
}

// What is wrong with a text shown in a language; empty when nothing.
std::string Fault(const CString& text, int type, const std::set<CString>& englishOnly)
{
    const char16_t* s = text.GetString();
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i) {
        if (type == 2 && IsHan(s[i])) return "Han characters in English";
        if (type == 2 && IsChinesePunctuation(s[i])) return "Chinese punctuation in English";
        for (const auto& [simplified, traditional] : kScriptPairs) {
            if (type == 1 && s[i] == simplified) return "simplified " + CString(simplified).ToUtf8() + " in traditional";
            if (type == 0 && s[i] == traditional) return "traditional " + CString(traditional).ToUtf8() + " in simplified";
        }
    }
    if (type != 2) {
        CString t = text;
        t.Trim();
        t.TrimRight(u':');
        if (englishOnly.count(t) || englishOnly.count(t + u":")) return "English left in Chinese";
    }
    return {};
}

// Whether a Chinese file dialog's own text has Latin letters that are no
// file pattern ("*.bmp"), no acronym in capitals ("BMP"), no unit of a size
// ending it after its number ("12 KB") and no access key ("(&S)"): an
// English word, or a letter of a format the toolkit did not understand (a
// "B" before the hour).
bool HasLatinWord(const CString& text)
{
    const int n = text.GetLength();
    for (int i = 0; i < n;) {
        const auto letter = [&](int k) {
            return k < n && ((text[k] >= u'A' && text[k] <= u'Z') || (text[k] >= u'a' && text[k] <= u'z'));
        };
        if (!letter(i)) {
            ++i;
            continue;
        }
        int end = i;
        bool small = false;
        while (letter(end)) small |= text[end++] >= u'a';
        const CString word = text.Mid(i, end - i);
        const bool pattern = i >= 2 && text[i - 1] == u'.' && text[i - 2] == u'*';
        const bool acronym = !small && word.GetLength() >= 2;
        const bool unit = end == n && i >= 2 && text[i - 1] == u' ' && text[i - 2] >= u'0' && text[i - 2] <= u'9' &&
                          (word == u"B" || word == u"KB" || word == u"MB" || word == u"GB" || word == u"KiB" ||
                           word == u"MiB" || word == u"GiB");
        // A button's or label's access key, underlined: "保存(&S)".
        const bool accessKey = i >= 1 && text[i - 1] == u'&' && word.GetLength() == 1;
        if (!pattern && !acronym && !unit && !accessKey) return true;
        i = end;
    }
    return false;
}

// Whether a text shows an access-key mark as written: an "&" right before a
// letter or digit.
bool ShowsAccessMark(const CString& text)
{
    for (int i = 0; i + 1 < text.GetLength(); ++i) {
        const char16_t n = text[i + 1];
        if (text[i] == u'&' && ((n >= u'A' && n <= u'Z') || (n >= u'a' && n <= u'z') || (n >= u'0' && n <= u'9')))
            return true;
    }
    return false;
}

std::string ClassName(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

// Texts and where a person meets them, in the order of the walk; and the
// texts that their boxes cut, each with the widths it needed and had.
using Places = std::map<CString, std::vector<std::string>>;
struct Seen : Places
{
    Places cut;
    // The own texts of file dialogs: in Chinese none is English.
    Places dialogTexts;
    // Texts drawn as they are written, marks and all.
    Places drawnAsWritten;
};

void Note(Places& seen, const CString& text, const std::string& where)
{
    CString t = text;
    t.Trim();
    if (t.IsEmpty()) return;
    std::vector<std::string>& places = seen[text];
    if (std::find(places.begin(), places.end(), where) == places.end()) places.push_back(where);
}

std::string PlaceList(const std::vector<std::string>& places)
{
    std::string out;
    for (const std::string& p : places) out += (out.empty() ? "" : "; ") + p;
    return out;
}

std::string WindowName(QWidget* w)
{
    CWnd* wnd = WndFromWidget(w);
    return wnd ? ClassName(typeid(*wnd)) : w->metaObject()->className();
}

void NoteMenu(Seen& seen, const std::vector<tagMenuItem>& items, const std::string& where)
{
    for (const tagMenuItem& item : items) {
        // The language menu names each language in its own words.
        if (item.nId < 32860 || item.nId > 32862) Note(seen, item.strText, where);
        NoteMenu(seen, item.subItems, where);
    }
}

// The text a control shows in one line: a label's, a button's, a list box's
// chosen entry.
CString ControlText(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return FromQString(b->text());
    if (auto* l = qobject_cast<QLabel*>(w)) return FromQString(l->text());
    if (auto* c = qobject_cast<QComboBox*>(w)) return FromQString(c->currentText());
    return {};
}

// By how many pixels a control is too narrow for its one-line text in its
// own font (0 when it fits): what a person reads cut off at its edge.
int ControlTextOverflow(QWidget* w)
{
    if (w->width() <= 0) return 0;
    const QString text = ToQString(ControlText(w)).remove(u'&');
    if (text.trimmed().isEmpty() || text.contains(u'\n') || text.contains(u'<')) return 0;
    const int need = w->fontMetrics().horizontalAdvance(text);
    int room = w->width();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->wordWrap()) return 0;
        room = l->contentsRect().width() - 2 * l->margin();
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.editable = c->isEditable();
        room = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c).width();
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        // The mark and its gap come first.
        return std::max(0, w->sizeHint().width() - w->width());
    }
    return std::max(0, need - room);
}

// The file dialog a widget belongs to, if any.
QFileDialog* FileDialogOf(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* dlg = qobject_cast<QFileDialog*>(w)) return dlg;
    return nullptr;
}

// An item view's texts in sight: a header's titles; the rows' shown columns.
// A file dialog's names of files and places (its lists' first column, its
// side bar) are the disk's, not the dialog's own texts.
void NoteItemView(Seen& seen, QAbstractItemView* view, const std::string& where)
{
    QAbstractItemModel* model = view->model();
    if (!model) return;
    const bool inFileDialog = FileDialogOf(view) != nullptr;
    if (auto* header = qobject_cast<QHeaderView*>(view)) {
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section)) continue;
            const CString title = FromQString(model->headerData(section, header->orientation()).toString());
            Note(seen, title, where + " header");
            if (inFileDialog) Note(seen.dialogTexts, title, where + " header");
        }
        return;
    }
    auto* tree = qobject_cast<QTreeView*>(view);
    const QRect shown = view->viewport()->rect();
    for (int row = 0; row < model->rowCount(view->rootIndex()) && row < 200; ++row) {
        for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
            if ((tree && tree->isColumnHidden(column)) || (!tree && column > 0)) continue;
            const QModelIndex index = model->index(row, column, view->rootIndex());
            if (!view->visualRect(index).intersects(shown)) continue;
            const CString text = FromQString(index.data().toString());
            Note(seen, text, where + " list");
            if (inFileDialog && column > 0) Note(seen.dialogTexts, text, where + " list");
            // A column's text whole in its cell, with the margins the cell
            // keeps on both sides (a tree's first column holds its marks too).
            if (column == 0) continue;
            const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
            const int need = view->fontMetrics().horizontalAdvance(ToQString(text)) + margins,
                      room = view->visualRect(index).width();
            if (need > room)
                Note(seen.cut, text, where + " (" + std::to_string(need - room) + " px too narrow)");
        }
    }
}

// Every visible window painted whole and the texts its controls and item
// views hold; the texts drawn since the text census opened. Closes the census.
void ReadShown(Seen& seen, const std::string& scene)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) (void)top->grab();
    for (const CString& t : StopTextCensus()) {
        Note(seen, t, scene + " (drawn)");
        Note(seen.drawnAsWritten, t, scene + " (drawn)");
    }
    for (const tagCutText& cut : CutTextsOfLastCensus())
        Note(seen.cut, cut.strText, scene + " (drawn " + std::to_string(cut.nTextWidth) + " px into " +
                                        std::to_string(cut.nBoxWidth) + ")");
    for (QWidget* w : QApplication::allWidgets()) {
        if (!w->isVisible()) continue;
        const std::string where = scene + " / " + WindowName(w);
        // A file dialog's own texts: all but the names of files, folders and
        // places (the folder box and the name box).
        Places* own = nullptr;
        if (FileDialogOf(w) && w->objectName() != QLatin1String("lookInCombo")) own = &seen.dialogTexts;
        auto note = [&](const CString& text, const std::string& place) {
            Note(seen, text, place);
            if (own) Note(*own, text, place);
        };
        if (const int need = ControlTextOverflow(w)) Note(seen.cut, ControlText(w), where + " (" + std::to_string(need) + " px too narrow)");
        if (CWnd* wnd = WndFromWidget(w)) Note(seen, wnd->GetWindowTextString(), where);
        if (w->isWindow()) note(FromQString(w->windowTitle()), where + " title");
        note(FromQString(w->toolTip()), where + " tip");
        if (auto* b = qobject_cast<QAbstractButton*>(w)) note(FromQString(b->text()), where);
        if (auto* l = qobject_cast<QLabel*>(w)) note(FromQString(l->text()), where);
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) note(FromQString(c->itemText(i)), where + " list");
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) NoteItemView(seen, v, where);
    }
}

// One step of the walk: what it draws while it runs (unless the step is a
// change of language, whose windows may draw once more in the language they
// leave), and then what shows after it.
void Scene(Seen& seen, const std::string& scene, const std::function<void()>& step, bool stepCounts = true)
{
    // A pushed notice is the dealer's text in the language it was pushed in:
    // its pop-up is no window of this language's.
    CloseAllNoticePopups();
    Settle();
    if (stepCounts) StartTextCensus();
    step();
    Settle();
    if (!stepCounts) StartTextCensus();
    ReadShown(seen, scene);
}

// A stage of a walk through modal windows: its scene is read once `ready`
// says the window shows what a person reads; then `next` (if any) leads to
// the next stage's window.
struct tagModalStage
{
    std::string scene;
    std::function<bool()> ready;
    std::function<void()> next;
};

// A step that opens modal windows, one inside the other: each is read while
// it shows; after the last, each is closed again as a person's Esc closes it.
void ModalScenes(LoggedInProgram& program, Seen& seen, const std::function<void()>& open,
                 const std::vector<tagModalStage>& stages)
{
    CloseAllNoticePopups();
    Settle();
    size_t stage = 0;
    bool given_up = false;
    QElapsedTimer waiting;
    waiting.start();
    program.SetBlockHandler([&] {
        if (stage >= stages.size() || given_up) return false;
        if (!stages[stage].ready()) {
            // A window that never shows leaves the others to be closed.
            given_up = waiting.elapsed() > kEventWaitMs;
            return !given_up;
        }
        waiting.restart();
        ReadShown(seen, stages[stage].scene);
        if (stages[stage].next) {
            StartTextCensus();
            // Posted: the next window's own loop must not run inside this handler.
            QTimer::singleShot(0, stages[stage].next);
        }
        ++stage;
        return true;
    });
    StartTextCensus();
    open();
    program.SetBlockHandler({});
    if (TextCensusOpen()) (void)StopTextCensus();
    for (size_t i = stage; i < stages.size(); ++i) ADD_FAILURE() << stages[i].scene << " never showed";
    Settle();
}

// The shown top-level window of a class of the program's, if any.
template <class T>
T* ShownWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (auto* wnd = dynamic_cast<T*>(WndFromWidget(top))) return wnd;
    return nullptr;
}

// A click on a dialog's shown control, as the mouse gives it.
void ClickControl(CWnd* dialog, UINT id)
{
    QWidget* top = dialog->GetWidget();
    for (QWidget* w : top->findChildren<QWidget*>()) {
        CWnd* wnd = WndFromWidget(w);
        if (!wnd || !w->isVisible() || wnd->GetDlgCtrlID() != int(id)) continue;
        LeftClick(top, w->mapTo(top, w->rect().center()));
        return;
    }
    ADD_FAILURE() << "no shown control " << id;
}

// The shown file dialog once a person can read its list: switched to its
// detail view (the view with types and dates, as a person chooses it with
// its button) and its folder's entries in.
QFileDialog* FileDialogInDetail()
{
    QFileDialog* dlg = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) dlg = d;
    if (!dlg) return nullptr;
    auto* detail = dlg->findChild<QAbstractButton*>(QStringLiteral("detailModeButton"));
    auto* tree = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!detail || !tree) return nullptr;
    if (!tree->isVisible()) {
        detail->click();
        return nullptr;
    }
    return tree->model() && tree->model()->rowCount(tree->rootIndex()) > 0 ? dlg : nullptr;
}

// An indicator's item reads "name    description": the name is the
// formula's identifier, the same in every language (it is what formulas
// call it by); the description is the language's.
CString WithoutFormulaName(const CString& text)
{
    const int gap = text.Find(u"    ");
    if (gap <= 0 || !CData::GetInstance()->m_kline.FindFormula(text.Left(gap))) return text;
    return text.Mid(gap + 4);
}

void NotePngMenu(Seen& seen, const CPngMenu& menu, const std::string& where)
{
    for (int i = 0; i < menu.GetItemCount(); ++i) {
        const tagPNGMENUITEM* item = menu.GetItem(i);
        if (!item) continue;
        Note(seen, WithoutFormulaName(item->strText), where);
        // The menu draws its texts as they are (a formula's name is written
        // as it is called: "W&R").
        Note(seen.drawnAsWritten, WithoutFormulaName(item->strText), where);
        if (item->pSubMenu) NotePngMenu(seen, *item->pSubMenu, where + " > " + item->strText.ToUtf8());
    }
}

// The chart's context menu as a right click opens it, with every pop-up
// (the indicators by category with their descriptions among them).
void NoteChartMenu(LoggedInProgram& program, CMainView* view, Seen& seen, const std::string& where)
{
    CBusinessWnd* chart = PageView(view, VIEW_KIND_CHART);
    ASSERT_TRUE(chart && chart->GetWidget());
    CBusinessWnd::SetActive(chart);
    bool read = false;
    program.SetBlockHandler([&] {
        CPngMenu* menu = CPngMenu::GetTrackingMenu();
        CWnd* wnd = CPngMenu::GetTrackingWindow();
        if (!menu || !wnd) return false;
        if (read) return true; // its Esc is on its way
        NotePngMenu(seen, *menu, where);
        read = true;
        wnd->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        return true;
    });
    const QSize size = chart->GetWidget()->size();
    // The chart offers its menu once its data is in.
    EXPECT_TRUE(WaitUntil([&] {
        if (!read) RightClick(chart->GetWidget(), QPoint(size.width() / 2, size.height() / 3));
        Settle();
        return read;
    }, kEventWaitMs)) << "the chart showed no context menu";
    WaitUntil([] { return CPngMenu::GetTrackingMenu() == nullptr; }, kEventWaitMs);
    program.SetBlockHandler({});
}

// A horizontal line drawn on the K-line chart as a person draws it (its
// tool chosen, a click on the chart), and the menu a right click on the line
// opens; the line goes again after.
void NoteDrawnLineMenu(LoggedInProgram& program, CMainView* view, Seen& seen, const std::string& where)
{
    CBusinessWnd* chart = PageView(view, VIEW_KIND_CHART);
    ASSERT_TRUE(chart && chart->GetWidget());
    CBusinessWnd::SetActive(chart);
    QWidget* w = chart->GetWidget();
    const QPoint at(w->width() / 3, w->height() / 4);
    chart->SendMessage(WM_COMMAND, 702, 0);
    LeftClick(w, at);
    Settle();
    bool read = false, objectMenu = false;
    program.SetBlockHandler([&] {
        CPngMenu* menu = CPngMenu::GetTrackingMenu();
        CWnd* wnd = CPngMenu::GetTrackingWindow();
        if (!menu || !wnd) return false;
        if (read) return true;
        for (int i = 0; i < menu->GetItemCount(); ++i)
            if (const tagPNGMENUITEM* item = menu->GetItem(i)) objectMenu |= item->nId == 727;
        NotePngMenu(seen, *menu, where);
        read = true;
        wnd->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        return true;
    });
    // Along the line, off the point it was placed at.
    RightClick(w, at + QPoint(40, 0));
    EXPECT_TRUE(WaitUntil([&] {
        Settle();
        return read;
    }, kEventWaitMs)) << "a right click on the drawn line showed no menu";
    EXPECT_TRUE(objectMenu) << "a right click on the drawn line showed the chart's menu, not the line's";
    WaitUntil([] { return CPngMenu::GetTrackingMenu() == nullptr; }, kEventWaitMs);
    program.SetBlockHandler({});
    chart->SendMessage(WM_COMMAND, 729, 0);
    Settle();
}

// The program in a skin, as the skin step of the colour menu applies it.
void WearSkin(CMainFrame* frame, int theme)
{
    CUserUsageHabit::GetInstance()->SetTheme(theme);
    frame->ApplyUserTheme();
    Settle();
}

// The system settings' page tab and general tab with its switches, the
// chart's context menu and a drawn line's menu.
void WalkSettingsAndChartMenu(LoggedInProgram& program, CMainFrame* frame, Seen& seen)
{
    CDlgSysSetting settings(frame);
    Scene(seen, "system settings", [&] {
        settings.Create(IDD_SYS_SETTING, frame);
        settings.ShowWindow(SW_SHOW);
    });
    Scene(seen, "system settings, general tab", [&] { settings.m_tabBar.SetCurSel(1); });
    settings.DestroyWindow();
    Settle();
    frame->SendMessage(WM_COMMAND, ID_PANE_CHART_KLINE, 0);
    Settle();
    NoteChartMenu(program, frame->GetMainView(), seen, "chart menu");
    NoteDrawnLineMenu(program, frame->GetMainView(), seen, "drawn line's menu");
}

// Switches to a language and walks the main windows in it.
Seen WalkMainWindows(LoggedInProgram& program, CMainFrame* frame, UINT languageCommand)
{
    Seen seen;
    CMainView* view = frame->GetMainView();
    Scene(seen, "the language switch", [&] {
        frame->SendMessage(WM_COMMAND, languageCommand, 0);
        Settle();
        frame->SendMessage(WM_COMMAND, 32980, 0);
    }, false);
    NoteMenu(seen, view->GetMainMenu(), "main menu");
    for (UINT mode : {ID_PANE_CHART_FENSHI, ID_PANE_CHART_TICK, ID_PANE_CHART_KLINE})
        Scene(seen, "chart mode " + std::to_string(mode), [&] {
            if (CBusinessWnd* chart = PageView(view, VIEW_KIND_CHART)) CBusinessWnd::SetActive(chart);
            frame->SendMessage(WM_COMMAND, mode, 0);
        });
    for (UINT listMode : {33230u, 33229u})
        Scene(seen, listMode == 33229 ? "board as a grid" : "board as tiles", [&] {
            if (CBusinessWnd* board = PageView(view, VIEW_KIND_BOARD)) CBusinessWnd::SetActive(board);
            frame->SendMessage(WM_COMMAND, listMode, 0);
        });
    for (int tab = 0; tab < 5; ++tab)
        Scene(seen, "positions tab " + std::to_string(tab), [&] { TradePanes().SetPositionsTab(tab); });
    TradePanes().SetPositionsTab(0);
    Settle();

    CDlgIndent* panel = GetPositionsPanel();
    const std::shared_ptr<RAVN5_CHICANG_INDENT> holding = CTradeData::GetInstance()->FindHoldingRow(
        panel->m_gridChiCang.GetItemText(panel->m_gridChiCang.GetFixedRowCount(), 11));
    if (holding) {
        Scene(seen, "close dialog", [&] { CloseDialogs().OpenCloseDialog(*holding, false); });
        CloseTradeDialogs();
        Scene(seen, "stops dialog", [&] { CloseDialogs().OpenStopsDialog(*holding, 0); });
        CloseTradeDialogs();
    } else {
        ADD_FAILURE() << "no position row to open the close and stop dialogs for";
    }
    Scene(seen, "order ticket", [] { OpenOrderDialogForSymbol(TradeCodeStringToInt("101"), 0, 1); });
    CloseTradeDialogs();

    CDlgDefaultSettingFirst defaults(frame);
    Scene(seen, "display defaults", [&] {
        defaults.Create(IDD_DEFAULT_SETTING_FIRST, frame);
        defaults.ShowWindow(SW_SHOW);
    });
    defaults.DestroyWindow();
    Settle();
    CAboutDlg about;
    Scene(seen, "about box", [&] {
        about.Create(IDD_ABOUTBOX, frame);
        about.ShowWindow(SW_SHOW);
    });
    about.DestroyWindow();
    Settle();
    CDlgDrawTool palette(frame);
    Scene(seen, "drawing palette", [&] { palette.Show(nullptr); });
    palette.Hide();
    Settle();
    // The frame's palette of all the tools, as a tool chosen through the frame brings it.
    Scene(seen, "the frame's drawing palette", [&] { frame->ShowDrawingPalette(true); });
    frame->ShowDrawingPalette(false);
    Scene(seen, "account summary", [&] { frame->SendMessage(WM_COMMAND, 33721, 0); });
    EXPECT_TRUE(GetAccountSummaryWindow() && GetAccountSummaryWindow()->IsWindowVisible());
    if (CDlgAccount* account = GetAccountSummaryWindow()) account->OnCancel();
    Scene(seen, "message centre", [&] { frame->SendMessage(WM_COMMAND, 51060, 0); });
    if (CWebPageDlg1* centre = ShownWindow<CWebPageDlg1>()) {
        // The title of the boxes its page raises.
        Note(seen, centre->GetView().m_strMsgCaption, "message centre's boxes");
        centre->OnCancel();
    } else {
        ADD_FAILURE() << "the message centre did not show";
    }
    Scene(seen, "mini window", [&] { frame->GetTitleBar().m_wndTopLogo.SendMessage(WM_TOPLOGO_MINIMODE, 0, 0); });
    if (CDlgMiniMode* mini = ShownWindow<CDlgMiniMode>())
        mini->SendMessage(WM_MINI_LEAVE, 0, 0);
    else
        ADD_FAILURE() << "the mini window did not show";
    Settle();
    EXPECT_TRUE(frame->IsWindowVisible());
    ModalScenes(program, seen, [&] { frame->SendMessage(WM_COMMAND, 33333, 0); },
                {{"formula manager", [] { return ShownWindow<CKlineIndicatorsManage>() != nullptr; },
                  [] {
                      if (auto* manager = ShownWindow<CKlineIndicatorsManage>()) ClickControl(manager, IDC_FM_IMPORT);
                  }},
                 {"formula import dialog", [] { return FileDialogInDetail() != nullptr; }, {}}});
    // A region of the screen chosen and double-clicked: the save dialog asks where.
    ModalScenes(program, seen, [&] {
        frame->SendMessage(WM_COMMAND, 40027, 0);
        if (!WaitUntil([] { return IsRegionScreenshotActive(); }, kEventWaitMs)) return;
        auto* capture = static_cast<CScreenCaptureWnd*>(GetRegionScreenshotWindow());
        capture->m_rcSelection.SetRect(100, 100, 300, 200);
        QWidget* w = capture->GetWidget();
        const QPoint at(200, 150);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, w->mapFromGlobal(at), at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &dbl);
    }, {{"region capture's save dialog", [] { return FileDialogInDetail() != nullptr; }, {}}});
    EndRegionScreenshot();
    WalkSettingsAndChartMenu(program, frame, seen);
    return seen;
}

} // namespace langcensus

using namespace langcensus;

// The census in one skin: black, the skin the program starts in, or white.
// Each skin is a case of its own, so that the two long walks can run side
// by side.
class LanguageCensus : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P(Skins, LanguageCensus, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param ? "White" : "Black"; });

TEST_P(LanguageCensus, EachLanguageShowsOnlyItsOwnTexts)
{
    const int theme = GetParam();
    const char* skin = theme ? ", white skin" : ", black skin";
    LoggedInProgram program;
    program.env.KeepShippedServerList();
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    ASSERT_GT(frame->GetToolBar().Count(), 1);
    // A screen's size, so that every bar and chart has room for its texts.
    frame->MoveWindow(0, 0, 1600, 1000);
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    // A position and a pending order, so that the panel's grids have rows
    // and the close and stop dialogs a position to show.
    PlacePositionAndPendingOrder(panel);
    if (HasFatalFailure()) return;

    const std::string folder = GetAppFolder().ToUtf8() + "/lang/";
    const std::map<unsigned, CString> english = ReadTable(folder + "langEn.txt");
    const std::map<unsigned, CString> englishMenu = ReadMenuTable(folder + "menuEn.txt");
    ASSERT_FALSE(english.empty());
    WearSkin(frame, theme);
    ASSERT_EQ(CColorManager::GetInstance()->IsWhiteSkin(), theme == 1);

    // English first: the program starts in simplified Chinese, so every
    // window has to take a new language at least once.
    for (const Language& lang : {kLanguages[2], kLanguages[1], kLanguages[0]}) {
        std::set<CString> englishOnly;
        if (lang.type != 2) {
            englishOnly = EnglishOnlyTexts(english, ReadTable(folder + lang.table));
            const std::set<CString> menu = EnglishOnlyTexts(englishMenu, ReadMenuTable(folder + lang.menu));
            englishOnly.insert(menu.begin(), menu.end());
            // The account's currency is the dealer's code ("USD"), the same
            // in every language, though a table names the currency in words.
            englishOnly.erase(CString(CTradeData::GetInstance()->GetGroup().Currency));
        }
        const Seen seen = WalkMainWindows(program, frame, lang.command);
        ASSERT_EQ(CLangPublic::GetInstance()->m_nLangType, lang.type) << lang.name;
        // Choosing a language leaves the skin as it was.
        EXPECT_EQ(CColorManager::GetInstance()->IsWhiteSkin(), theme == 1) << lang.name;
        // The ticket's product box names gold as the dealer's dictionary
        // does in this language, as the positions list does; it showed the
        // code in Chinese.
        {
            const char16_t* gold[] = {u"伦敦金", u"倫敦金", u"Spot Gold"};
            OpenOrderDialogForSymbol(TradeCodeStringToInt("101"), 0, 1);
            Settle();
            CDlgOdd* ticket = FindOrderTicket();
            ASSERT_TRUE(ticket && ticket->m_comboProduct.GetCurSel() >= 0) << lang.name;
            CString shown;
            ticket->m_comboProduct.GetLBText(ticket->m_comboProduct.GetCurSel(), shown);
            EXPECT_EQ(shown, CString(gold[lang.type])) << lang.name;
            CloseTradeDialogs();
        }
        if (std::getenv("RAVN5_CENSUS_DUMP"))
            for (const auto& [text, where] : seen)
                std::printf("[%s] %s <- %s\n", lang.name, text.ToUtf8().c_str(), PlaceList(where).c_str());
        std::map<std::string, std::vector<std::string>> faults;
        for (const auto& [text, where] : seen) {
            const std::string fault = Fault(text, lang.type, englishOnly);
            if (!fault.empty()) faults[fault].push_back("\"" + text.ToUtf8() + "\" in " + PlaceList(where));
        }
        if (lang.type != 2)
            for (const auto& [text, where] : seen.dialogTexts)
                if (HasLatinWord(text))
                    faults["Latin letters in a Chinese file dialog"].push_back("\"" + text.ToUtf8() + "\" in " + PlaceList(where));
        for (const auto& [text, where] : seen.drawnAsWritten)
            if (ShowsAccessMark(text))
                faults["an access-key mark drawn as written"].push_back("\"" + text.ToUtf8() + "\" in " + PlaceList(where));
        // Every text whole in its box: a cut one hides what it says.
        for (const auto& [text, where] : seen.cut)
            faults["text cut by its box"].push_back("\"" + text.ToUtf8() + "\" in " + PlaceList(where));
        for (const auto& [fault, list] : faults) {
            std::string all;
            for (const std::string& item : list) all += "\n  " + item;
            ADD_FAILURE() << lang.name << skin << ": " << fault << ":" << all;
        }
    }
    EXPECT_GT(english.size(), 100u);
    WearSkin(frame, 0);
}
