/*
 * Implements the controls for editing formulas: a number edit that filters keys, a source editor
 * with colours and word tips, and a tree with colours, fonts and check boxes. ColourFormulaSource
 * compiles a text into spans, and ApplyColours hands such spans to the highlighter, which paints
 * paragraph by paragraph. Mouse moves pass through an event filter to the word lookup and the tip
 * window. Editor and tree each wrap a Qt widget whose pointer in Impl is cleared when the widget
 * is destroyed, which is why so many methods test it. Changes and clicks travel back to the parent
 * window as messages.
 */
#include "formuladlg/FormulaControls.h"

#include "core/ColorManager.h"
#include "core/KLineBar.h"
#include "core/LangPublic.h"
#include "formula/FormulaCompute.h"
#include "formuladlg/FormulaHelp.h"
#include "win/ImageList.h"
#include "win/Menu.h"
#include "win/QtString.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QPixmap>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

// ---- the number edit ------------------------------------------------------------

LRESULT CFloatEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only typed characters are filtered; other messages go straight to the base class.
    if (message != WM_CHAR) return CEdit::WindowProc(message, wParam, lParam);
    const char16_t ch = static_cast<char16_t>(wParam);
    CString text;
    GetWindowText(text);
    const bool pointAllowed = text.Find(u'.') < 0;
    bool take = false;
    if (ch >= u'0' && ch <= u'9')
        take = true;
    else if (ch == u'-')
        take = text.Find(u'-') < 0;
    else if (ch == u'.')
        take = pointAllowed;
    else if (ch == 8) // backspace
        take = true;
    // A refused character never reaches the base class, so the text stays as it was.
    if (!take) {
        QApplication::beep();
        return 0;
    }
    // The base class inserts the character first, because only the resulting text shows where it
    // landed in relation to the minus.
    const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
    // A minus stays only in front.
    GetWindowText(text);
    const int minus = text.Find(u'-');
    if (minus > 0) {
        int start = 0, end = 0;
        GetSel(start, end);
        text.Delete(minus, 1);
        SetWindowText(text);
        // Removing the minus shifts what follows it by one. Typing - after "12" gives "12-" with
        // the caret at 3; the text goes back to "12" and the caret to 2. Typing 3 before "-5"
        // gives "35" with the caret still at 1.
        const int caret = start > minus ? start - 1 : start;
        SetSel(caret, caret);
    }
    return r;
}

// Accepts an optional sign, digits and at most one point, with nothing else around them: "-1.5"
// and ".5" pass, while "", "-", "1e3" and " 1" do not. value is written only on success.
bool ParseFormulaNumber(const CString& text, float& value)
{
    const int n = text.GetLength();
    int i = 0;
    if (i < n && (text.GetAt(i) == u'+' || text.GetAt(i) == u'-')) ++i;
    int digits = 0, points = 0;
    std::string ascii;
    for (int k = 0; k < n; ++k) {
        const char16_t c = text.GetAt(k);
        if (k >= i) {
            if (c >= u'0' && c <= u'9')
                ++digits;
            else if (c == u'.')
                ++points;
            else
                return false;
        }
        // Each character that gets here is a sign, a digit or a point, so narrowing it to char
        // loses nothing.
        ascii.push_back(static_cast<char>(c));
    }
    if (digits == 0 || points > 1) return false;
    const double v = std::strtod(ascii.c_str(), nullptr);
    // The limit lies just below the largest float, so the cast that follows cannot overflow.
    if (!(v <= 3.4e38 && v >= -3.4e38)) return false;
    value = static_cast<float>(v);
    return true;
}

COLORREF FormulaTokenColour(int cls)
{
    // The value -1 stands for no colour of its own; callers must test for it before splitting it
    // into red, green and blue.
    if (cls < 0 || cls > 9) return static_cast<COLORREF>(-1);
    // On the white skin's light ground the colours meant for a white box; on
    // the black skin's dark ground the same hues light enough to be read, and
    // the plain classes in the dialog's text colour.
    static const COLORREF light[10] = {RGB(0, 0, 255),   RGB(0, 150, 0), RGB(120, 0, 0), RGB(255, 0, 0),
                                       RGB(0, 255, 255), RGB(0, 0, 120), RGB(0, 0, 0),   RGB(0, 0, 0),
                                       RGB(0, 0, 0),     RGB(0, 0, 0)};
    static const COLORREF dark[6] = {RGB(90, 170, 255), RGB(90, 200, 90), RGB(230, 130, 110),
                                     RGB(255, 90, 90),  RGB(0, 255, 255), RGB(180, 170, 255)};
    CColorManager* cm = CColorManager::GetInstance();
    if (cm->IsWhiteSkin()) return light[cls];
    // The dark table ends at class 5; classes 6 to 9 share the skin's colour 89.
    return cls < 6 ? dark[cls] : cm->GetColor(89);
}

// Compiles the source with colour recording on, without running it, and returns the recorded
// classes with their positions. spans is cleared first, so it is empty after any failure;
// paramError is set only when a parameter is refused.
bool ColourFormulaSource(const CString& source, const std::vector<tagFormulaParam>& params,
                         std::vector<tagFormulaSpan>& spans, int* paramError)
{
    spans.clear();
    if (paramError) *paramError = 0;
    if (source.IsEmpty()) return false;
    CString text(source);
    text.MakeLower();
    // The engine is constructed over bar data, and one zeroed bar is enough for compiling.
    tagKLineBar bar{};
    CFormularCompute engine(text, &bar);
    engine.RegisterSin2();
    engine.m_colorMode = 1;
    // The parameters go in before Compile, so that their names are known when the source is read.
    for (const tagFormulaParam& p : params) {
        const int r = engine.AddParameter(p.name, p.value);
        if (r != CFormularComputeParent::kParamAdded) {
            if (paramError) *paramError = 4718;
            return false;
        }
    }
    engine.Compile();
    if (engine.m_errorPos != -1 || engine.m_colorRecords.empty()) return false;
    spans.reserve(engine.m_colorRecords.size());
    for (const auto& r : engine.m_colorRecords) spans.push_back({r.cls, r.pos});
    return true;
}

// ---- the formula source control -----------------------------------------------------

namespace {

// Colours the text from a list of spans. A span has only a start; it runs up to the start of the
// next one, and the last runs to the end of the text. The list must be sorted by position, since
// the search below is binary.
class FormulaHighlighter : public QSyntaxHighlighter
{
public:
    explicit FormulaHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {}
    std::vector<tagFormulaSpan> spans;

protected:
    void highlightBlock(const QString& text) override
    {
        if (spans.empty()) return;
        const int blockStart = currentBlock().position();
        const int blockEnd = blockStart + static_cast<int>(text.size());
        // characterCount includes the closing paragraph separator, which is not part of the text.
        const int total = document()->characterCount() - 1;
        // The first span that may reach into the block.
        auto it = std::upper_bound(spans.begin(), spans.end(), blockStart,
                                   [](int p, const tagFormulaSpan& s) { return p < s.pos; });
        // With spans at 0, 5 and 9 and a paragraph starting at 7, the search finds 9; stepping
        // back to 5 picks up the span that colours 7 and 8.
        if (it != spans.begin()) --it;
        for (; it != spans.end() && it->pos < blockEnd; ++it) {
            const int start = std::clamp(static_cast<int>(it->pos), 0, total);
            const int end =
                std::clamp(std::next(it) != spans.end() ? static_cast<int>(std::next(it)->pos) : total, 0, total);
            // A span may cross paragraphs, so it is cut to this one; setFormat then takes
            // positions relative to the paragraph.
            const int a = std::max(start, blockStart), b = std::min(end, blockEnd);
            if (b <= a) continue;
            const COLORREF c = FormulaTokenColour(it->cls);
            if (c == static_cast<COLORREF>(-1)) continue;
            QTextCharFormat f;
            f.setForeground(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
            setFormat(a - blockStart, b - a, f);
        }
    }
};

// The hover tip: a small window beside the mouse, shown 200 ms after the
// last request.
class TipWindow : public QLabel
{
public:
    TipWindow() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        // The tip must not take the focus away from the editor while the user types.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setStyleSheet(QStringLiteral("QLabel { background: rgb(255,255,220); color: black; border: 1px solid "
                                     "gray; padding: 2px; }"));
        QFont f(QStringLiteral("宋体"));
        f.setPixelSize(15);
        setFont(f);
        m_timer.setSingleShot(true);
        m_timer.setInterval(200);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The offset keeps the tip from opening under the mouse pointer.
            move(m_point + QPoint(15, 15));
            adjustSize();
            show();
        });
    }
    void ShowAt(const QString& text, QPoint global)
    {
        // The lines before each line feed; a piece after the last is dropped.
        QStringList lines = text.split(QLatin1Char('\n'));
        // "A\nB\n" splits into A, B and an empty piece, and the last is removed. A text must
        // therefore end with a line feed for its last line to be shown.
        if (!lines.isEmpty()) lines.removeLast();
        m_text = lines.join(QLatin1Char('\n'));
        setText(m_text);
        m_point = global;
        // Starting a running timer restarts it, so the tip waits until the mouse has rested.
        m_timer.start();
    }
    void HideTip()
    {
        // Without stopping the timer, a tip already requested would still appear after being
        // hidden.
        m_timer.stop();
        m_text.clear();
        hide();
    }
    QString m_text;

private:
    QTimer m_timer;
    QPoint m_point;
};

bool IsAsciiAlnum(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

// The Qt side of the source editor. It filters the events of both the text edit and its viewport,
// because mouse and context menu events arrive at the viewport and key and focus events at the
// edit itself.
struct CRichEditFormular::Impl : public QObject
{
    CRichEditFormular* owner = nullptr;
    QTextEdit* edit = nullptr;
    FormulaHighlighter* highlighter = nullptr;
    std::unique_ptr<TipWindow> tip;
    QString lastText;

    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (!edit) return false;
        if (obj == edit->viewport() && e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            OnMouseMove(m->position().toPoint());
        } else if (obj == edit->viewport() && e->type() == QEvent::Leave) {
            if (tip) tip->HideTip();
        } else if (obj == edit && (e->type() == QEvent::KeyPress || e->type() == QEvent::FocusOut)) {
            if (tip) tip->HideTip();
        } else if (obj == edit->viewport() && e->type() == QEvent::ContextMenu) {
            ShowMenu(static_cast<QContextMenuEvent*>(e)->globalPos());
            // Consuming the event keeps Qt's own context menu from opening; the other events are
            // only observed and go on to the editor.
            return true;
        }
        return false;
    }

    void OnMouseMove(QPoint p)
    {
        if (!tip) tip = std::make_unique<TipWindow>();
        const QTextCursor c = edit->cursorForPosition(p);
        const int index = c.position();
        const QString all = edit->toPlainText();
        // Beyond the text's last line or past a line's end there is no word.
        const QRect r = edit->cursorRect(c);
        // cursorForPosition returns the nearest position even when the mouse is over empty space,
        // so the distance to that cursor is checked, with a tolerance of 2 pixels below and 8 to
        // the right.
        if (index >= all.size() || p.y() > r.bottom() + 2 || p.x() > r.right() + 8) {
            tip->HideTip();
            return;
        }
        const CString text = owner->TipTextAt(index);
        if (text.IsEmpty()) {
            tip->HideTip();
            return;
        }
        if (!QApplication::focusWidget()) return; // only while the program has the focus
        tip->ShowAt(ToQString(text), edit->viewport()->mapToGlobal(p));
    }

    // Builds a Qt menu from the first submenu of the language menu 447 and runs the chosen command
    // on the editor. If the resource is missing the menu stays empty and is not shown.
    void ShowMenu(QPoint global)
    {
        QMenu menu;
        std::unique_ptr<CMenu> res = LoadLangMenu(447);
        CMenu* popup = res ? res->GetSubMenu(0) : nullptr;
        const bool hasSel = edit->textCursor().hasSelection();
        for (UINT i = 0; popup && i < popup->GetMenuItemCount(); ++i) {
            const UINT id = popup->GetMenuItemID(static_cast<int>(i));
            if (id == 0) {
                menu.addSeparator();
                continue;
            }
            CString text;
            popup->GetMenuString(i, text, MF_BYPOSITION);
            // The & marks an access key in the resource text and is removed for display.
            QAction* a = menu.addAction(ToQString(text).replace(QLatin1Char('&'), QString()));
            bool enabled = true;
            switch (id) {
            case 57643: enabled = edit->document()->isUndoAvailable(); break;
            case 57635:
            case 57634:
            case 57632: enabled = hasSel; break;
            case 57637: enabled = edit->canPaste(); break;
            default: break;
            }
            // In a read-only editor just copy (57634) and select all (57642) can stay enabled.
            a->setEnabled(enabled && !(edit->isReadOnly() && id != 57634 && id != 57642));
            QObject::connect(a, &QAction::triggered, [this, id] {
                switch (id) {
                case 57643: edit->undo(); break;
                case 57635: edit->cut(); break;
                case 57634: edit->copy(); break;
                case 57637:
                    // The clipboard may have changed while the menu was open, so this is asked
                    // again.
                    if (edit->canPaste()) edit->paste();
                    break;
                case 57632: edit->textCursor().removeSelectedText(); break;
                case 57642: edit->selectAll(); break;
                default: break;
                }
            });
        }
        // exec blocks until the menu closes, so the local menu and its actions outlive the command
        // they trigger.
        if (!menu.isEmpty()) menu.exec(global);
    }
};

CRichEditFormular::CRichEditFormular() : m_impl(std::make_unique<Impl>()) { m_impl->owner = this; }

CRichEditFormular::~CRichEditFormular()
{
    // m_impl is destroyed only after this body, so the handlers connected to it still find it
    // while the window goes down.
    if (m_impl->tip) m_impl->tip->HideTip();
    DestroyWindow();
}

BOOL CRichEditFormular::Create(const RECT& rect, CWnd* parent, UINT id)
{
    auto* edit = new QTextEdit;
    edit->setAcceptRichText(false);
    edit->setLineWrapMode(QTextEdit::WidgetWidth);
    QFont f = edit->font();
    f.setPointSize(10);
    edit->setFont(f);
    m_impl->edit = edit;
    m_impl->highlighter = new FormulaHighlighter(edit->document());
    // Without tracking, Qt reports mouse moves only while a button is held, and no hover tips
    // would appear.
    edit->viewport()->setMouseTracking(true);
    edit->viewport()->installEventFilter(m_impl.get());
    edit->installEventFilter(m_impl.get());
    // The widget may be destroyed before this object; clearing the pointers turns later calls into
    // no-ops or default results.
    QObject::connect(edit, &QObject::destroyed, m_impl.get(), [impl = m_impl.get()] {
        impl->edit = nullptr;
        impl->highlighter = nullptr;
    });
    if (!CreateOverWidget(parent, edit, rect, id)) return FALSE;
    const HWND self = m_hWnd;
    // Only a change of the text is a change: re-colouring changes formats alone.
    QObject::connect(edit, &QTextEdit::textChanged, m_impl.get(), [impl = m_impl.get(), self, id] {
        if (!impl->edit) return;
        const QString now = impl->edit->toPlainText();
        if (now == impl->lastText) return;
        // Stored before the message goes out: SendMessage is synchronous, and a handler that
        // recolours the text would otherwise have the same change reported again.
        impl->lastText = now;
        // The window is looked up by its handle, and a null result simply means that nobody is
        // notified.
        CWnd* w = CWnd::FromHandle(self);
        if (w && w->GetParent())
            w->GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(self));
    });
    return TRUE;
}

CString CRichEditFormular::GetText() const
{
    return m_impl->edit ? FromQString(m_impl->edit->toPlainText()) : CString();
}

void CRichEditFormular::SetText(const CString& text)
{
    if (m_impl->edit) m_impl->edit->setPlainText(ToQString(text));
}

void CRichEditFormular::ReplaceSel(const CString& text)
{
    if (m_impl->edit) m_impl->edit->textCursor().insertText(ToQString(text));
}

void CRichEditFormular::SetSel(int start, int end)
{
    if (!m_impl->edit) return;
    QTextCursor c = m_impl->edit->textCursor();
    const int n = m_impl->edit->document()->characterCount() - 1;
    c.setPosition(std::clamp(start, 0, n));
    // A negative end means the end of the text, so SetSel(0, -1) selects everything. KeepAnchor
    // leaves the first position as the anchor, and both are clamped because Qt rejects positions
    // outside the document.
    c.setPosition(std::clamp(end < 0 ? n : end, 0, n), QTextCursor::KeepAnchor);
    m_impl->edit->setTextCursor(c);
}

void CRichEditFormular::GetSel(int& start, int& end) const
{
    start = end = 0;
    if (!m_impl->edit) return;
    const QTextCursor c = m_impl->edit->textCursor();
    // start is not greater than end, whichever way the selection was dragged.
    start = c.selectionStart();
    end = c.selectionEnd();
}

// Lines here are paragraphs counted from 0; a long paragraph wrapped over several rows counts
// once. A position outside the text gives 0.
int CRichEditFormular::LineFromChar(int pos) const
{
    if (!m_impl->edit) return 0;
    const QTextBlock b = m_impl->edit->document()->findBlock(pos);
    return b.isValid() ? b.blockNumber() : 0;
}

int CRichEditFormular::GetFirstVisibleLine() const
{
    if (!m_impl->edit) return 0;
    // A point slightly inside the top left corner hits the topmost visible text.
    const QTextCursor c = m_impl->edit->cursorForPosition(QPoint(2, 2));
    return c.block().blockNumber();
}

void CRichEditFormular::ScrollToLine(int line)
{
    if (!m_impl->edit) return;
    // A negative line becomes 0, while one past the end is invalid and leaves the scroll position
    // alone.
    const QTextBlock b = m_impl->edit->document()->findBlockByNumber(std::max(0, line));
    if (!b.isValid()) return;
    const QRectF r = m_impl->edit->document()->documentLayout()->blockBoundingRect(b);
    m_impl->edit->verticalScrollBar()->setValue(static_cast<int>(r.top()));
}

bool CRichEditFormular::CanUndo() const { return m_impl->edit && m_impl->edit->document()->isUndoAvailable(); }

std::vector<tagFormulaSpan> CRichEditFormular::GetColourSpans() const
{
    return m_impl->highlighter ? m_impl->highlighter->spans : std::vector<tagFormulaSpan>();
}

COLORREF CRichEditFormular::GetColourAt(int pos) const
{
    if (!m_impl->edit) return static_cast<COLORREF>(-1);
    const QTextBlock b = m_impl->edit->document()->findBlock(pos);
    if (!b.isValid() || !b.layout()) return static_cast<COLORREF>(-1);
    const int rel = pos - b.position();
    // The highlighter keeps its colours in the paragraph's layout and not in the text's own
    // character formats, so they are read from there.
    for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
        if (rel >= r.start && rel < r.start + r.length && r.format.hasProperty(QTextFormat::ForegroundBrush)) {
            const QColor c = r.format.foreground().color();
            return RGB(c.red(), c.green(), c.blue());
        }
    }
    return static_cast<COLORREF>(-1);
}

void CRichEditFormular::ApplyColours(const std::vector<tagFormulaSpan>& spans)
{
    // An empty list is ignored, so a source that does not compile at the moment keeps the colours
    // it had.
    if (!m_impl->highlighter || spans.empty()) return;
    m_impl->highlighter->spans = spans;
    m_impl->highlighter->rehighlight();
}

void CRichEditFormular::SetReadOnly(bool on)
{
    if (m_impl->edit) m_impl->edit->setReadOnly(on);
}

// Finds the word around an index, walking left for its start and right for its end. In
// "ma(close,5)" index 5 gives start 3 and end 8, hence "close". An index outside the text or on a
// blank, operator or bracket gives an empty string.
CString CRichEditFormular::WordAt(int index) const
{
    const CString text = GetText();
    const int n = text.GetLength();
    if (index < 0 || index >= n) return CString();
    // Left from the index while letters or digits; a character above U+007F
    // stops the walk and is taken into the word.
    int start = 0;
    for (int k = index; k >= 0; --k) {
        const char16_t c = text.GetAt(k);
        if (c > 0x7F) {
            start = k;
            break;
        }
        if (!IsAsciiAlnum(c)) {
            // When the character at the index itself is no letter or digit, start becomes index +
            // 1, which the test after the loop recognises. A walk that reaches the front of the
            // text leaves start at 0.
            start = k + 1;
            break;
        }
    }
    if (start > index) return CString(); // no word at the index
    int end = index; // one past the word
    while (end < n) {
        const char16_t c = text.GetAt(end);
        if (c > 0x7F) {
            // A character above U+007F ends the word and belongs to it, so pointing at one gives
            // nothing to its right.
            ++end;
            break;
        }
        if (!IsAsciiAlnum(c)) {
            CString sofar = text.Mid(start, end - start);
            sofar.MakeLower();
            sofar.Remove(u' ');
            static const char16_t* const kWithArgs[] = {u"finance",  u"dynainfo", u"askvol",
                                                        u"askprice", u"bidvol",   u"bidprice"};
            for (const char16_t* w : kWithArgs)
                if (sofar == w) {
                    // For these functions the arguments belong to the word: in "finance(1)" the
                    // bracket closes at 9, so end becomes 10. Without a closing bracket the word
                    // runs to the end of the text.
                    const int close = text.Find(u')', end);
                    end = close < 0 ? n : close + 1;
                    break;
                }
            break;
        }
        ++end;
    }
    CString word = text.Mid(start, end - start);
    // Blanks inside the arguments are dropped, so "finance( 1 )" and "finance(1)" give the same
    // word for the help lookup.
    word.Remove(u' ');
    word.Remove(u'\t');
    return word;
}

CString CRichEditFormular::TipTextAt(int pos) const
{
    CString word = WordAt(pos);
    word.TrimRight();
    if (word.IsEmpty()) return CString();
    word.MakeUpper();
    // The lookup gets the word in upper case; a negative index means there is no help, and the
    // empty result makes OnMouseMove hide the tip.
    const int index = FindFunctionHelpForWord(word);
    return index < 0 ? CString() : FunctionTipText(index, word);
}

CString CRichEditFormular::GetShownTip() const
{
    return m_impl->tip && m_impl->tip->isVisible() ? FromQString(m_impl->tip->m_text) : CString();
}

// ---- the colour tree --------------------------------------------------------------

namespace {

// A tree handle is the item pointer itself, so a handle must not be used once its item has been
// deleted.
QTreeWidgetItem* ItemOf(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM HandleOf(QTreeWidgetItem* i) { return reinterpret_cast<HTREEITEM>(i); }

// Draws an item in its own colour and font unless it is selected.
class ColourTreeDelegate : public QStyledItemDelegate
{
public:
    ColourTreeDelegate(QObject* parent, std::shared_ptr<CKlineColorTreeCtrl::Impl> impl)
        : QStyledItemDelegate(parent), m_impl(std::move(impl))
    {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    std::shared_ptr<CKlineColorTreeCtrl::Impl> m_impl;
};

} // namespace

// The tree's state, shared by the control, its delegate and its handlers. Colours, fonts and bold
// marks are kept in maps keyed by item pointer, so entries must go when their item goes.
struct CKlineColorTreeCtrl::Impl
{
    QTreeWidget* tree = nullptr;
    bool checkBoxes = false;
    UINT notifyMessage = 0;
    HWND owner = nullptr;
    bool filling = false; // check states set by the program are not clicks
    void Notify(int code, QTreeWidgetItem* item) const
    {
        // Nothing is sent until both a message number and an owner are set. The item travels as
        // lParam and may be null.
        if (notifyMessage && owner)
            ::SendMessageW(owner, notifyMessage, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(item));
    }
    // Removes the entries of an item and everything below it. A stale entry could otherwise pass
    // its colour on to a new item created at the same address.
    void Forget(QTreeWidgetItem* item)
    {
        for (int i = 0; i < item->childCount(); ++i) Forget(item->child(i));
        records.erase(item);
        bold.erase(item);
    }
    std::unordered_map<QTreeWidgetItem*, Color_Font> records;
    std::unordered_map<QTreeWidgetItem*, bool> bold;

    const Color_Font* RecordOf(QTreeWidgetItem* item) const
    {
        auto it = records.find(item);
        return it == records.end() ? nullptr : &it->second;
    }
    COLORREF DrawnColour(QTreeWidgetItem* item) const
    {
        const Color_Font* r = RecordOf(item);
        // The record is tested before the item is touched, so a null item, which has no record,
        // ends here with -1.
        if (!r || !item || item->isSelected()) return static_cast<COLORREF>(-1);
        return r->colour;
    }
};

void ColourTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base class fills in the defaults first; the lines below override them just for
    // unselected items that have a record.
    QStyledItemDelegate::initStyleOption(option, index);
    if (!m_impl->tree) return;
    QTreeWidgetItem* item = m_impl->tree->itemFromIndex(index);
    const Color_Font* r = m_impl->RecordOf(item);
    if (!r || (option->state & QStyle::State_Selected)) return;
    if (r->font.lfFaceName[0]) {
        QFont f(QString::fromUtf16(reinterpret_cast<const char16_t*>(r->font.lfFaceName)));
        // lfHeight is negative when it gives the character height, so its absolute value is used;
        // 0 keeps the default size.
        if (r->font.lfHeight) f.setPixelSize(std::abs(static_cast<int>(r->font.lfHeight)));
        option->font = f;
    }
    auto b = m_impl->bold.find(item);
    if (b != m_impl->bold.end() && b->second) option->font.setWeight(QFont::Bold);
    if (r->colour != static_cast<COLORREF>(-1))
        option->palette.setColor(QPalette::Text,
                                 QColor(GetRValue(r->colour), GetGValue(r->colour), GetBValue(r->colour)));
}

namespace {

// Enter in the tree goes to the tree's parent as a notification and no further.
class TreeReturnFilter : public QObject
{
public:
    TreeReturnFilter(QObject* parent, std::weak_ptr<CKlineColorTreeCtrl::Impl> impl)
        : QObject(parent), m_impl(std::move(impl))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // The weak reference yields null once the control and the other holders of Impl
                // are gone.
                auto impl = m_impl.lock();
                if (impl && impl->notifyMessage && impl->tree) {
                    impl->Notify(CKlineColorTreeCtrl::kNotifyReturn, impl->tree->currentItem());
                    // Swallowing the key keeps Enter from also reaching the tree. With no message
                    // number set, it is handled as usual.
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::weak_ptr<CKlineColorTreeCtrl::Impl> m_impl;
};

} // namespace

CKlineColorTreeCtrl::CKlineColorTreeCtrl() : m_impl(std::make_shared<Impl>()) {}

CKlineColorTreeCtrl::~CKlineColorTreeCtrl() { DestroyWindow(); }

BOOL CKlineColorTreeCtrl::Create(const RECT& rect, CWnd* parent, UINT id)
{
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    tree->setDragEnabled(false);
    tree->setItemDelegate(new ColourTreeDelegate(tree, m_impl));
    m_impl->tree = tree;
    m_impl->owner = parent ? parent->GetSafeHwnd() : nullptr;
    // This handler holds a shared reference, so Impl is still there when the widget is destroyed,
    // even after the control itself has gone.
    QObject::connect(tree, &QObject::destroyed, [impl = m_impl] {
        impl->tree = nullptr;
        impl->records.clear();
        impl->bold.clear();
    });
    std::weak_ptr<Impl> weak = m_impl;
    QObject::connect(tree, &QTreeWidget::currentItemChanged, [weak](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (auto impl = weak.lock()) impl->Notify(kNotifySelChanged, item);
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, [weak](QTreeWidgetItem* item, int) {
        if (auto impl = weak.lock()) impl->Notify(kNotifyDoubleClick, item);
    });
    QObject::connect(tree, &QTreeWidget::itemChanged, [weak](QTreeWidgetItem* item, int) {
        // itemChanged also fires for check states set by code. InsertItem and SetCheck raise
        // filling meanwhile, so those are not reported as clicks.
        if (auto impl = weak.lock(); impl && impl->checkBoxes && !impl->filling)
            impl->Notify(kNotifyCheckClicked, item);
    });
    // A right click only selects.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tree, &QWidget::customContextMenuRequested, [tree](const QPoint& at) {
        if (QTreeWidgetItem* item = tree->itemAt(at)) tree->setCurrentItem(item);
    });
    // The filter is a child of the tree and is deleted with it.
    tree->installEventFilter(new TreeReturnFilter(tree, m_impl));
    return CreateOverWidget(parent, tree, rect, id);
}

void CKlineColorTreeCtrl::SetNotifyMessage(UINT message) { m_impl->notifyMessage = message; }

void CKlineColorTreeCtrl::SetItemData(HTREEITEM item, uintptr_t data)
{
    // The value is stored as a 64-bit number, which holds a pointer-sized value without loss. The
    // next role, UserRole + 1, holds the image number.
    if (item) ItemOf(item)->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
}

uintptr_t CKlineColorTreeCtrl::GetItemData(HTREEITEM item) const
{
    return item ? static_cast<uintptr_t>(ItemOf(item)->data(0, Qt::UserRole).toULongLong()) : 0;
}

void CKlineColorTreeCtrl::SetItemText(HTREEITEM item, const CString& text)
{
    if (item) ItemOf(item)->setText(0, ToQString(text));
}

CString CKlineColorTreeCtrl::GetItemText(HTREEITEM item) const
{
    return item ? FromQString(ItemOf(item)->text(0)) : CString();
}

void CKlineColorTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (!item || !m_impl->tree) return;
    QTreeWidgetItem* i = ItemOf(item);
    // Must run before the delete, because it walks the children; deleting the item deletes them as
    // well.
    m_impl->Forget(i);
    delete i;
}

void CKlineColorTreeCtrl::DeleteAllItems()
{
    if (!m_impl->tree) return;
    m_impl->tree->clear();
    m_impl->records.clear();
    m_impl->bold.clear();
}

int CKlineColorTreeCtrl::GetRootCount() const { return m_impl->tree ? m_impl->tree->topLevelItemCount() : 0; }

HTREEITEM CKlineColorTreeCtrl::GetRootItem(int index) const
{
    // An index out of range gives a null handle, as Qt returns no item for it.
    return m_impl->tree ? HandleOf(m_impl->tree->topLevelItem(index)) : nullptr;
}

int CKlineColorTreeCtrl::GetChildCount(HTREEITEM item) const { return item ? ItemOf(item)->childCount() : 0; }

HTREEITEM CKlineColorTreeCtrl::GetChildItem(HTREEITEM item, int index) const
{
    return item ? HandleOf(ItemOf(item)->child(index)) : nullptr;
}

HTREEITEM CKlineColorTreeCtrl::GetParentItem(HTREEITEM item) const
{
    // Null for a top-level item as well as for a null handle.
    return item ? HandleOf(ItemOf(item)->parent()) : nullptr;
}

void CKlineColorTreeCtrl::Expand(HTREEITEM item)
{
    if (item) ItemOf(item)->setExpanded(true);
}

bool CKlineColorTreeCtrl::IsExpanded(HTREEITEM item) const { return item && ItemOf(item)->isExpanded(); }

void CKlineColorTreeCtrl::SortChildren(HTREEITEM parent)
{
    // A null parent stands for the top level.
    if (parent)
        ItemOf(parent)->sortChildren(0, Qt::AscendingOrder);
    else if (m_impl->tree)
        m_impl->tree->sortItems(0, Qt::AscendingOrder);
}

void CKlineColorTreeCtrl::EnsureVisible(HTREEITEM item)
{
    if (item && m_impl->tree) m_impl->tree->scrollToItem(ItemOf(item));
}

// Takes effect for items inserted afterwards, since InsertItem is where an item gets its box; set
// it before filling the tree.
void CKlineColorTreeCtrl::SetCheckBoxes(bool on) { m_impl->checkBoxes = on; }

bool CKlineColorTreeCtrl::GetCheck(HTREEITEM item) const
{
    // An item without a check box counts as unchecked.
    return item && ItemOf(item)->checkState(0) == Qt::Checked;
}

void CKlineColorTreeCtrl::SetCheck(HTREEITEM item, bool on)
{
    if (!item) return;
    m_impl->filling = true;
    ItemOf(item)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    m_impl->filling = false;
}

HTREEITEM CKlineColorTreeCtrl::InsertItem(const CString& text, HTREEITEM parent)
{
    if (!m_impl->tree) return nullptr;
    // Setting the text and the first check state changes the item, which must not look like a
    // click.
    m_impl->filling = true;
    auto* item = parent ? new QTreeWidgetItem(ItemOf(parent)) : new QTreeWidgetItem(m_impl->tree);
    item->setText(0, ToQString(text));
    if (m_impl->checkBoxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    m_impl->filling = false;
    return HandleOf(item);
}

void CKlineColorTreeCtrl::SelectItem(HTREEITEM item)
{
    if (m_impl->tree) m_impl->tree->setCurrentItem(ItemOf(item));
}

HTREEITEM CKlineColorTreeCtrl::GetSelectedItem() const
{
    return m_impl->tree ? HandleOf(m_impl->tree->currentItem()) : nullptr;
}

void CKlineColorTreeCtrl::SetItemBold(HTREEITEM item, bool bold)
{
    if (item) m_impl->bold[ItemOf(item)] = bold;
}

void CKlineColorTreeCtrl::SetItemImage(HTREEITEM item, int nImage)
{
    if (!item) return;
    QTreeWidgetItem* it = ItemOf(item);
    // The number is kept even if the image list has no such picture; the item then gets an empty
    // icon, and GetItemImage still returns the number.
    it->setData(0, Qt::UserRole + 1, nImage);
    const CBitmap* picture = m_pImages ? m_pImages->GetImage(nImage) : nullptr;
    it->setIcon(0, picture && picture->GetImage() ? QIcon(QPixmap::fromImage(*picture->GetImage())) : QIcon());
}

int CKlineColorTreeCtrl::GetItemImage(HTREEITEM item) const
{
    if (!item) return -1;
    const QVariant v = ItemOf(item)->data(0, Qt::UserRole + 1);
    return v.isValid() ? v.toInt() : -1;
}

void CKlineColorTreeCtrl::SetItemColor(HTREEITEM item, COLORREF colour)
{
    if (!item) return;
    // Creates the record if the item has none yet, so colour and font can be set in either order.
    // The repaint is needed because Qt does not know about these maps.
    m_impl->records[ItemOf(item)].colour = colour;
    if (m_impl->tree) m_impl->tree->viewport()->update();
}

void CKlineColorTreeCtrl::SetItemFont(HTREEITEM item, const LOGFONTW& font)
{
    if (!item) return;
    m_impl->records[ItemOf(item)].font = font;
    if (m_impl->tree) m_impl->tree->viewport()->update();
}

// Returns -1 for a selected item or one without a record, matching the cases in which the delegate
// leaves the base style alone.
COLORREF CKlineColorTreeCtrl::GetDrawnColour(HTREEITEM item) const { return m_impl->DrawnColour(ItemOf(item)); }
