#include "marketdata/DeepReportData.h"
#include "win/AppContext.h"

namespace {
// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CDeepReportData> kDeepReportDataSlot;
} // namespace

CDeepReportData* CDeepReportData::GetInstance()
{
    return kDeepReportDataSlot.Get([] { return new CDeepReportData(); },
                                   [](void* p) { delete static_cast<CDeepReportData*>(p); });
}
