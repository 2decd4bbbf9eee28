/*
 * Runs one screen capture at a time, held by a CScreenshot in the shared shell state. Starting one
 * creates the capture window and installs RegionScreenshotPreTranslate as the frame's message
 * filter. That filter waits for the ending key or mouse message, takes the snapshot, removes
 * itself and, after a double-click, saves the picture. EndRegionScreenshot drops everything
 * without saving.
 */
#include "shell/RegionScreenshot.h"
#include "shell/ShellState.h"

#include "core/LangPublic.h"
#include "shell/AppHotKeys.h"
#include "shell/ChromeBitmap.h"
#include "shell/MainFrm.h"
#include "shell/MessageBoxes.h"
#include "core/Log.h"
#include "widgets/Screenshot.h"
#include "win/AppMessageFilter.h"
#include "win/Gdi.h"
#include "win/QtString.h"
#include "platform/FileDialogLanguage.h"

#include <QFileDialog>
#include <QImage>

#include <memory>

namespace {

#define g_regionShot (ShellState().pRegionShot)
// Stays: a test's runner in place of the modal dialog, set and cleared by the test.
ScreenshotSavePathFn g_savePathDialog = nullptr;

CString AskScreenshotSavePath()
{
    // A runner set by a test replaces the dialog entirely.
    if (g_savePathDialog) return g_savePathDialog();
    // Over the main window, as its other dialogs: placed by the toolkit
    // alone it could open past the screen's edges.
    CMainFrame* frame = CMainFrame::GetMainFrame();
    QFileDialog dlg(frame ? frame->GetWidget() : nullptr);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    FollowLanguageInFileDialog(dlg);
    // A name typed without an extension gets one: shot becomes shot.bmp.
    dlg.setDefaultSuffix(QStringLiteral("bmp"));
    dlg.setNameFilter(ToQString(LoadLangText(IDS_FILE_DIALOG_BMP_FILTER)));
    // Switching this option off makes the dialog ask before an existing file is overwritten.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return CString();
    return CString(dlg.selectedFiles().front().toStdString());
}

bool BeginRegionCapture(std::unique_ptr<CScreenCaptureWnd> capture)
{
    // Callers have checked that no capture runs and pass a window that is already created. A
    // holder left from an earlier capture is replaced here.
    g_regionShot = std::make_unique<CScreenshot>();
    g_regionShot->m_pCaptureWnd = std::move(capture);
    SetFramePreTranslate(&RegionScreenshotPreTranslate);
    return true;
}

} // namespace

void SetScreenshotSavePathDialog(ScreenshotSavePathFn fn) { g_savePathDialog = fn; }

bool IsRegionScreenshotActive()
{
    // The holder outlives a capture ended by the filter, so its presence alone proves nothing: the
    // window must exist too.
    return g_regionShot && g_regionShot->m_pCaptureWnd && g_regionShot->m_pCaptureWnd->GetSafeHwnd();
}

CWnd* GetRegionScreenshotWindow() { return IsRegionScreenshotActive() ? g_regionShot->m_pCaptureWnd.get() : nullptr; }

bool StartRegionScreenshot()
{
    if (IsRegionScreenshotActive()) return false;
    auto capture = std::make_unique<CScreenCaptureWnd>();
    // Nothing shared is touched until the window exists, so a failed start leaves neither a holder
    // nor a filter behind.
    if (!capture->Create(true)) return false;
    return BeginRegionCapture(std::move(capture));
}

bool StartRegionScreenshotFrom(CBitmap& picture, bool show)
{
    if (IsRegionScreenshotActive()) return false;
    auto capture = std::make_unique<CScreenCaptureWnd>();
    if (!capture->CreateFromBitmap(picture, show)) return false;
    return BeginRegionCapture(std::move(capture));
}

bool SaveBitmapToFile(CBitmap& bitmap, const CString& path)
{
    QImage* image = bitmap.GetImage();
    // A missing image or an empty path counts as failure.
    return image && !path.IsEmpty() && WriteBmpFile(path, *image, 24);
}

BOOL RegionScreenshotPreTranslate(MSG* pMsg)
{
    if (!pMsg || !IsRegionScreenshotActive()) return FALSE;
    // With Alt held down the key arrives as WM_SYSKEYDOWN, so both messages are checked.
    const bool escape = (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && pMsg->wParam == VK_ESCAPE;
    // Other messages, such as the left button going down to begin a drag, pass on to the capture
    // window.
    if (!escape && pMsg->message != WM_RBUTTONDOWN && pMsg->message != WM_LBUTTONDBLCLK) return FALSE;
    // The snapshot is taken and the filter removed before the save dialog opens, so Escape or a
    // right click in that dialog is not taken for the capture.
    std::unique_ptr<CBitmap> bitmap = g_regionShot->TakeSnapshot();
    SetFramePreTranslate(nullptr);
    if (pMsg->message == WM_LBUTTONDBLCLK && bitmap) {
        const CString path = AskScreenshotSavePath();
        // An empty path means the dialog was cancelled, which is no error and shows no message.
        if (!path.IsEmpty() && !SaveBitmapToFile(*bitmap, path)) {
            // The person asked for a file: one that was not written is said.
            constexpr UINT kTextScreenshotNotSaved = 79755;
            WriteLog(1, u"region screenshot: %S could not be written", path.ToUtf8());
            CString text;
            text.Format(LoadLangText(kTextScreenshotNotSaved).GetString(), path.GetString());
            ShowMessageBoxOwned(text, MB_OK, nullptr);
        }
    }
    return TRUE;
}

void EndRegionScreenshot()
{
    // The snapshot's result is dropped. Without a running capture the calls below still clear the
    // holder and the filter.
    if (g_regionShot) g_regionShot->TakeSnapshot();
    g_regionShot.reset();
    SetFramePreTranslate(nullptr);
}
