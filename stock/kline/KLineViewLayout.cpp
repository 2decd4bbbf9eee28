// The chart page's layout record: the business view's base part, the page's
// own 100 bytes and the three charts' layout blobs, each after its length.
#include "kline/KLineView.h"

#include "core/Config.h"
#include "marketdata/Data.h"
#include "shell/LayoutManager.h"
#include "shell/MainView.h"

#include <algorithm>
#include <cstring>

namespace {

// Copied bytewise because a length follows a blob of any size and so may sit at an unaligned
// address.
void PutInt(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
int32_t TakeInt(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

// The 12 covers the three 4-byte lengths, one before each blob. Blobs of 40, 20 and 20 bytes come
// to 80 + 12 + 1 = 93 on top of the head.
int CKLineView::GetLayoutSize()
{
    return m_kline.GetLayoutBlobSize(TRUE) + m_pFenShi->CalcLayoutBlobSize() + m_pTick->CalcLayoutBlobSize() +
           kChartViewHeadSize + 12 + 1;
}

// Writes head, then K-line, intraday and tick blobs. RestoreLayout tells the blobs apart by
// position alone, so both methods must keep this order.
LayoutRecord CKLineView::SaveLayout()
{
    const int32_t K = m_kline.GetLayoutBlobSize(TRUE), F = m_pFenShi->CalcLayoutBlobSize(),
                  T = m_pTick->CalcLayoutBlobSize();
    LayoutRecord r = NewLayoutRecord(VIEW_KIND_CHART, K + F + T + kChartViewHeadSize + 12);
    if (!r) return r;
    tagChartPageLayout head{};
    // The base part NewLayoutRecord filled in is fetched first, because the whole head is copied
    // back over it further down; otherwise zeros would replace it.
    std::memcpy(&head.base, r.get(), sizeof(head.base));
    head.base.bMaximised = m_bMaximised;
    head.base.bLinkage = m_bLinkage;
    // Tells RestoreLayout where the first blob length stands.
    head.nBlockOffset = kChartViewHeadSize;
    head.nCodeId = m_nCode;
    std::copy(m_cls, m_cls + 3, head.cls);
    head.nChartMode = m_nChartMode;
    head.nSwitch1 = m_bTradePanel;
    head.bFavBlock = m_nStepSource;
    // One unit is held back, so the zeroed head always leaves the name terminated.
    const int n = std::min(m_strStepList.GetLength(), kChartListNameUnits - 1);
    std::memcpy(head.szBlockName, m_strStepList.GetString(), size_t(n) * 2);
    head.nSwitch2 = m_bSwitchBar;
    head.nSwitch3 = m_bTitle;
    uint8_t* p = RecordBytes(r.get());
    std::memcpy(p, &head, sizeof(head));
    uint8_t* at = p + kChartViewHeadSize;
    // Each length precedes its blob. With K = 40 and F = 20, the lengths stand at 0, 44 and 68
    // past the head.
    PutInt(at, K);
    m_kline.WriteLayoutBlob(at + 4);
    at += 4 + K;
    PutInt(at, F);
    m_pFenShi->WriteLayoutBlob(at + 4);
    at += 4 + F;
    PutInt(at, T);
    m_pTick->WriteLayoutBlob(at + 4);
    return r;
}

void CKLineView::RestoreLayout(const tagBusinessWndLayout* pRecord)
{
    if (!pRecord) return;
    CBusinessWnd::RestoreLayout(pRecord);
    if (CMainView* mv = CMainView::GetMainView()) mv->GetLayoutManager().SetLinked(this, m_bLinkage != 0);

    // A pane record is not read as a chart page: the first product opens as a K-line chart.
    // m_bRestoredFromPage is not set on this way out, so OnRestoreHabits can still apply the
    // stored period and overlay.
    if (pRecord->nKind == VIEW_KIND_PANE) {
        CDict& dict = CData::GetInstance()->m_dict;
        const DWORD first = dict.GetFirstQueryCode();
        tagDictItem item;
        dict.GetItem(first, item);
        ChangeSymbol(int(first), item.ClassKey(), CHART_MODE_KLINE, 0);
        return;
    }

    // The working head: defaults, then what the record holds of it.
    const CConfig* cfg = CConfig::GetInstance();
    // Defaults go in first, so a record shorter than the head overwrites only the fields it really
    // holds.
    tagChartPageLayout head{};
    head.nCodeId = 1;
    head.cls[0] = 1;
    head.cls[1] = 3;
    head.cls[2] = 1;
    head.nChartMode = CHART_MODE_KLINE;
    head.nSwitch1 = cfg->m_bChartTradePanel;
    head.nSwitch2 = cfg->m_bChartSwitchBar;
    head.nSwitch3 = cfg->m_bChartTitleBar;
    head.nUnused44 = head.nZero112 = -1;
    const uint8_t* rec = RecordBytes(pRecord);
    const int32_t total = std::max(pRecord->nTotalSize, kLayoutBaseSize);
    std::memcpy(&head.base, rec, sizeof(head.base));
    head.base.nBaseSize = kLayoutBaseSize;
    const int32_t chartPart = total - kLayoutBaseSize;
    // A record with nothing beyond the base part ends here, with product and charts left as they
    // are.
    if (chartPart < 1) return;
    std::memcpy(reinterpret_cast<uint8_t*>(&head) + kLayoutBaseSize, rec + kLayoutBaseSize,
                size_t(std::min(chartPart, kChartViewHeadSize - kLayoutBaseSize)));

    // In these fields -1 means keep what the view has now, so it is replaced before the values are
    // used.
    if (head.nChartMode == -1) head.nChartMode = m_nChartMode;
    if (head.nSwitch1 == -1) head.nSwitch1 = m_bTradePanel;
    if (head.bFavBlock == -1) head.bFavBlock = m_nStepSource;
    if (head.nSwitch2 == -1) head.nSwitch2 = m_bSwitchBar;
    if (head.nSwitch3 == -1) head.nSwitch3 = m_bTitle;

    // Blobs start at the head length; a head length outside the record means
    // there are none.
    const int32_t headLen = head.nBlockOffset;
    // With a total of 500, an offset of 600 gives blobLen 0 and no blob is read, while a valid
    // offset of 180 leaves 320 bytes.
    const size_t blobAt = headLen >= kLayoutBaseSize && headLen <= total ? size_t(headLen) : size_t(total);
    const size_t blobLen = size_t(total) - blobAt;

    m_bTradePanel = head.nSwitch1;
    m_bSwitchBar = head.nSwitch2;
    if (m_host.GetSafeHwnd()) {
        // The switch bar stays hidden in the trade list mode even when its flag is on; the flag
        // itself keeps the user's choice.
        m_host.ShowWnd(&m_switch, m_bSwitchBar && head.nChartMode != CHART_MODE_DETAIL_LIST);
        m_bTitle = head.nSwitch3;
        m_host.ShowWnd(&m_titleBorder, m_bTitle);
        m_host.ShowWnd(&m_title, m_bTitle);
    } else {
        m_bTitle = head.nSwitch3;
    }
    RecalcLayout();

    m_nStepSource = head.bFavBlock;
    char16_t name[kChartListNameUnits] = {};
    // The last unit is left out of the copy, so the name ends in zero even when the record fills
    // the whole field.
    std::memcpy(name, head.szBlockName, sizeof(name) - 2);
    m_strStepList = CString(name);

    // Each blob only when its length fits in what is left of the record.
    const int keep = blobLen > 0 ? 1 : 0;
    const uint8_t* p = rec + blobAt;
    size_t left = blobLen;
    // Hands out the next blob and moves past it. With 30 bytes left and a length of 20, 6 remain;
    // a following length of 10 exceeds the 2 after its own 4 bytes, so left drops to 0. That stops
    // the later blobs too, since their position can no longer be known. A length of 0 is accepted
    // as an empty blob.
    auto nextBlob = [&](const uint8_t*& data, size_t& size) {
        if (left < 4) return false;
        const int32_t n = TakeInt(p);
        if (n < 0 || size_t(n) > left - 4) {
            left = 0;
            return false;
        }
        data = p + 4;
        size = size_t(n);
        p += 4 + size_t(n);
        left -= 4 + size_t(n);
        return true;
    };
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (nextBlob(data, size)) m_kline.ApplyLayout(data, size);
    if (left > 0 && nextBlob(data, size)) m_pFenShi->ApplyLayoutBlob(data, size);
    if (left > 0 && nextBlob(data, size)) {
        m_pTick->ApplyLayoutBlob(data, size);
        m_pTick->WriteLayoutBlob(nullptr);
    }
    // The blobs' pane records bring the default panes back: the pane counts
    // and indicators the user chose, which the menus show, win over them.
    if (keep) ApplyStoredPaneSettings();
    // Once set the flag stays set, and it makes OnRestoreHabits leave the restored chart alone.
    m_bRestoredFromPage = m_bRestoredFromPage || keep;
    // The product comes last, when layouts and pane settings are in place; keep reaches the charts
    // as bKeep.
    ChangeSymbol(head.nCodeId, DWORD(head.cls[0]) | DWORD(head.cls[1]) << 8 | DWORD(head.cls[2]) << 16,
                 head.nChartMode, keep);
}
