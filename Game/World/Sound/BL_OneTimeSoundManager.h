// Stand-in: the one-time sounds (voice lines, briefings); plays nothing.
#pragma once

class BLOneTimeSoundManager {
public:
    static void StopAll() {}
    static void StopBriefing() {}
};
