#include "core/TradeSessionRecords.h"

// Out of line so that each class has one home for its virtual table.
CItemBase::~CItemBase() = default;
CItemAccout::~CItemAccout() = default;
CItemUser::~CItemUser() = default;
