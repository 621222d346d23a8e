// Stand-in: the pooled ground patches; there are none yet.
#pragma once

class BLStaticTerrainDecal {
public:
    static void DeleteAll() {}
};
