/*
 * Runs the formula dialogs modally for callers that know a formula only by its name. Dialog fields
 * are filled before DoModal, and the outcome is reduced to a bool, a name or nothing. Both editor
 * entry points share RunEditor, which looks formulas up in the store held by CData.
 */
#include "formuladlg/FormulaDialogs.h"

#include "formula/FormulaRecord.h"
#include "formuladlg/FormulaEditor.h"
#include "formuladlg/FormulaHelp.h"
#include "formuladlg/FormulaParamDlg.h"
#include "marketdata/Data.h"

bool RunIndicatorParamDialog(CWnd* pOwner, const CString& strName, int periodCode, int defaultsMode)
{
    if (strName.IsEmpty()) return false;
    CKlineDlgChangeIndexParam dlg(pOwner);
    dlg.m_strName = strName;
    dlg.m_nPeriodCode = periodCode;
    dlg.m_nDefaultsMode = defaultsMode;
    return dlg.DoModal() == IDOK;
}

namespace {

// The editor on a formula of the store (a new one for an empty name); the
// record saved, null when the dialog was cancelled.
CFormularContent* RunEditor(CWnd* pOwner, const CString& strName)
{
    // An empty name skips both lookup and password; an unknown name gives null, just like a
    // cancel.
    if (!strName.IsEmpty()) {
        CFormularContent* f = CData::GetInstance()->m_kline.FindFormula(strName);
        if (!f) return nullptr;
        if (f->m_block.passwordFlag) {
            CDialogGSGLMM ask(pOwner);
            ask.m_strExpected = f->m_password;
            if (ask.DoModal() != IDOK) return nullptr;
        }
    }
    CKlineDlgEditIndecator dlg(pOwner);
    dlg.m_strEditName = strName;
    dlg.m_nMode = 2;
    dlg.m_nPeriodKey = -1;
    int commonSubCharts = 0;
    // Counts over the whole store, including the formula being edited: three common formulas, one
    // with mainChart set, give 2.
    for (CFormularContent* f : CData::GetInstance()->m_kline.GetFormulaList())
        if (f->m_block.commonFlag != 0 && f->m_block.mainChart == 0) ++commonSubCharts;
    dlg.m_nCommonSubCharts = commonSubCharts;
    // m_pFormula is read only after OK, while dlg still exists.
    return dlg.DoModal() == IDOK ? dlg.m_pFormula : nullptr;
}

} // namespace

bool RunFormulaEditor(CWnd* pOwner, const CString& strName) { return RunEditor(pOwner, strName) != nullptr; }

CString RunNewFormulaEditor(CWnd* pOwner)
{
    CFormularContent* f = RunEditor(pOwner, CString());
    return f ? f->m_name : CString();
}

void ShowFormulaExplanation(CWnd* pOwner, const CString& strName)
{
    CFormularContent* f = CData::GetInstance()->m_kline.FindFormula(strName);
    // An unknown name opens no dialog and reports nothing to the caller.
    if (!f) return;
    CDialogLOGGSSM dlg(pOwner);
    dlg.m_bReadOnly = 1;
    dlg.m_nCaptionKind = 1;
    dlg.m_strText = f->m_explanation;
    dlg.DoModal();
}
