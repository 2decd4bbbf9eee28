#include "win/WindowCensus.h"

#include "win/PlacedTexts.h"
#include "win/QtString.h"
#include "win/Window.h"
#include "win/WidgetOwner.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

#include <cxxabi.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <typeinfo>
#include <unistd.h>

namespace {

// Filled at start-up by the subsystems and read by every census after.
std::vector<std::function<void(CensusFacts&)>>& Contributors()
{
    static std::vector<std::function<void(CensusFacts&)>> contributors;
    return contributors;
}

constexpr const char* kShownCheckProperty = "ravn5ShownCheck";

int g_requestPipe[2] = {-1, -1};
int g_sequence = 0;

QJsonArray Box(const QRect& r) { return QJsonArray{r.x(), r.y(), r.width(), r.height()}; }

QRect OnScreen(QWidget* w, const QRect& local) { return QRect(w->mapToGlobal(local.topLeft()), local.size()); }

// The class a person's window is: the program's class for its windows, the
// toolkit's for the rest.
QString ClassOf(QWidget* w)
{
    if (CWnd* wnd = WndFromWidget(w)) return QString::fromStdString(ClassNameOf(wnd));
    return QString::fromLatin1(w->metaObject()->className());
}

// A menu's text as a person reads it: mnemonic marks gone, "&&" an ampersand.
QString ReadableText(QString t)
{
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

QJsonArray ActionItems(QWidget* w, const QList<QAction*>& actions, const std::function<QRect(QAction*)>& where)
{
    QJsonArray items;
    for (QAction* a : actions) {
        if (!a->isVisible() || a->isSeparator()) continue;
        const QRect r = where(a);
        if (r.isEmpty()) continue;
        // A menu's key text follows a tab in its item's text.
        const QString text = ReadableText(a->text());
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        QJsonObject item{{"text", tab < 0 ? text : text.left(tab)},
                         {"rect", Box(OnScreen(w, r))},
                         {"enabled", a->isEnabled()},
                         {"checked", a->isCheckable() && a->isChecked()},
                         {"submenu", a->menu() != nullptr}};
        if (tab >= 0)
            item["shortcut"] = text.mid(tab + 1);
        else if (!a->shortcut().isEmpty())
            item["shortcut"] = a->shortcut().toString(QKeySequence::NativeText);
        items.append(item);
    }
    return items;
}

// The rows in sight, each shown column of a row an item of its own (a
// table's columns say what a row is: a file's type, its date).
QJsonArray ListItems(QAbstractItemView* view)
{
    QJsonArray items;
    QAbstractItemModel* model = view->model();
    if (!model) return items;
    auto* tree = qobject_cast<QTreeView*>(view);
    const int columns = tree ? model->columnCount(view->rootIndex()) : 1;
    const QRect shown = view->viewport()->rect();
    for (int row = 0; row < model->rowCount(view->rootIndex()) && items.size() < 500; ++row)
        for (int column = 0; column < columns; ++column) {
            if (tree && tree->isColumnHidden(column)) continue;
            const QModelIndex index = model->index(row, column, view->rootIndex());
            const QRect r = view->visualRect(index);
            if (!r.intersects(shown)) continue;
            items.append(QJsonObject{{"text", index.data().toString()},
                                     {"rect", Box(OnScreen(view->viewport(), r))},
                                     {"enabled", (model->flags(index) & Qt::ItemIsEnabled) != 0},
                                     {"checked", view->selectionModel() && view->selectionModel()->isSelected(index)}});
        }
    return items;
}

// A header's titles in their sections.
QJsonArray HeaderItems(QHeaderView* header)
{
    QJsonArray items;
    QAbstractItemModel* model = header->model();
    if (!model) return items;
    const bool across = header->orientation() == Qt::Horizontal;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section)) continue;
        const int at = header->sectionViewportPosition(section), size = header->sectionSize(section);
        const QRect r = across ? QRect(at, 0, size, header->height()) : QRect(0, at, header->width(), size);
        if (!r.intersects(header->viewport()->rect())) continue;
        items.append(QJsonObject{{"text", model->headerData(section, header->orientation()).toString()},
                                 {"rect", Box(OnScreen(header->viewport(), r))},
                                 {"enabled", true},
                                 {"checked", false}});
    }
    return items;
}

// A window shows once it or a window inside it was painted (a frame that its
// panes cover whole is never painted itself).
bool PaintedSinceShown(QWidget* w)
{
    if (WindowPaintedSinceShown(w)) return true;
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow() && cw->isVisible() && PaintedSinceShown(cw))
            return true;
    return false;
}

QJsonObject Describe(QWidget* w, int id, int parent)
{
    QJsonObject o{{"id", id},
                  {"parent", parent},
                  {"cls", ClassOf(w)},
                  {"rect", Box(OnScreen(w, w->rect()))},
                  {"enabled", w->isEnabled()},
                  {"focus", QApplication::focusWidget() == w}};
    if (w->isWindow()) {
        o["top"] = true;
        // The platform may make a window's X window anew in place (a change
        // of its top-most mark does): the widget keeps the first one's id,
        // its window knows the one on the screen.
        const QWindow* native = w->windowHandle();
        o["xid"] = static_cast<double>(native ? native->winId() : w->winId());
        o["active"] = w->isActiveWindow();
        o["title"] = w->windowTitle();
    }
    CWnd* wnd = WndFromWidget(w);
    if (wnd) {
        o["ctrl"] = wnd->GetDlgCtrlID();
        // Shown but not painted yet: a person sees nothing of it so far.
        if (w->isWindow() && !PaintedSinceShown(w)) o["painted"] = false;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->echoMode() != QLineEdit::Normal) {
        o["secret"] = static_cast<int>(edit->text().size());
        return o;
    }
    if (wnd)
        o["text"] = ToQString(wnd->GetWindowTextString());
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        o["text"] = edit->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        o["text"] = ReadableText(button->text());
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        o["text"] = combo->currentText();
    else if (auto* label = qobject_cast<QLabel*>(w)) // a tool tip among them
        o["text"] = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable())
        o["checked"] = button->isChecked();
    else if (const QVariant shown = w->property(kShownCheckProperty); shown.isValid())
        o["checked"] = shown.toBool();
    if (auto* menu = qobject_cast<QMenu*>(w))
        o["items"] = ActionItems(w, menu->actions(), [menu](QAction* a) { return menu->actionGeometry(a); });
    else if (auto* bar = qobject_cast<QMenuBar*>(w))
        o["items"] = ActionItems(w, bar->actions(), [bar](QAction* a) { return bar->actionGeometry(a); });
    else if (auto* header = qobject_cast<QHeaderView*>(w))
        o["items"] = HeaderItems(header);
    else if (auto* view = qobject_cast<QAbstractItemView*>(w))
        o["items"] = ListItems(view);
    return o;
}

void Walk(QWidget* w, int parent, QJsonArray& out, std::map<QWidget*, int>& ids)
{
    if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) return;
    const int id = static_cast<int>(ids.size()) + 1;
    ids[w] = id;
    out.append(Describe(w, id, parent));
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow()) Walk(cw, id, out, ids);
}

} // namespace

void ReportShownCheck(CWnd* wnd, bool checked)
{
    if (QWidget* w = wnd ? wnd->GetWidget() : nullptr) w->setProperty(kShownCheckProperty, checked);
}

void AddCensusFacts(std::function<void(CensusFacts&)> contributor) { Contributors().push_back(std::move(contributor)); }

std::string ClassNameOf(const CWnd* wnd)
{
    if (!wnd) return {};
    const char* mangled = typeid(*wnd).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string cls = status == 0 && name ? name.get() : mangled;
    // A class of one file's own is named as it is written there.
    static const std::string kAnonymous = "(anonymous namespace)::";
    for (size_t at = cls.find(kAnonymous); at != std::string::npos; at = cls.find(kAnonymous))
        cls.erase(at, kAnonymous.size());
    return cls;
}

bool WriteWindowCensus(const std::string& path)
{
    QJsonArray windows;
    std::map<QWidget*, int> ids;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) Walk(top, 0, windows, ids);

    // What the windows' last paints left on them: the census paints nothing.
    // A shown child window stands over its parent's pixels: a text the
    // parent drew where a child now stands is not on the screen (a card
    // under the page shown over it).
    auto underChild = [](QWidget* w, const QRect& r) {
        for (QObject* o : w->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            if (child && !child->isWindow() && child->isVisible() && child->geometry().contains(r)) return true;
        }
        return false;
    };
    QJsonArray texts;
    for (const tagPlacedText& t : ShownPlacedTexts()) {
        QWidget* w = t.widget.data();
        auto it = w ? ids.find(w) : ids.end();
        if (it == ids.end() || !w->rect().intersects(t.rect) || underChild(w, t.rect)) continue;
        texts.append(QJsonObject{{"window", it->second}, {"text", t.strText}, {"rect", Box(OnScreen(w, t.rect))}});
    }

    QJsonObject facts;
    CensusFacts pairs;
    for (const auto& contribute : Contributors()) contribute(pairs);
    // What the program holds, shown or not: a long session's growth.
    const WindowHoldings held = CountWindowHoldings();
    pairs.emplace_back("held_windows", std::to_string(held.windows));
    pairs.emplace_back("held_timers", std::to_string(held.timers));
    pairs.emplace_back("held_widgets", std::to_string(QApplication::allWidgets().size()));
    for (const auto& [key, value] : pairs) facts[QString::fromStdString(key)] = QString::fromStdString(value);

    QWidget* focus = QApplication::focusWidget();
    const QJsonObject census{{"seq", ++g_sequence},
                             {"pid", static_cast<int>(::getpid())},
                             {"focus", focus && ids.count(focus) ? ids[focus] : 0},
                             {"facts", facts},
                             {"windows", windows},
                             {"texts", texts}};
    const QString target = QString::fromStdString(path);
    QFile file(target + QStringLiteral(".tmp"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray bytes = QJsonDocument(census).toJson(QJsonDocument::Compact);
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written || ::rename(file.fileName().toLocal8Bit().constData(), target.toLocal8Bit().constData()) != 0) {
        file.remove();
        return false;
    }
    return true;
}

void InstallWindowCensusRequest()
{
    const char* path = std::getenv("RAVN5_CENSUS");
    if (!path || !*path || !qApp || g_requestPipe[0] >= 0) return;
    if (::pipe2(g_requestPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // From the first paint on, so that a census finds what was drawn before it was asked for.
    ArmPlacedTexts();
    const std::string target = path;
    auto* notifier = new QSocketNotifier(g_requestPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [target] {
        char buf[16];
        while (::read(g_requestPipe[0], buf, sizeof(buf)) > 0) {}
        WriteWindowCensus(target);
    });
    struct sigaction sa
    {};
    sa.sa_handler = [](int) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_requestPipe[1], &c, 1);
    };
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &sa, nullptr);
}
