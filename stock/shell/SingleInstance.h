// One running program per user and program folder: the first start listens on
// a local socket in a folder only the user can open; a later start hands its
// command line over that socket (the first one comes to the front) and ends.
// Activation and the reset request are taken only from this socket. Another
// local process of the user may send control commands for the trading
// controller on the same socket.
#pragma once

#include "win/Window.h"

#include <cstdint>
#include <string>
#include <vector>

enum EInstanceRequest : uint32_t
{
    INSTANCE_ACTIVATE = 1, // payload: the command line, arguments separated by zero bytes
    INSTANCE_RESET = 2,
    INSTANCE_CONTROL = 3, // payload: 4-byte data number, then the command's bytes
};

// Handler of a control command (data numbers 0, 1, 3, 4 and 5); true when it
// was accepted. Without a handler every control command is refused.
using ControlCommandHandler = bool (*)(DWORD nData, const std::vector<uint8_t>& payload);
void SetControlCommandHandler(ControlCommandHandler handler);

// The folder of the socket (made 0700; refused when another user owns it or
// others may open it) and the socket's path for the current program folder.
std::string InstanceSocketFolder();
std::string InstanceSocketPath();

// Starts listening. False when another instance already listens (then
// nothing is changed) or the socket cannot be made.
bool StartInstanceServer();
void StopInstanceServer();
bool IsInstanceServerRunning();
// The window that gets activation (1468, wParam 100) and the reset request
// (1468, wParam 0).
void SetInstanceActivationTarget(HWND hWnd);
// The command line the last activation carried.
std::vector<std::string> GetLastActivationArgs();

// Client side: sends one request to the running instance and waits for its
// answer. 1 accepted, 0 refused, -1 no instance answered.
int SendInstanceRequest(uint32_t type, const std::vector<uint8_t>& payload, int timeoutMs = 3000);
