// The dealer's log: one line per event on stderr.
#pragma once

#include <string>

namespace dealer {

// Writes "ravn5-dealer: <line>" to stderr in one piece (safe from any thread).
void DealerLog(const std::string& line);

} // namespace dealer
