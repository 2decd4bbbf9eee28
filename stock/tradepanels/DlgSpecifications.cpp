/*
 * Turns a product's JSON specification into a two-column grid of labels and values inside a modal
 * dialog. ShowSpecificationDialog stores the product code and the text first, because OnInitDialog
 * creates the grid and then has BuildTable parse the text and append the rows in display order.
 * The margin rows come from AddMarginRows, which reads the account group and the margin levels
 * from the trade store instead of relying on the document alone. With several levels it puts a
 * button on the base margin row, and the grid's click notification leads through OnNotifyMsg to
 * ToggleFold, which hides or shows the rows below it by changing their height.
 */
#include "tradepanels/DlgSpecifications.h"

#include "core/Config.h"
#include "core/GridPublic.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/PublicDraw.h"
#include "grid/GridAdapters.h"
#include "grid/GridCell.h"
#include "marketdata/Data.h"
#include "platform/TradeRecords.h"
#include "tradesession/ContractSpec.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeEnvironment.h"
#include "widgets/MemDCLy.h"

#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

const DialogTemplate kSpecificationsTemplate{IDD_SPECIFICATIONS,
                                             229,
                                             388,
                                             u"",
                                             8,
                                             true,
                                             {{IDOK, u"DEFBUTTON", 82, 371, 50, 14, 23711, nullptr},
                                              {IDC_SPEC_NAME, u"STATIC", 5, 7, 194, 12, 0, u""},
                                              {IDC_SPEC_NOTE, u"STATIC", 9, 351, 213, 13, 64600, nullptr}}};
RAVN5_DIALOG_TEMPLATE(kSpecificationsTemplate);

// Products of this dictionary class have no stop distance of their own.
constexpr DWORD kClassWithoutStopRange = 0x080306;
constexpr COLORREF kSelectedRowBack = RGB(187, 212, 250);
constexpr COLORREF kTierRowBack = RGB(230, 240, 255);
constexpr COLORREF kBaseMarginText = RGB(65, 133, 238);
constexpr COLORREF kTierText = RGB(0, 0, 0);

CString SpecText(UINT id) { return LoadLangText(id); }
CString FromUtf8(const std::string& s) { return CString(s); }

// Arguments go straight to CString::Format, so a string for %s is passed as GetString(), as the
// callers here do, and numbers must match their format letter.
template <class... A> CString Fmt(const char16_t* format, const A&... a)
{
    CString s;
    s.Format(format, a...);
    return s;
}

// A missing key reads as null and gives an empty string. So does a JSON number: "contractSize":
// 100000 without quotes would show an empty value.
std::string JsonString(const Json::Value& root, const char* key)
{
    const Json::Value& v = root[key];
    return v.isString() ? v.asString() : std::string();
}

// Unsigned values past the signed range are capped, so 18446744073709551615 becomes
// 9223372036854775807. A real counts when it is whole (3.0 gives 3, 3.5 gives 0), and a string or
// a missing key gives 0. Callers cast the result to narrower types themselves.
int64_t JsonInt(const Json::Value& root, const char* key)
{
    const Json::Value& v = root[key];
    if (v.isInt64()) return v.asInt64();
    if (v.isUInt64()) return static_cast<int64_t>(std::min<uint64_t>(v.asUInt64(), INT64_MAX));
    if (v.isBool()) return v.asBool() ? 1 : 0;
    return 0;
}

// Text is not interpreted: the string "true" gives false, as does a missing key.
bool JsonBool(const Json::Value& root, const char* key)
{
    const Json::Value& v = root[key];
    if (v.isBool()) return v.asBool();
    // Any number but 0 is true. (A whole number past the signed range, or a
    // real as large, passes the library's "integral" test but throws when
    // read signed.)
    if (v.isNumeric()) return v.asDouble() != 0;
    return false;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgSpecifications, CDialog)
ON_MESSAGE(WM_NOTIFY, OnNotifyMsg)
ON_WM_PAINT()
END_MESSAGE_MAP()

CDlgSpecifications::CDlgSpecifications(CWnd* pParent) : CDialog(IDD_SPECIFICATIONS, pParent)
{
    LoadBitmapFile(m_bmpCellBtn, GetImageFolder(0) + u"cell-right-btn.bmp");
}

// The window is destroyed while the grid and the bitmap members still exist; they are destructed
// after this body has run.
CDlgSpecifications::~CDlgSpecifications() { DestroyWindow(); }

void CDlgSpecifications::SetSpecText(char* text, size_t length)
{
    // The text is copied before the buffer is freed, so the buffer must come from new[]. With a
    // null text the length is ignored and the document becomes empty.
    m_strSpecJson.assign(text ? text : "", text ? length : 0);
    delete[] text;
}

BOOL CDlgSpecifications::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_grid.Create(CRect(), this, IDC_SPEC_GRID, 0x50000000);
    CGridPublicAdapter adapter(m_grid);
    CGridPublic::GetInstance()->FillGrid({SpecText(63300), SpecText(63303)}, &adapter);
    CPublicDraw::GetInstance()->StyleGrid(&adapter);
    m_grid.MoveWindow(5, 40, 340, 510);
    m_grid.ShowWindow(SW_SHOW);
    m_grid.SetColumnWidth(0, 105);
    m_grid.SetColumnWidth(1, 216);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->SetWindowText(SpecText(23711));
    if (CWnd* note = GetDlgItem(IDC_SPEC_NOTE)) note->SetWindowText(SpecText(64600));
    // Runs last, since it needs the created grid with both of its columns.
    BuildTable();
    return TRUE;
}

// Appends one row and returns its index, or a negative value when the insertion failed, which
// callers check before styling the row. Rows appear in the order of the calls, and ToggleFold
// depends on that: the tier rows must directly follow their base row.
int CDlgSpecifications::AddRow(const CString& label, const CString& value)
{
    const int row = m_grid.InsertRow(label, -1);
    if (row < 0) return row;
    m_grid.SetItemText(row, 1, value);
    m_grid.SetRowHeight(row, kSpecRowHeight);
    for (int c = 0; c < 2; ++c)
        if (CGridCellBase* cell = m_grid.GetCell(row, c)) cell->SetSelBackClr(kSelectedRowBack);
    m_grid.SetItemTip(row, 1, TRUE, value, 1000);
    return row;
}

// Shows the margin in one of two ways. Without tier mode, the document's initial and holiday
// amounts become two fixed rows. In tier mode those two are ignored and the store's levels for the
// symbol are used; the lowest level also replaces hedged, which the caller prints afterwards.
void CDlgSpecifications::AddMarginRows(const std::string& marginCurrency, unsigned initial, unsigned holiday,
                                       unsigned symbolId, int& hedged, bool& tierMode)
{
    CTradeData* store = CTradeData::GetInstance();
    const RAVN5_GROUP_INFO& group = store->GetGroup();
    CString unit = group.Currency;
    tierMode = group.LevelMargin == 1;
    if (!tierMode) {
        // Captures unit by reference, so the unit has to be set before the call, as the branches
        // below do.
        auto fixedRows = [&](double a, double b) {
            const CString perLot = unit + SpecPerLotSign();
            AddRow(SpecText(64457), Fmt(u"%.2f", a) + perLot);
            AddRow(SpecText(64460), Fmt(u"%.2f", b) + perLot);
        };
        if (marginCurrency == "USD") {
            unit = SpecText(64463);
            fixedRows(initial, holiday);
        } else if (marginCurrency == "CNY") {
            unit = SpecText(64466);
            fixedRows(store->ConvertFromUsd(initial), store->ConvertFromUsd(holiday));
        } else if (marginCurrency == "HKD") {
            unit = u"HKD";
            fixedRows(initial, holiday);
        }
        return;
    }

    std::vector<RAVN5_SYMBOL_MARGIN_LEVEL> levels;
    store->GetMarginLevels(symbolId, levels);
    // After sorting, the front level is the one with the lowest start, used for the base row, and
    // the last one is shown without an upper limit.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const auto& a, const auto& b) { return a.RangeMin < b.RangeMin; });
    const CString lot = SpecText(40621);
    bool convertBase = false, convertLevels = false;
    if (marginCurrency == "USD") {
        unit = SpecText(64463);
    } else if (marginCurrency == "CNY") {
        unit = SpecText(64466);
        convertBase = convertLevels = true;
    } else if (marginCurrency == "HKD") {
        unit = u"HKD";
    } else {
        convertLevels = true;
    }
    // Level amounts pass through here so that the tier rows match the chosen unit. For USD and HKD
    // they are shown as stored, for CNY they are converted from USD.
    auto levelValue = [&](double v) { return convertLevels ? store->ConvertFromUsd(v) : v; };
    if (levels.empty()) {
        // Tier mode without a level has no margin to show: a dash, never a
        // zero that reads as a free position.
        const int row = AddRow(SpecText(64457), u"---");
        if (row > 0) m_grid.SetItemFgColour(row, 1, kBaseMarginText);
        return;
    }
    // Replaces the document's hedged percentage. When there are no levels this line is not reached
    // and the document's value stays.
    hedged = levels.front().Hedged;
    double base = levels.front().MarginInit;
    if (convertBase) base = store->ConvertFromUsd(base);
    CString value;
    if (levels.size() <= 1)
        value = Fmt(u"%.2f", base) + unit + SpecPerLotSign();
    else
        value = SpecText(64469) + Fmt(u"%.2f", base) + unit + SpecPerLotSign();
    const int baseRow = AddRow(SpecText(64457), value);
    if (baseRow < 0) return;
    m_grid.SetItemFgColour(baseRow, 1, kBaseMarginText);
    // A single level is fully told by the base row, so it gets neither a fold button nor tier
    // rows.
    if (levels.size() <= 1) return;

    // The number of levels is stored as the image's tag, and ToggleFold reads it back to know how
    // many rows to fold. The heading row is not counted in it.
    if (CGridCellBase* cell = m_grid.GetCell(baseRow, 1))
        cell->SetRightImage(static_cast<int>(levels.size()), &m_bmpCellBtn, 2, FALSE);
    // Accepts the result of AddRow directly, so a failed insertion is skipped here. The value cell
    // is split at "|" into two parts, range on the left and margin on the right, which is why the
    // texts below are joined with that sign.
    auto styleTier = [&](int row) {
        if (row < 0) return;
        for (int c = 0; c < 2; ++c) m_grid.SetItemBkColour(row, c, kTierRowBack);
        if (CGridCellBase* cell = m_grid.GetCell(row, 1))
            cell->SetSplitText(u"|", kTierText, kTierText,
                               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
                               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    };
    CString heading;
    heading.Format(u"%s%s|%s", lot.GetString(), SpecText(64472).GetString(), SpecText(64475).GetString());
    styleTier(AddRow(u"", heading));
    // With levels starting at 0, 5 and 10 the ranges read 0.00<lot≤5.00, 5.00<lot≤10.00 and
    // lot>10.00, with the translated word for the lot. The last level's rangeMax is not used.
    for (size_t i = 0; i < levels.size(); ++i) {
        const RAVN5_SYMBOL_MARGIN_LEVEL& l = levels[i];
        CString range, margin, cellText;
        if (i + 1 == levels.size())
            range.Format(u"%s>%.2f", lot.GetString(), l.RangeMin);
        else
            range.Format(u"%.2f<%s≤%.2f", l.RangeMin, lot.GetString(), l.rangeMax);
        margin = Fmt(u"%.2f", levelValue(l.MarginInit)) + unit + SpecPerLotSign();
        cellText.Format(u"%s|%s", range.GetString(), margin.GetString());
        styleTier(AddRow(u"", cellText));
    }
}

void CDlgSpecifications::BuildTable()
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* begin = m_strSpecJson.data();
    // On text that does not parse, or whose top level is not an object, the function leaves before
    // touching the grid. The helpers below look up keys by name and so need an object.
    if (!reader->parse(begin, begin + m_strSpecJson.size(), &root, &errors) || !root.isObject()) return;

    const unsigned symbolId = static_cast<unsigned>(JsonInt(root, "symbolID"));
    const std::string showName = JsonString(root, "showName");
    const int digits = static_cast<int>(JsonInt(root, "digits"));
    const std::string marginCurrency = JsonString(root, "marginCurrency");
    const unsigned initial = static_cast<unsigned>(JsonInt(root, "marginInitial"));
    const unsigned holiday = static_cast<unsigned>(JsonInt(root, "holidayMarginInitial"));
    int hedged = static_cast<int>(JsonInt(root, "marginHedged"));
    // Only the low byte counts, so 258 is treated as type 2. Type 0 shows base and profit
    // currency, other types show the margin currency, and type 2 can also show an end time.
    const int symbolType = static_cast<int>(JsonInt(root, "symbolType") & 0xFF);
    CString days[7];
    const Json::Value& times = root["tradeTime"];
    // Entries past the seventh are ignored. A shorter list leaves the remaining days empty: with
    // five entries, days[5] and days[6] stay blank but still get their rows below. An entry that
    // is not a string shows the weekday name and the colon alone.
    if (times.isArray())
        for (Json::ArrayIndex i = 0; i < times.size() && i < 7; ++i)
            days[i] = SpecWeekdayName(static_cast<int>(i)) + u":" +
                      FromUtf8(times[i].isString() ? times[i].asString() : "");

    // Drawing stays off while rows are removed and added, and is turned on again after the last
    // row. An early return added in between would leave the grid without redrawing.
    m_grid.SetRedraw(FALSE);
    m_grid.DeleteNonFixedRows();
    AddRow(SpecText(64409), FromUtf8(JsonString(root, "contractSize")));
    if (symbolType == 0) {
        AddRow(SpecText(64412), FromUtf8(JsonString(root, "baseCurrency")));
        AddRow(SpecText(64415), FromUtf8(JsonString(root, "profitCurrency")));
    } else {
        AddRow(SpecText(64527), FromUtf8(marginCurrency));
    }
    AddRow(SpecText(64524), Fmt(u"%d", digits));
    AddRow(SpecText(64400), FromUtf8(JsonString(root, "pointDiff")));
    AddRow(SpecText(64521), FromUtf8(JsonString(root, "minVolume")) + SpecLotSign() + u" ~ " +
                                FromUtf8(JsonString(root, "maxVolume")) + SpecLotSign());
    tagDictItem item;
    // The stop distance row is dropped only when the product is found in the dictionary and has
    // that class. A product that is not found keeps the row.
    const bool noStopRange = CData::GetInstance()->m_dict.GetItem(static_cast<DWORD>(m_nCodeId), item) &&
                             item.ClassKey() == kClassWithoutStopRange;
    if (!noStopRange) AddRow(SpecText(64406), FromUtf8(JsonString(root, "minSLRange")));
    AddRow(SpecText(64518), FromUtf8(JsonString(root, "volumeStep")) + SpecLotSign());
    bool tierMode = false;
    // Must come before the hedged row below, because tier mode changes hedged.
    AddMarginRows(marginCurrency, initial, holiday, symbolId, hedged, tierMode);
    AddRow(SpecText(64512), Fmt(u"%s%d%%", SpecText(64515).GetString(), hedged));
    AddRow(SpecText(64509), Fmt(u"%s / %s", FromUtf8(JsonString(root, "buyRate")).GetString(),
                                         FromUtf8(JsonString(root, "saleRate")).GetString()));
    AddRow(SpecText(64451), FromUtf8(JsonString(root, "threeDayInterest")));
    // The label stands beside the first day, and the other six rows have an empty label.
    for (int i = 0; i < 7; ++i) AddRow(i == 0 ? SpecText(64506) : CString(), days[i]);
    CString stamp;
    const int64_t dayStamp = CTradeData::GetInstance()->m_nDayTimeStamp;
    if (dayStamp > 0) {
        const CString full = GetTradeEnvironment()->FormatTimeInZone(dayStamp);
        // Keeps the last eight characters, so a text ending in 23:59:59 shows just that time. A
        // shorter text is shown whole, and a stamp of zero or less leaves the value empty.
        stamp = full.GetLength() >= 8 ? full.Right(8) : full;
    }
    AddRow(SpecText(64503), stamp);
    if (JsonBool(root, "showEndTime") && symbolType == 2) AddRow(SpecText(60748), FromUtf8(JsonString(root, "endTime")));
    m_grid.SetRedraw(TRUE);
    m_grid.ResetScrollBars();
    m_grid.Invalidate(TRUE);

    SetWindowText(SpecText(7510));
    m_strShowName = FromUtf8(showName);
    if (CWnd* name = GetDlgItem(IDC_SPEC_NAME)) name->SetWindowText(m_strShowName);
}

// The ground around the table, the product's name and the note is the light
// face of a plain dialog in either skin, as the light table inside it is (it
// was left black, which hid the name and the note).
void CDlgSpecifications::OnPaint()
{
    constexpr COLORREF kDialogFace = RGB(240, 240, 240);
    // Constructing the paint DC also validates the window's update region. The memory DC is
    // declared after it and is therefore destroyed first, while the paint DC is still usable.
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, kDialogFace);
}

// Flips the heights of the heading and tier rows under a base row. With the base in row 8 and
// three levels, the tag is 3 and rows 9 to 12 change: one heading and three tiers. A row at height
// 0 returns to 26, any other goes to 0. Since AddRow gives the tiers full height, the table starts
// unfolded and the first click folds it.
void CDlgSpecifications::ToggleFold(int row)
{
    CGridCellBase* cell = m_grid.GetCell(row, 1);
    const int n = cell ? cell->GetRightImageTag() : 0;
    // Cells without a fold image or a positive tag end here.
    if (n <= 0) return;
    for (int r = row + 1; r <= row + n + 1 && r < m_grid.GetRowCount(); ++r)
        m_grid.SetRowHeight(r, m_grid.GetRowHeight(r) > 0 ? 0 : kSpecRowHeight);
    m_grid.ResetScrollBars();
    m_grid.Invalidate(TRUE);
}

LRESULT CDlgSpecifications::OnNotifyMsg(WPARAM, LPARAM lParam)
{
    const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    // The sender is checked before iRow is read, because other controls' notifications need not be
    // followed by the grid's fields.
    if (!nm || nm->hdr.idFrom != IDC_SPEC_GRID) return 0;
    if (nm->hdr.code == GVN_RIGHTIMAGECLICK) ToggleFold(nm->iRow);
    return 0;
}

bool ShowSpecificationDialog(DWORD codeId, const std::string& json)
{
    if (json.empty()) return false;
    CDlgSpecifications dlg;
    // Code and document must be set before DoModal, since the table is built during the dialog's
    // initialization. The call returns after the dialog is closed, and true means it was run,
    // whichever way the user left it.
    dlg.m_nCodeId = static_cast<int>(codeId);
    dlg.SetSpecText(json);
    dlg.DoModal();
    return true;
}
