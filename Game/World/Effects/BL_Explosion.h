// Stand-in: the explosions' class-wide resources; nothing is loaded yet.
#pragma once

class BLExplosionTankShell {
public:
    static void LoadResources() {}
};
class SEExplosionWater {
public:
    static void LoadResources() {}
};
class BLExplosionAirStrike {
public:
    static void LoadResources() {}
};
class BLExplosionArtilleryWithTrails {
public:
    static void LoadResources() {}
};
