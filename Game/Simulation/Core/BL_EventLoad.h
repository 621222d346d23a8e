// What the mission watchers share: the load failure report, the game clock,
// the voice-line check and the group lookup by name.
#pragma once

#include <string>

class BLGroup;
class BLTrigger;
class TXMLNode;

namespace BLMissionLoad {

// Logged and reported through the fatal-error call with the caption.
void Fail(const std::string& text, const char* caption);
// Logged once per object (the flag remembers it).
void LogOnce(bool& logged, const std::string& text);
float GameTime();
// A voice line or briefing plays: the watchers wait for it.
bool VoicePlaying();
BLGroup* FindGroup(const std::string& name);
BLTrigger* FindTrigger(const std::string& name);
// A float value element that must be finite and not negative; a bad value is
// refused in the fatal form naming the element and the key, and the fallback
// is kept.
float ReadTime(TXMLNode* node, const char* key, float fallback, const std::string& element);

} // namespace BLMissionLoad
