// A network match without menus, for tests and quick trials: VELTARA_NET
// "host:PORT:LEVEL" hosts on the port and starts the level once a client has
// answered the hello; "join:ADDRESS:PORT" joins such a host. The endpoint's
// state changes go to the main log, and the quit-after-frames count starts
// only once the match runs.
#pragma once

#include <string>

namespace BLNetQuickStart {

struct Request {
    bool Host = false;
    std::string Address; // join only
    int Port = 0;
    std::string Level; // host only
};

// False for a text of neither form, a port outside 1-65535 or an empty
// address or level.
bool Parse(const std::string& text, Request& out);
// Keeps the request (logged and dropped when malformed).
void Set(const std::string& text);
// Once a frame, before the frame's update.
void Step();
// Forgets the request and what it started noting.
void Reset();

// VELTARA_NET_PORT: the game port the menus host and join on, and so the port
// their search pings. False, logged, and nothing changed for a text that is
// not a port 1-65535.
bool SetMenuPort(const std::string& text);

} // namespace BLNetQuickStart
