// The dealer's log: one line per event on stderr.
#pragma once

#include <string>

namespace dealer {

// Writes "ravn5-dealer: <line>" to stderr in one piece (safe from any thread).
void DealerLog(const std::string& line);

// A name from the network (an account a client asked for) as a log line
// shows it: quoted, cut at 64 bytes, bytes outside printable ASCII as \xNN.
std::string LogName(const std::string& name);

} // namespace dealer
