/*
 * Asks whether to quit and returns the answer as a dialog result. AskExitConfirmation takes the
 * answer from the hook when one is set, otherwise it runs a CExitMarket modally. OnInitDialog puts
 * skinned buttons where the template's plain ones are, and their messages go through OnConfirm and
 * OnCancelButton to the ordinary OnOK and OnCancel. While the modal run lasts, the shell state
 * holds a pointer to the dialog, which GetRunning returns.
 */
#include "shell/ExitMarket.h"
#include "shell/ShellState.h"

#include "core/ColorManager.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "platform/TextRes.h"
#include "widgets/MemDCLy.h"
#include "win/GdiplusImage.h"

namespace {
#define g_pRunningExit (ShellState().pRunningExit)
int (*g_exitHook)() = nullptr;

constexpr UINT IDS_EXIT_CAPTION = 4153, IDS_EXIT_QUESTION = 4653, IDS_OK = 4649, IDS_CANCEL = 4975;
constexpr UINT IDS_BUTTON_OK = 23711, IDS_BUTTON_CANCEL = 23714;
constexpr UINT IDP_EXIT_PICTURE = 695;

// The two buttons serve as place holders: OnInitDialog reads their rectangles, hides them and
// covers them with skinned ones.
const DialogTemplate kExitTemplate = {IDD_EXIT_MARKET,
                                      208,
                                      81,
                                      u"退出",
                                      9,
                                      false,
                                      {{IDOK, u"DEFBUTTON", 92, 60, 50, 14, 0, u"确认"},
                                       {IDCANCEL, u"BUTTON", 150, 60, 50, 14, 0, u"取消"}}};
RAVN5_DIALOG_TEMPLATE(kExitTemplate);
} // namespace

void SetExitConfirmHook(int (*hook)()) { g_exitHook = hook; }

int AskExitConfirmation(CWnd* pParent)
{
    if (g_exitHook) return g_exitHook();
    CExitMarket dlg(pParent);
    return static_cast<int>(dlg.DoModal());
}

BEGIN_MESSAGE_MAP(CExitMarket, CDialog)
ON_WM_PAINT()
ON_MESSAGE(WM_EXIT_CONFIRM, OnConfirm)
ON_MESSAGE(WM_EXIT_CANCEL, OnCancelButton)
END_MESSAGE_MAP()

CExitMarket::CExitMarket(CWnd* pParent) : CDialog(IDD_EXIT_MARKET, pParent)
{
    m_font14.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    m_font13.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    // The dialog owns this image and deletes it in the destructor. If it stays null, OnPaint draws
    // the question without a picture.
    LoadPngResource(IDP_EXIT_PICTURE, &m_pPicture);
}

CExitMarket::~CExitMarket()
{
    // The window goes before the picture, because OnPaint draws from it.
    DestroyWindow();
    delete m_pPicture;
    // DoModal has normally restored the pointer already; the test keeps another dialog's entry
    // intact.
    if (g_pRunningExit == this) g_pRunningExit = nullptr;
}

CExitMarket* CExitMarket::GetRunning() { return g_pRunningExit; }

INT_PTR CExitMarket::DoModal()
{
    // The earlier pointer is put back afterwards, so a nested run hands over to the outer dialog
    // again instead of clearing the entry.
    CExitMarket* previous = g_pRunningExit;
    g_pRunningExit = this;
    const INT_PTR result = CDialog::DoModal();
    g_pRunningExit = previous;
    return result;
}

BOOL CExitMarket::OnInitDialog()
{
    CDialog::OnInitDialog();
    const bool white = CUserUsageHabit::GetInstance()->GetTheme() != 0;
    CTextRes* texts = CTextRes::GetInstance();
    struct Face
    {
        CPngButtonEx* button;
        UINT templateId;
        UINT text;
        UINT message;
        UINT pngWhite;
        UINT pngBlack;
    } faces[2] = {{&m_btnOk, IDOK, IDS_BUTTON_OK, WM_EXIT_CONFIRM, 640, 645},
                  {&m_btnCancel, IDCANCEL, IDS_BUTTON_CANCEL, WM_EXIT_CANCEL, 641, 644}};
    for (Face& f : faces) {
        CRect rc(0, 0, 60, 22);
        // The template's button has to be looked up before the skinned one is created, since both
        // carry the same id. Without it the rectangle above is used.
        if (CWnd* item = GetDlgItem(static_cast<int>(f.templateId))) {
            item->GetWindowRect(&rc);
            // Left and top lie next to each other in the rectangle, as do right and bottom, so
            // each pair can be converted as one point.
            ScreenToClient(reinterpret_cast<LPPOINT>(&rc.left));
            ScreenToClient(reinterpret_cast<LPPOINT>(&rc.right));
            item->SetWindowText(LoadLangText(f.templateId == IDOK ? IDS_OK : IDS_CANCEL));
            item->ShowWindow(SW_HIDE);
        }
        f.button->Create(texts->LoadStringW(f.text, 1), rc, this, f.templateId, static_cast<int>(f.message));
        f.button->UseDialogLook(white ? f.pngWhite : f.pngBlack, &m_font13);
    }
    SetWindowText(LoadLangText(IDS_EXIT_CAPTION));
    return TRUE;
}

void CExitMarket::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    CColorManager* cm = CColorManager::GetInstance();
    mem.FillSolidRect(&rc, cm->GetColor(48));
    // Example: a client width of 312 puts the picture at 312 / 3 - 5 = 99, and with a picture 32
    // wide the text starts at 99 + 10 + 32 = 141.
    const int x = rc.left + rc.Width() / 3 - 5;
    int textX = x + 10;
    if (m_pPicture) {
        DrawImageAt(&mem, m_pPicture, x, rc.top + 40);
        textX += static_cast<int>(m_pPicture->GetWidth());
    }
    CFont* old = mem.SelectObject(&m_font14);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(cm->GetColor(89));
    const CString text = LoadLangText(IDS_EXIT_QUESTION);
    mem.TextOut(textX, rc.top + 46, text);
    mem.SelectObject(old);
}

LRESULT CExitMarket::OnConfirm(WPARAM, LPARAM)
{
    OnOK();
    return 1;
}

LRESULT CExitMarket::OnCancelButton(WPARAM, LPARAM)
{
    OnCancel();
    return 2;
}
