// The change channel of the quote board and its cell mode: windows register
// with it, and the trade side announces with change code 36 that something
// the trading tiles show (trade settings, positions, products, trade times,
// holidays) has changed. It holds no data of its own. GUI thread only.
#pragma once

#include "core/DataBase.h"

class CDeepReportData : public CDataBase
{
public:
    // Created on the first call, never deleted.
    static CDeepReportData* GetInstance();

    // The trading tiles' choice of images for a rising and a falling price.
    int m_nDirectionImage = 1;

private:
    CDeepReportData() = default;
};
