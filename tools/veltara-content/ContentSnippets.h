// Text the generators share: numbers as the data files hold them,
// the frames and one-colour boxes of the text .x models, and the particle
// descriptor of an emitter that runs until its owner removes it.
#pragma once

#include <string>

namespace VeltaraContent {

constexpr double Pi = 3.14159265358979323846;
// The animation ticks of a second in the .x files the generators write.
constexpr int TicksPerSecond = 100;

// A number at printf's "%g" (six significant digits).
std::string Number(double value);
// A number at five significant digits, for the effect files' longer lists.
std::string FiveDigits(double value);

// The identity frame transformation of a .x frame.
std::string Identity();
// A .x frame holding only its place: (x, y, z) from its parent.
std::string FrameText(const char* name, double x, double y, double z);
// A box from (x0, y0, z0) to (x1, y1, z1) as one .x mesh of one colour,
// drawn through the plain-colour effect (every .x material draws through one).
std::string BoxMesh(const char* name, double x0, double y0, double z0, double x1, double y1,
                    double z1, double red, double green, double blue);

// Where a looping emitter's particles start and how long it waits between
// them: a unit's emitters stay close, a building's spread wider.
struct LoopingSpread {
    int RandomDistance;
    int Delay;
};
constexpr LoopingSpread UnitSpread{10, 1}, BuildingSpread{20, 3};

// A descriptor whose emitter runs until its owner removes it.
std::string LoopingDescriptor(const LoopingSpread& spread, const char* name, const char* texture,
                              int style, double gravity, int particleTime, int particles,
                              double velocity, double alpha, double alphaDelta, double scale,
                              double scaleDelta);

} // namespace VeltaraContent
