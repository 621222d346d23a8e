// What both endpoints share on the receiving side: the fatal report of the
// network play, the log line of a dropped message and the world-ready switch.
#pragma once

#include <string>

struct Packet;

namespace BLNetEndpoint {

// Logs the text, then hands it to the engine's fatal-error path.
void ReportFatal(const std::string& text);
// A message from the peer that cannot be acted on: logged, never fatal.
void LogDropped(const char* endpoint, int messageId, const char* why);
// The game message id of a packet (81..196), or -1 for a library id, an
// empty packet or an id outside the game's range.
int GameMessageId(const Packet& packet);
// The match runs: the application draws and advances the world.
void SetWorldReady();

} // namespace BLNetEndpoint
