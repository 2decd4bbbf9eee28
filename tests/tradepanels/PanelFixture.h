// A positions panel in a parent window over a trade store with two products
// (no dealer): rows are built the way the controller builds them.
#pragma once

#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "core/LangPublic.h"
#include "support/TestSupport.h"
#include "tradepanels/DlgIndent.h"
#include "tradepanels/IndentPane.h"
#include "tradesession/TradeData.h"
#include "tradesession/RecordingTradeWindows.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <vector>

// Records the dialogs the panel opens.
struct PanelRecordingWindows : TestTradeWindows
{
    std::vector<CString> closeDialogs;
    // Entry i belongs to the same call as entry i of closeDialogs, so both lists must grow
    // together.
    std::vector<bool> quickCloses; // whether each may close at once
    void OpenCloseDialog(const RAVN5_CHICANG_INDENT& row, bool quickClose) override
    {
        closeDialogs.push_back(row.strID);
        quickCloses.push_back(quickClose);
    }
};

// The store, the language and the window slots are process-wide. Only one fixture may live at a
// time: a second one would destroy the store the first still points to.
class PanelFixture
{
public:
    PanelFixture()
    {
        CTradeData::DestroyInstance();
        store = CTradeData::GetInstance();
        // The pane mirrors (floating, closed, sizes) of a first start, not
        // what another test's panel left in them.
        CUserUsageHabit::GetInstance()->ResetMirrors();
        CConfig::GetInstance()->SetCurrentUser(u"paneluser", u"", 0);
        CLangPublic::GetInstance()->SetLanguage(2);
        // The slots are made from the address of a member, so the destructor empties them before
        // that member goes.
        SetTradeWindowSlots(SlotsOf(&windows));
        SetIndentPaneMode(PANE_MODE_DOCKED);
        gold = AddProduct("XAUUSD", "XAU", 2, 2001.50, 2001.00, 1);
        // Ten points of 0.00001 make one pip of 0.0001, so twenty pips from the buy price 1.10010
        // reach 1.10210.
        euro = AddProduct("EURUSD", "EUR", 5, 1.10010, 1.10000, 10);
        parent.CreateWnd(nullptr, CRect(0, 0, 1130, 300), u"", true);
        panel = CreatePositionsPanel(&parent);
    }
    ~PanelFixture()
    {
        // The panel goes first, while its parent, the window slots and the store still exist.
        DestroyPositionsPanel();
        parent.DestroyWindow();
        SetTradeWindowSlots({});
        CTradeData::DestroyInstance();
        // The language setting outlives the fixture, and tests switch it.
        CLangPublic::GetInstance()->SetLanguage(0);
    }

    std::shared_ptr<tagTradeProduct> AddProduct(const char* name, const char* source, int digits, double buy,
                                                double sell, int pipsRatio)
    {
        auto symbol = std::make_shared<RAVN5_DATA_SYMBOL>();
        symbol->Name = CString(name);
        symbol->Source = CString(source);
        symbol->DipName = symbol->Name;
        symbol->Digits = static_cast<BYTE>(digits);
        symbol->PipsRatio = static_cast<BYTE>(pipsRatio);
        // The first two letters form the code, the first in the low byte: "XA" gives 0x4158, "EU"
        // gives 0x5545. Sources that begin with the same two letters would share a code.
        symbol->QuoteCode = static_cast<DWORD>(source[0]) | static_cast<DWORD>(source[1]) << 8;
        auto product = std::make_shared<tagTradeProduct>();
        product->strTradeName = name;
        product->strSourceName = source;
        product->strDisplayName = symbol->Name;
        product->pSymbol = symbol;
        product->nQuoteCodeId = symbol->QuoteCode;
        product->dBuyPrice = buy;
        product->dSellPrice = sell;
        store->MapProduct(product);
        return product;
    }

    // A holding record kept by the store, as the controller makes it.
    std::shared_ptr<RAVN5_CHICANG_INDENT> Hold(DWORD id, const std::shared_ptr<tagTradeProduct>& product, BYTE dr,
                                               double open, double profit)
    {
        auto row = std::make_shared<RAVN5_CHICANG_INDENT>();
        row->strID.Format(u"%u", id);
        row->strSymbol = product->strTradeName;
        // The lots are the same for every row; a test that needs other volumes feeds the product
        // totals itself.
        row->lots = 1.5;
        row->openprice = open;
        row->dr = dr;
        row->profit = profit;
        row->opentime = 1700000000;
        row->pProduct = product;
        row->profitQuoteCode = product->nQuoteCodeId;
        store->AddHoldingRow(row);
        return row;
    }
    std::shared_ptr<RAVN5_CHICANG_INDENT> Insert(DWORD id, const std::shared_ptr<tagTradeProduct>& product, BYTE dr,
                                                 double open, double profit)
    {
        // The store gets the record before the panel is handed the same one. Hold alone leaves the
        // panel's list as it was.
        auto row = Hold(id, product, dr, open, profit);
        panel->InsertChiCangList(row);
        return row;
    }
    CString Cell(int row, int col) const { return panel->m_gridChiCang.GetItemText(row, col); }
    static QRect Geometry(CWnd& w) { return w.GetWidget()->geometry(); }
    QImage Grab() { return panel->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    static COLORREF Pixel(const QImage& img, int x, int y)
    {
        // QRgb keeps red in the high colour byte, COLORREF in the low one, so the channels are
        // repacked: 0xFFFF8000 becomes 0x000080FF.
        const QRgb c = img.pixel(x, y);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    }

    // Declared first, so the folder exists before the other members are built and is destroyed
    // after them.
    testsupport::TempAppFolder app;
    PanelRecordingWindows windows;
    CTradeData* store = nullptr;
    std::shared_ptr<tagTradeProduct> gold, euro;
    CWnd parent;
    // Not owned through this pointer: DestroyPositionsPanel ends the panel.
    CDlgIndent* panel = nullptr;
};
