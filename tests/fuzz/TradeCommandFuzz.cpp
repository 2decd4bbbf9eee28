// Fuzz target of the trade protocol decoders: the first two bytes pick the
// command id, the rest is its payload. Every command the decoder accepts is
// read through its getters; group list pages are gathered and decoded; the
// input is also decoded as a cached list buffer.
#include "platform/SessionCommands.h"
#include "platform/TradeProtocol.h"
#include "platform/ZqConSession.h"

#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    wire::Frame f;
    f.command = static_cast<uint16_t>(data[0] | data[1] << 8);
    f.payload.assign(data + 2, data + size);
    std::string error;
    std::unique_ptr<ravn5::CCmdBase> cmd = ravn5::DecodeTradeCommand(f, error);
    Check(cmd != nullptr || !error.empty());
    if (cmd) {
        Check(cmd->GetCmdId() == f.command);
        if (f.command == tradeproto::kCmdGroupSymbolList) {
            auto& c = static_cast<ravn5::CGroupSymbolListAckCmd&>(*cmd);
            ravn5::CGroupSymbolListAckCmd::Shared().Free();
            if (c.Depack()) {
                std::vector<RAVN5_DATA_SYMBOL> list;
                c.GetList(list);
                Check(ravn5::CGroupSymbolListAckCmd::Shared().m_uRevSize <= c.GetAll());
            }
            ravn5::CGroupSymbolListAckCmd::Shared().Free();
        } else if (f.command == tradeproto::kCmdGroupTradeTimeList) {
            auto& c = static_cast<ravn5::CGroupTradeTimeListAckCmd&>(*cmd);
            ravn5::CGroupTradeTimeListAckCmd::Shared().Free();
            if (c.Depack()) {
                std::vector<RAVN5_TRADETIME_INFO> list;
                c.GetList(list);
            }
            ravn5::CGroupTradeTimeListAckCmd::Shared().Free();
        }
    }
    ravn5::CGroupSymbolListAckCmd cached(0);
    cached.DecodeEx(data, size);
    std::vector<RAVN5_DATA_SYMBOL> symbols;
    ravn5::DecodeSymbolListBlob(data, size, false, symbols);
    std::vector<RAVN5_TRADETIME_INFO> times;
    ravn5::DecodeTradeTimeListBlob(data, size, false, times);
    return 0;
}
