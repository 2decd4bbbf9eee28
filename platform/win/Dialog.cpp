#include "win/Dialog.h"
#include "win/ControlMessages.h"
#include "win/Gdi.h"
#include "win/SysColors.h"

#include <algorithm>
#include <vector>
#include "win/Input.h"
#include "win/QtString.h"
#include "win/WindowKeyWatch.h"
#include "win/WindowPlacement.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDate>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QWindow>

#include <map>

CWnd* CWndFromWidget(QWidget* widget); // Window.cpp
#include <mutex>

// ---- templates ------------------------------------------------------------------

namespace {
std::mutex& TemplateLock()
{
    static std::mutex m;
    return m;
}
std::map<UINT, const DialogTemplate*>& Templates()
{
    static std::map<UINT, const DialogTemplate*> t;
    return t;
}

// The language texts of templates come from the program's text service,
// which sits above the layer; it registers itself.
DialogTextLoader g_textLoader = nullptr;
} // namespace

void SetDialogTextLoader(DialogTextLoader loader) { g_textLoader = loader; }

void RegisterDialogTemplate(const DialogTemplate* tmpl)
{
    if (!tmpl) return;
    std::lock_guard<std::mutex> lock(TemplateLock());
    Templates()[tmpl->nId] = tmpl;
}

const DialogTemplate* FindDialogTemplate(UINT nId)
{
    std::lock_guard<std::mutex> lock(TemplateLock());
    auto it = Templates().find(nId);
    return it == Templates().end() ? nullptr : it->second;
}

CRect MapDialogUnits(const CRect& dlu, int fontSize)
{
    // Base units of the 8-point dialog font: 6 pixels across, 13 down; other
    // sizes scale with the point size.
    const int size = fontSize > 0 ? fontSize : 8;
    const int bx = 6 * size, by = 13 * size; // per 8 points
    auto mx = [&](int v) { return v * bx / (4 * 8); };
    auto my = [&](int v) { return v * by / (8 * 8); };
    return CRect(mx(dlu.left), my(dlu.top), mx(dlu.right), my(dlu.bottom));
}

// ---- CDialog ----------------------------------------------------------------------

CDialog::CDialog(UINT nIDTemplate, CWnd* pParent) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParent) {}

CDialog::~CDialog()
{
    if (m_hWnd) DestroyWindow();
}

BOOL CDialog::CreateFromTemplate()
{
    const DialogTemplate* t = FindDialogTemplate(m_nIDTemplate);
    if (!t || m_hWnd) return FALSE;
    const CRect px = MapDialogUnits(CRect(0, 0, t->cx, t->cy), t->fontSize);
    if (!CreateWnd(nullptr, px, t->caption ? t->caption : u"", false)) return FALSE;
    QWidget* w = GetWidget();
    Qt::WindowFlags flags = Qt::Dialog;
    if (!t->bCaptionFrame) flags |= Qt::FramelessWindowHint;
    QWidget* owner = m_pParentWnd ? m_pParentWnd->GetWidget() : nullptr;
    // The size as WM_CREATE left it survives the change of window kind.
    const QSize size = w->size();
    w->setParent(owner ? owner->window() : nullptr, flags);
    w->resize(size);
    if (!owner) ApplyTransientOwner();
    for (const DialogItem& it : t->items) {
        const CRect r = MapDialogUnits(CRect(it.x, it.y, it.x + it.cx, it.y + it.cy), t->fontSize);
        const CString text = it.nTextId && g_textLoader ? g_textLoader(it.nTextId) : CString(it.text ? it.text : u"");
        const CString kind(it.kind ? it.kind : u"");
        std::unique_ptr<CWnd> c;
        BOOL ok = FALSE;
        if (kind == u"BUTTON" || kind == u"DEFBUTTON") {
            auto b = std::make_unique<CButton>();
            ok = b->Create(text, 0, r, this, it.nId);
            if (ok && kind == u"DEFBUTTON") static_cast<QPushButton*>(b->GetWidget())->setDefault(true);
            c = std::move(b);
        } else if (kind == u"EDIT") {
            auto e = std::make_unique<CEdit>();
            ok = e->Create(0, r, this, it.nId);
            if (ok) e->SetWindowText(text);
            c = std::move(e);
        } else if (kind == u"SysMonthCal32") {
            auto m = std::make_unique<CMonthCalCtrl>();
            ok = m->Create(0, r, this, it.nId);
            c = std::move(m);
        } else {
            auto s = std::make_unique<CStatic>();
            ok = s->Create(text, 0, r, this, it.nId);
            c = std::move(s);
        }
        if (ok) m_ownedControls.push_back(std::move(c));
    }
    // Enter and Esc wherever the focus is inside the dialog.
    m_pKeyFilter = new CWindowKeyWatch(w, [hWnd = m_hWnd, w](int key) {
        int id = 0;
        if (key == Qt::Key_Escape)
            id = IDCANCEL;
        else if (key == Qt::Key_Return || key == Qt::Key_Enter)
            id = IDOK;
        if (!id) return false;
        // The window in focus that asks for Enter (its dialog code says so)
        // gets it, as the dialog manager hands it such a key.
        if (id == IDOK)
            for (QWidget* f = QApplication::focusWidget(); f && f != w; f = f->parentWidget())
                if (CWnd* control = CWndFromWidget(f)) {
                    if (control->SendMessage(WM_GETDLGCODE, VK_RETURN, 0) & DLGC_WANTALLKEYS) return false;
                    break;
                }
        ::SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        return true;
    });
    return TRUE;
}

void CDialog::SetTransientOwner(CWnd* owner)
{
    m_hTransientOwner = owner ? owner->GetSafeHwnd() : nullptr;
    ApplyTransientOwner();
}

CWnd* CDialog::GetTransientOwner() const { return CWnd::FromHandle(m_hTransientOwner); }

void CDialog::ApplyTransientOwner()
{
    QWidget* w = GetWidget();
    CWnd* owner = GetTransientOwner();
    if (!w || !w->isWindow() || !owner || !owner->GetWidget() || owner == this) return;
    QWidget* top = owner->GetWidget()->window();
    // Both need their window-system windows for the link.
    (void)w->winId();
    (void)top->winId();
    if (w->windowHandle() && top->windowHandle()) w->windowHandle()->setTransientParent(top->windowHandle());
}

void CDialog::CenterOnOwner()
{
    CWnd* ownerWnd = m_pParentWnd;
    if (!ownerWnd) ownerWnd = GetTransientOwner();
    CentreOnOwner(this, ownerWnd);
}

void CDialog::ShowCentred()
{
    if (!GetWidget()) return;
    if (!GetWidget()->isVisible()) CenterOnOwner();
    ShowWindow(SW_SHOW);
}

void CDialog::ShowAndInit(bool show)
{
    SendMessage(WM_INITDIALOG, 0, 0);
    // Centred on the size the initialisation gave it.
    CenterOnOwner();
    if (show && m_hWnd && GetWidget()) {
        GetWidget()->show();
        TakeFocus();
    }
}

void CDialog::TakeFocus()
{
    QWidget* w = GetWidget();
    if (!w || !w->isWindow() || !w->isVisible()) return;
    if (!m_bHasFocusBefore) {
        CWnd* before = nullptr;
        for (QWidget* f = QApplication::focusWidget(); f && !before; f = f->parentWidget()) before = CWndFromWidget(f);
        if (before && !w->isAncestorOf(before->GetWidget())) {
            m_hFocusBefore = before->GetSafeHwnd();
            m_bHasFocusBefore = true;
        }
    }
    w->raise();
    w->activateWindow();
    // The keyboard goes inside the dialog: to the control the dialog gave it
    // (it comes back with the activation), else to its first control that
    // takes the keyboard (a label before it never does).
    QWidget* f = w->focusWidget();
    if (!f || (f != w && !w->isAncestorOf(f))) {
        QWidget* first = w->nextInFocusChain();
        while (first && first != w && w->isAncestorOf(first) &&
               (!(first->focusPolicy() & Qt::TabFocus) || !first->isEnabled() || !first->isVisible()))
            first = first->nextInFocusChain();
        if (first && first != w && w->isAncestorOf(first))
            first->setFocus(Qt::ActiveWindowFocusReason);
        else
            w->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void CDialog::GiveFocusBack()
{
    CWnd* before = m_bHasFocusBefore ? CWnd::FromHandle(m_hFocusBefore) : nullptr;
    m_bHasFocusBefore = false;
    QWidget* w = GetWidget();
    QWidget* target = before ? before->GetWidget() : nullptr;
    QWidget* active = QApplication::activeWindow();
    if (!target || !target->isVisible()) {
        // The window the keyboard came from is gone or hidden (a login window
        // that closed while a notice pop-up was in front): rather than leave
        // the keyboard nowhere, the main window takes it, as the platform
        // activates the next window in line.
        if (!active || active == w)
            if (CWnd* next = FindLargestShownWindow(this, false)) next->GetWidget()->activateWindow();
        return;
    }
    // The keyboard goes back unless the person has gone on to a third window
    // meanwhile (the activation of this one may still be on its way: the
    // window it came from may still count as the active one).
    if (active && w && active != w && !w->isAncestorOf(active) && active != target->window()) return;
    // A window still active needs no new activation (which, arriving late,
    // would take the keyboard from a window shown meanwhile).
    if (active != target->window()) target->window()->activateWindow();
    target->setFocus(Qt::ActiveWindowFocusReason);
}

namespace {

// The modal dialogs whose loops run now, innermost last. Windows live on the
// one GUI thread, and the nesting of its loops is the thread's own state:
// this list mirrors it.
std::vector<CDialog*> g_runningModals;

} // namespace

// A dialog already ended waits only for its loop to return: it runs no more,
// and ending it again would overwrite the answer it was given (an OK click
// read as a cancel when a timer came between the click and the loop's return).
int GetRunningModalCount()
{
    return static_cast<int>(
        std::count_if(g_runningModals.begin(), g_runningModals.end(), [](CDialog* d) { return d->IsModalRunning(); }));
}

void EndRunningModals(int nResult)
{
    const std::vector<CDialog*> running = g_runningModals;
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        if (std::find(g_runningModals.begin(), g_runningModals.end(), *it) != g_runningModals.end() &&
            (*it)->IsModalRunning())
            (*it)->EndDialog(nResult);
}

INT_PTR CDialog::DoModal()
{
    if (!CreateFromTemplate()) return -1;
    m_nModalResult = -1;
    QEventLoop loop;
    m_pLoop = &loop;
    GetWidget()->setWindowModality(Qt::ApplicationModal);
    ShowAndInit(true);
    // EndDialog may already have run during the initialisation.
    if (m_hWnd && m_pLoop) {
        g_runningModals.push_back(this);
        loop.exec(QEventLoop::DialogExec);
        g_runningModals.erase(std::remove(g_runningModals.begin(), g_runningModals.end(), this), g_runningModals.end());
    }
    m_pLoop = nullptr;
    const int result = m_nModalResult;
    DestroyWindow();
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParent)
{
    m_nIDTemplate = nIDTemplate;
    if (pParent) m_pParentWnd = pParent;
    if (!CreateFromTemplate()) return FALSE;
    const DialogTemplate* t = FindDialogTemplate(m_nIDTemplate);
    ShowAndInit(t && t->bVisible);
    return TRUE;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    if (GetWidget()) GetWidget()->hide();
    GiveFocusBack();
    if (m_pLoop) {
        m_pLoop->exit(nResult);
        m_pLoop = nullptr;
    }
}

BOOL CDialog::DestroyWindow()
{
    if (GetWidget() && GetWidget()->isVisible()) {
        GetWidget()->hide();
        GiveFocusBack();
    }
    delete m_pKeyFilter;
    m_pKeyFilter = nullptr;
    if (m_pLoop) {
        m_pLoop->exit(m_nModalResult);
        m_pLoop = nullptr;
    }
    const BOOL r = CWnd::DestroyWindow();
    m_ownedControls.clear();
    return r;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // An activation asked for while the dialog showed that arrives after it
    // was hidden again goes back to the window that had the keyboard.
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && GetWidget() && GetWidget()->isWindow() &&
        !GetWidget()->isVisible()) {
        CWnd* before = CWnd::FromHandle(m_hFocusBefore);
        if (QWidget* target = before ? before->GetWidget() : nullptr; target && target->isVisible()) {
            target->window()->activateWindow();
            target->setFocus(Qt::ActiveWindowFocusReason);
        }
    }
    if (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP ||
        message == WM_CAPTURECHANGED) {
        if (m_captionDrag.Handle(*this, message, lParam)) return 0;
    }
    LRESULT r = 0;
    if (DispatchFromMap(message, wParam, lParam, r)) return r;
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
            OnOK();
        else if (LOWORD(wParam) == IDCANCEL)
            OnCancel();
        return 0;
    case WM_CLOSE:
        // The close box and Alt+F4 come as the system's close command.
        if (!m_bInClose) {
            m_bInClose = true;
            WindowProc(WM_SYSCOMMAND, SC_CLOSE, 0);
            m_bInClose = false;
        }
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) OnCancel();
        return 0;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_PAINT: {
        // A dialog that paints nothing of its own shows a plain dialog's face,
        // as the system's dialog class erases it: the window's pixels would
        // otherwise stay undefined (black, or what lay under it), hiding the
        // dark labels of its template.
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
        return 0;
    }
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---- controls -----------------------------------------------------------------------

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* e = new QLineEdit;
    e->setFrame(true);
    m_dwStyle = style;
    if (!CreateOverWidget(parent, e, rect, id)) return FALSE;
    if (style & ES_RIGHT)
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else if (style & ES_CENTER)
        e->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    ApplyStyle();
    if (m_bRouteInput) AttachRouting();
    return TRUE;
}

void CEdit::ApplyStyle()
{
    auto* e = qobject_cast<QLineEdit*>(GetWidget());
    if (!e) return;
    e->setEchoMode(m_dwStyle & ES_PASSWORD ? QLineEdit::Password : QLineEdit::Normal);
    // A routed edit filters typed characters in its window procedure, where
    // a subclass may widen the rule; a plain one checks them here, pasted
    // text included.
    if (m_bRouteInput) return;
    if (m_dwStyle & ES_NUMBER) {
        if (!e->validator())
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    } else if (const QValidator* v = e->validator()) {
        e->setValidator(nullptr);
        delete v;
    }
}

void CEdit::SetLimitText(UINT nMax)
{
    if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) e->setMaxLength(nMax ? static_cast<int>(nMax) : 32767);
}

void CEdit::SetWindowText(LPCTSTR text)
{
    CWnd::SetWindowText(text);
    if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) e->setText(ToQString(CString(text ? text : u"")));
}

void CEdit::GetWindowText(CString& text) const
{
    if (auto* e = qobject_cast<QLineEdit*>(GetWidget()))
        text = FromQString(e->text());
    else
        CWnd::GetWindowText(text);
}

void CEdit::SetSel(int start, int end)
{
    auto* e = qobject_cast<QLineEdit*>(GetWidget());
    if (!e) return;
    if (start == 0 && end == -1)
        e->selectAll();
    else
        e->setSelection(start, end - start);
}

BOOL CButton::Create(LPCTSTR text, DWORD, const RECT& rect, CWnd* parent, UINT id)
{
    auto* b = new QPushButton(ToQString(CString(text ? text : u"")));
    b->setAutoDefault(false);
    if (!CreateOverWidget(parent, b, rect, id)) return FALSE;
    CWnd::SetWindowText(text);
    const HWND parentHandle = parent->GetSafeHwnd();
    QObject::connect(b, &QPushButton::clicked, b, [parentHandle, id] {
        ::SendMessageW(parentHandle, WM_COMMAND, MAKEWPARAM(static_cast<int>(id), 0), 0);
    });
    return TRUE;
}

void CButton::SetWindowText(LPCTSTR text)
{
    CWnd::SetWindowText(text);
    if (auto* b = qobject_cast<QPushButton*>(GetWidget())) b->setText(ToQString(CString(text ? text : u"")));
}

void CButton::Click()
{
    if (auto* b = qobject_cast<QPushButton*>(GetWidget())) b->click();
}

BOOL CStatic::Create(LPCTSTR text, DWORD, const RECT& rect, CWnd* parent, UINT id)
{
    auto* l = new QLabel(ToQString(CString(text ? text : u"")));
    if (!CreateOverWidget(parent, l, rect, id)) return FALSE;
    // A static control writes from its top. A label sized in dialog units
    // for the system's dialog font can be lower than a line of ours: it
    // grows downwards to one line, so that no letter loses its tail.
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (l->height() < l->fontMetrics().height()) l->resize(l->width(), l->fontMetrics().height());
    CWnd::SetWindowText(text);
    return TRUE;
}

void CStatic::SetWindowText(LPCTSTR text)
{
    CWnd::SetWindowText(text);
    if (auto* l = qobject_cast<QLabel*>(GetWidget())) l->setText(ToQString(CString(text ? text : u"")));
}

BOOL CMonthCalCtrl::Create(DWORD, const RECT& rect, CWnd* parent, UINT id)
{
    auto* c = new QCalendarWidget;
    c->setGridVisible(true);
    return CreateOverWidget(parent, c, rect, id);
}

BOOL CMonthCalCtrl::SetCurSel(const SYSTEMTIME& day)
{
    auto* c = qobject_cast<QCalendarWidget*>(GetWidget());
    const QDate d(day.wYear, day.wMonth, day.wDay);
    if (!c || !d.isValid()) return FALSE;
    c->setSelectedDate(d);
    return TRUE;
}

BOOL CMonthCalCtrl::GetCurSel(SYSTEMTIME& day) const
{
    auto* c = qobject_cast<QCalendarWidget*>(GetWidget());
    if (!c) return FALSE;
    const QDate d = c->selectedDate();
    day = SYSTEMTIME{};
    day.wYear = static_cast<WORD>(d.year());
    day.wMonth = static_cast<WORD>(d.month());
    day.wDay = static_cast<WORD>(d.day());
    day.wDayOfWeek = static_cast<WORD>(d.dayOfWeek() % 7);
    return TRUE;
}

// ---- data exchange ------------------------------------------------------------------

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (!pDX || !pDX->m_pDlgWnd || rControl.GetSafeHwnd()) return;
    CWnd* dlg = pDX->m_pDlgWnd;
    CWnd* tmpl = dlg->GetDlgItem(nIDC);
    if (!tmpl || tmpl == &rControl) return;
    // The member becomes the control: made anew in the template control's
    // place, with its text, and the template's window goes.
    CRect r;
    tmpl->GetWindowRect(&r);
    CPoint tl(r.left, r.top);
    dlg->ScreenToClient(&tl);
    const CRect place(tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height());
    const CString text = tmpl->GetWindowTextString();
    const bool visible = tmpl->GetWidget() && !tmpl->GetWidget()->isHidden();
    tmpl->DestroyWindow();
    if (auto* m = dynamic_cast<CMonthCalCtrl*>(&rControl))
        m->Create(0, place, dlg, static_cast<UINT>(nIDC));
    else if (auto* e = dynamic_cast<CEdit*>(&rControl)) {
        if (e->Create(0, place, dlg, static_cast<UINT>(nIDC))) e->SetWindowText(text);
    } else if (auto* b = dynamic_cast<CButton*>(&rControl))
        b->Create(text, 0, place, dlg, static_cast<UINT>(nIDC));
    else if (auto* s = dynamic_cast<CStatic*>(&rControl))
        s->Create(text, 0, place, dlg, static_cast<UINT>(nIDC));
    if (rControl.GetWidget() && !visible) rControl.GetWidget()->hide();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    if (!pDX || !pDX->m_pDlgWnd) return;
    CWnd* c = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (!c) return;
    if (pDX->m_bSaveAndValidate)
        c->GetWindowText(value);
    else
        c->SetWindowText(value);
}

void DDX_MonthCalCtrl(CDataExchange* pDX, int nIDC, SYSTEMTIME& value)
{
    if (!pDX || !pDX->m_pDlgWnd) return;
    auto* c = dynamic_cast<CMonthCalCtrl*>(pDX->m_pDlgWnd->GetDlgItem(nIDC));
    if (!c) return;
    if (pDX->m_bSaveAndValidate)
        c->GetCurSel(value);
    else
        c->SetCurSel(value);
}

int EndForeignModalDialogs()
{
    // The program's own windows are plain widgets; a QDialog at the top level
    // is one of the toolkit's dialogs (print, file, colour).
    int ended = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dlg = qobject_cast<QDialog*>(w);
        if (!dlg || !dlg->isVisible() || !dlg->isModal()) continue;
        dlg->done(QDialog::Rejected);
        ++ended;
    }
    return ended;
}
