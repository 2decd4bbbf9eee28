#include "marketdata/DeepReportData.h"

CDeepReportData* CDeepReportData::GetInstance()
{
    static CDeepReportData data;
    return &data;
}
