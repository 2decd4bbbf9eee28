// ravn5-dealer: the demo dealer the client talks to on loopback.
#include "dealer/Dealer.h"
#include "dealer/DealerConfig.h"
#include "dealer/DealerLog.h"

#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace dealer;

    DealerOptions opts;
    std::string error;
    if (!ParseDealerArgs(argc, argv, opts, error)) {
        std::cerr << "ravn5-dealer: " << error << "\n\n" << DealerUsage();
        return 2;
    }
    if (opts.help) {
        std::cout << DealerUsage() << std::flush;
        return 0;
    }

    DealerConfig cfg;
    const std::string configPath = opts.configPath.empty() ? DefaultDealerConfigPath() : opts.configPath;
    if (!LoadDealerConfig(configPath, cfg, error)) {
        DealerLog(error);
        return 2;
    }
    ApplyDealerOptions(opts, cfg);

    // A client vanishing mid-write must not end the dealer.
    std::signal(SIGPIPE, SIG_IGN);
    // Every connection is a descriptor, and the web port holds thousands of
    // idle ones: take what the system allows.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    Dealer d(std::move(cfg));
    // Installed before anything listens, so a stop request is never lost.
    asio::signal_set signals(d.Io(), SIGINT, SIGTERM);
    signals.async_wait([&d](const asio::error_code& ec, int) {
        if (!ec) d.Stop();
    });

    if (!d.Start(error)) {
        DealerLog(error);
        return 1;
    }
    std::printf("%s\n", d.ReadyLine().c_str());
    std::fflush(stdout);

    d.Run();
    return 0;
}
