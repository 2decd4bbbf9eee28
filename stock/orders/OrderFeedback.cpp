/*
 * Maps a sound number to its wave file and passes both to the two-argument PlayTradeSound; an
 * unknown number goes on with a null name.
 */
#include "orders/OrderFeedback.h"

namespace {

const char16_t* OrderFeedbackSoundFile(int number)
{
    switch (number) {
    case kSoundDealBuild: return u"deal_build.wav";
    case kSoundPendingOrder: return u"pending_order.wav";
    case kSoundDealClose: return u"deal_close.wav";
    case kSoundStopsSet: return u"pl_set.wav";
    default: return nullptr;
    }
}

} // namespace

void PlayTradeSound(int number) { PlayTradeSound(number, OrderFeedbackSoundFile(number)); }
