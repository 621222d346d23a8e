// The effects' content: descriptors as XML text, pictures painted from their
// position, meshes as text .x files.
#include "ContentEffects.h"
#include "ContentSnippets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "ContentEnvironment.h"
#include "ContentFrames.h"
#include "ContentImages.h"
#include "ContentMeshes.h"

namespace VeltaraContent {

namespace {

// Copies the characters one for one, with no terminating null added, so a string holding binary
// data such as a TGA file passes through unchanged.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A TGA file of the picture, for the textures the game names as ".tga".
std::vector<std::uint8_t> TGAFileOf(const Picture& picture) {
    // Picture holds separate bytes in the order red, green, blue, alpha, while Texels packs a
    // pixel into one number with alpha on top. The bytes 255, 128, 0, 64 become 0x40FF8000.
    Texels texels;
    texels.Width = picture.Width;
    texels.Height = picture.Height;
    // Testing i + 3 against the size takes whole pixels only, and with no pixels the loop does not
    // start; size() - 3 would wrap round there.
    for (std::size_t i = 0; i + 3 < picture.Pixels.size(); i += 4)
        texels.Pixels.push_back(std::uint32_t(picture.Pixels[i + 3]) << 24 |
                                std::uint32_t(picture.Pixels[i]) << 16 |
                                std::uint32_t(picture.Pixels[i + 1]) << 8 | picture.Pixels[i + 2]);
    return Bytes(TGAFile(texels));
}

// A picture from a painter of (u, v) in 0..1 to red, green, blue, alpha 0..1.
using Painter = std::function<void(double u, double v, double rgba[4])>;
// The painter is called once per pixel, row by row from v near 0, and need not keep its results
// within 0..1.
Picture Paint(int size, const Painter& painter) {
    Picture picture;
    picture.Width = picture.Height = size;
    picture.Pixels.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Starts as transparent black, so whatever a painter leaves unset comes out as 0.
            double rgba[4] = {0, 0, 0, 0};
            // Samples at pixel centres, which keeps the picture symmetric: at size 32 the first
            // column is u = 0.015625 and the last 0.984375, so 0 and 1 themselves are not reached.
            painter((x + 0.5) / size, (y + 0.5) / size, rgba);
            std::uint8_t* p = &picture.Pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            // Clamping comes before the cast because a value outside the byte's range would not
            // convert properly. Adding 0.5 rounds to the nearest step: 0.55 gives 140.75 and is
            // stored as 140.
            for (int i = 0; i < 4; ++i)
                p[i] = static_cast<std::uint8_t>(std::clamp(rgba[i], 0.0, 1.0) * 255 + 0.5);
        }
    return picture;
}

// The corners lie beyond the edge, at about 1.41, so callers clamp what they derive from this.
double Radius(double u, double v) {
    return std::hypot(u - 0.5, v - 0.5) * 2; // 0 at the centre, 1 at the edge
}

// A soft round spot of the colour.
Picture Spot(double r, double g, double b, double hardness = 1.0) {
    return Paint(32, [=](double u, double v, double rgba[4]) {
        // The clamp also keeps the base of the power below from going negative in the corners,
        // where a fractional hardness would give NaN.
        const double fall = std::clamp(1 - Radius(u, v), 0.0, 1.0);
        rgba[0] = r;
        rgba[1] = g;
        rgba[2] = b;
        // Only alpha shapes the spot; the colour is the same in every pixel. Halfway out, hardness
        // 0.8 leaves an alpha of about 0.57 and hardness 4 only 0.06, so larger values draw the
        // spot in to a point.
        rgba[3] = std::pow(fall, hardness);
    });
}

// A ring of the colour at the radius (0..1) with the width.
Picture Ring(double r, double g, double b, double at, double width) {
    return Paint(64, [=](double u, double v, double rgba[4]) {
        // Distance from the ring's middle line, counted in widths, so alpha falls evenly to 0 one
        // width to either side. With the radius 0.85 and width 0.15 the ring spans 0.70 to 1.0 and
        // just reaches the picture's edge.
        const double d = std::fabs(Radius(u, v) - at) / width;
        rgba[0] = r;
        rgba[1] = g;
        rgba[2] = b;
        rgba[3] = std::clamp(1 - d, 0.0, 1.0);
    });
}

// A crater: a dark scorched bowl with a lighter rim, in one of four shapes.
Picture Crater(int shape) {
    return Paint(64, [=](double u, double v, double rgba[4]) {
        const double angle = std::atan2(v - 0.5, u - 0.5);
        // The outline waves between radius 0.7 and 0.9, so it stays inside the picture. The factor
        // 3 + shape must be whole: the angle jumps from pi to -pi on one side, and only a whole
        // number of waves meets there without a step.
        const double edge = 0.8 + 0.1 * std::sin(angle * (3 + shape));
        const double d = Radius(u, v) / edge;
        // Brightness rises from 0.12 in the middle to 0.37 at the outline, which makes the lighter
        // rim.
        const double dark = 0.12 + 0.25 * std::clamp(d, 0.0, 1.0);
        rgba[0] = dark * 1.1;
        rgba[1] = dark;
        rgba[2] = dark * 0.8;
        // Opaque out to two thirds of the outline, then fading to nothing at the outline itself,
        // so the decal has no hard border.
        rgba[3] = std::clamp((1 - d) * 3, 0.0, 1.0);
    });
}

// A flat normal map (the bowl's slope would need more than this shows).
Picture FlatNormal() {
    // Red and green of 0.5 are stored as 128 and blue as 255, a normal pointing straight out of
    // the surface. Every pixel is the same, so 8 by 8 is enough.
    return Paint(8, [](double, double, double rgba[4]) {
        rgba[0] = 0.5;
        rgba[1] = 0.5;
        rgba[2] = 1.0;
        rgba[3] = 1.0;
    });
}

// Lightning frame n: a jagged bright line down the middle, different each frame.
Picture LightningFrame(int n) {
    return Paint(32, [=](double u, double v, double rgba[4]) {
        // The line strays at most 0.18 from the middle. The frame number only shifts the phases of
        // the two waves, so the frames differ but each run paints the same ones.
        const double centre = 0.5 + 0.18 * std::sin(v * 9 + n * 1.7) * std::cos(v * 4 - n);
        // The factor 12 makes the line fade out a twelfth of the picture to each side of its
        // centre, under 3 of the 32 pixels. Even at its widest swing it stays clear of the left
        // and right edges.
        const double d = std::fabs(u - centre) * 12;
        const double core = std::clamp(1 - d, 0.0, 1.0);
        rgba[0] = 0.6 + 0.4 * core;
        rgba[1] = 0.75 + 0.25 * core;
        rgba[2] = 1.0;
        // Alpha is full wherever the core is above two thirds, which gives the line a solid middle
        // with thin soft flanks.
        rgba[3] = std::clamp(core * 1.5, 0.0, 1.0);
    });
}

// One particle-system descriptor.
struct Descriptor {
    // The table below fills these fields by position, so their order must match its columns. Name
    // also becomes the file name.
    const char* Name;
    const char* Texture;
    int RenderStyle; // 0 added, 1 blended
    double Gravity;
    int ParticleTime, Particles;
    double Velocity, Distance, Delay;
    int EmitterTime; // ticks; 0 runs until removed
    double Alpha, AlphaDelta, Scale, ScaleDelta;
};

std::string DescriptorText(const Descriptor& d) {
    // Longer text would be cut off at this size without an error, so allow for it when adding
    // attributes. The names go in unescaped and must not contain characters special to XML. The
    // strings from FiveDigits are temporaries, but they live until the call has finished, so their
    // pointers stay valid.
    char text[1024];
    std::snprintf(text, sizeof text,
                  "<FX>\n  <ParticleSystem Name=\"%s\" Texture=\"%s\" RenderStyle=\"%d\" "
                  "Movement=\"1\" Gravity=\"%s\" DragFactor=\"0.02\" PrtTimeLimit=\"%d\" "
                  "NumParticles=\"%d\" RandomVelocity=\"%s\" RandomDistance=\"%s\" Delay=\"%s\" "
                  "EmtTimeLimit=\"%d\">\n    <AlphaFade AlphaInit=\"%s\" AlphaDelta=\"%s\"/>\n"
                  "    <Scale ScaleInit=\"%s\" ScaleDelta=\"%s\"/>\n  </ParticleSystem>\n</FX>\n",
                  d.Name, d.Texture, d.RenderStyle, FiveDigits(d.Gravity).c_str(), d.ParticleTime,
                  d.Particles, FiveDigits(d.Velocity).c_str(), FiveDigits(d.Distance).c_str(),
                  FiveDigits(d.Delay).c_str(), d.EmitterTime, FiveDigits(d.Alpha).c_str(),
                  FiveDigits(d.AlphaDelta).c_str(), FiveDigits(d.Scale).c_str(),
                  FiveDigits(d.ScaleDelta).c_str());
    return text;
}

// The descriptors, by file name (without ".xml").
const Descriptor Descriptors[] = {
    // Name, texture, style, gravity, particle time, count, velocity, distance,
    // delay, emitter time, alpha, alpha delta, scale, scale delta.
    {"NAPALM_FIRE", "fx_fire.dds", 0, -0.05, 40, 3, 2.0, 60, 3, 30, 255, -6, 2.5, 0.05},
    {"LIGHTNING_FLASH", "fx_flash.dds", 0, 0, 0, 0, 0, 0, 1, 1, 255, 0, 3.0, 0},
    {"StopTimeShot", "fx_flash.dds", 0, 0, 30, 4, 6.0, 20, 2, 50, 255, -8, 4.0, 0.1},
    // The puff a unit leaves when a time effect takes it off the field.
    {"TIMEGHOST_DISAPEAR", "fx_flash.dds", 0, 0, 30, 4, 3.0, 40, 2, 20, 200, -6, 3.0, 0.05},
    {"AIR_EXPLOSION", "fx_fire.dds", 0, 0, 32, 6, 4.0, 30, 1, 4, 255, -8, 5.0, 0.08},
    {"SHOT_SMOKE_BIG", "fx_smoke.dds", 1, -0.02, 90, 3, 1.5, 40, 4, 20, 200, -2.2, 4.0, 0.05},
    // The puffs a fired gun or launcher leaves along its shot.
    {"SHOT_SMOKE_TRAIL", "fx_smoke.dds", 1, -0.01, 40, 2, 0.5, 6, 1, 8, 190, -4.5, 1.4, 0.04},
    {"FIRE_SHOT_SMOKE_TRAIL", "fx_smoke.dds", 1, -0.015, 60, 3, 0.8, 10, 1, 10, 200, -3.2, 2.0,
     0.05},
    {"AIR_EXPLOSION_BIG", "fx_fire.dds", 0, 0, 48, 8, 5.0, 40, 1, 6, 255, -5, 7.0, 0.1},
    {"LIGHT_EXPLOSION_AIR", "fx_flash.dds", 0, 0, 12, 1, 0, 0, 1, 2, 255, -20, 12.0, 0.2},
    {"SMOKE_TRAIL_01", "fx_smoke.dds", 1, -0.01, 60, 1, 0.3, 4, 2, 0, 180, -3, 1.2, 0.03},
    {"FLARE_01", "fx_flare.dds", 0, 0.15, 0, 0, 0, 0, 1, 1, 255, 0, 1.5, 0},
    // The medics' pulse over a healed unit.
    {"HEALING", "fx_flare.dds", 0, -0.1, 30, 4, 3.0, 20, 2, 20, 255, -8, 1.0, 0.02},
    {"KAMIKADZE_FIRE", "fx_fire.dds", 0, -0.02, 20, 1, 0.5, 4, 1, 0, 255, -12, 1.5, -0.02},
    {"FireTorch", "fx_fire.dds", 0, -0.03, 18, 1, 0.6, 6, 1, 0, 255, -13, 1.6, -0.03},
    {"LIGHT_EXPLOSION", "fx_flash.dds", 0, 0, 15, 1, 0, 0, 1, 2, 255, -16, 20.0, 0.3},
    {"DIRT_EXPLOSION", "fx_dirt.dds", 1, 0.25, 60, 12, 9.0, 40, 1, 3, 255, -4, 3.0, 0.02},
    {"ExplosionGroup_EXPLOSION_ARTILLERY_SMOKE_KERNEL", "fx_smoke.dds", 1, -0.03, 120, 4, 2.0, 60,
     3, 24, 220, -1.8, 6.0, 0.06},
    {"AIR_STRIKE_EXPLOSION", "fx_fire.dds", 0, 0, 40, 10, 8.0, 80, 1, 6, 255, -6, 9.0, 0.12},
    {"DUST_EXPLOSION", "fx_dirt.dds", 1, 0, 90, 0, 0, 0, 1, 1, 180, -2, 3.0, 0.02},
    {"SMOKE_EXPLOSION", "fx_smoke.dds", 1, -0.02, 120, 0, 0, 0, 1, 1, 200, -1.6, 4.0, 0.03},
    {"ROCKET_SMOKE_TRAIL", "fx_smoke.dds", 1, -0.01, 50, 1, 0.2, 3, 1, 0, 200, -4, 1.0, 0.03},
    {"EXPLOSION_FIRE", "fx_fire.dds", 0, -0.02, 30, 8, 5.0, 40, 1, 5, 255, -8, 4.0, 0.06},
    {"EXPLOSION_SPARKS", "fx_flare.dds", 0, 0.3, 30, 10, 12.0, 10, 1, 3, 255, -8, 0.6, 0},
    {"WATER_SPLASH", "fx_water.dds", 1, 0.35, 45, 14, 10.0, 30, 1, 4, 230, -5, 2.0, 0.03},
    // Damaged and dying vehicles and buildings.
    {"DAMAGE_SPARKS", "fx_flare.dds", 0, 0.3, 20, 6, 10.0, 8, 1, 2, 255, -12, 0.5, 0},
    {"BurnFire", "fx_fire.dds", 0, -0.04, 30, 2, 1.5, 20, 2, 0, 255, -8, 2.0, 0.04},
    {"BURN_SMOKE_BIG", "fx_smoke.dds", 1, -0.03, 120, 2, 1.5, 30, 3, 0, 200, -1.6, 5.0, 0.06},
    {"Refraction_Explode", "fx_flash.dds", 0, 0, 16, 1, 0, 0, 1, 2, 160, -10, 14.0, 0.4},
    {"LVL3TANKFIRE", "fx_fire.dds", 0, -0.05, 36, 2, 1.5, 24, 2, 0, 255, -7, 2.5, 0.05},
    {"LVL3BLOWSMOKE1", "fx_smoke.dds", 1, -0.03, 110, 2, 1.2, 30, 3, 0, 190, -1.7, 4.0, 0.05},
    {"REPARING", "fx_flare.dds", 0, 0.2, 24, 4, 6.0, 10, 2, 20, 255, -10, 0.7, 0},
    {"BUILDING_DUST", "fx_dirt.dds", 1, -0.01, 90, 3, 3.0, 80, 2, 0, 170, -1.9, 5.0, 0.05},
    // Guns: the flame tank's jet and the big muzzle fire.
    {"FLAME_SHOT", "fx_fire.dds", 0, -0.02, 32, 3, 1.2, 12, 1, 0, 255, -8, 2.0, 0.1},
    {"FIRE_SHOT_BIG", "fx_fire.dds", 0, -0.01, 14, 6, 3.0, 10, 1, 2, 255, -18, 3.5, 0.1},
    // Portals and the time return: a swirl that runs until removed, and the
    // flash of a unit stepping out.
    {"Portal", "fx_flare.dds", 0, -0.04, 40, 2, 2.5, 120, 2, 0, 220, -5, 2.5, 0.02},
    {"Portal_Refract", "fx_flash.dds", 0, 0, 30, 1, 0.5, 60, 4, 0, 120, -4, 8.0, 0.05},
    {"Portal_Unit_Born", "fx_flash.dds", 0, -0.05, 24, 8, 4.0, 40, 1, 3, 255, -10, 2.5, 0.05},
    {"TimeReturnPortal", "fx_flare.dds", 0, -0.06, 40, 2, 2.0, 100, 2, 0, 200, -5, 2.2, 0.02},
    {"TimeReturnPortal_Unit_Born", "fx_flash.dds", 0, -0.05, 24, 8, 4.0, 40, 1, 3, 230, -9, 2.2,
     0.05},
    // Abilities: the shield's glow, its refraction burst, a shot it stops,
    // and the smoke a kamikaze ghost trails.
    {"PROTECTION_SHIELD", "fx_flare.dds", 0, 0, 30, 1, 1.0, 150, 3, 0, 140, -4, 3.0, 0.03},
    {"REFRACTION_EXLODE_01", "fx_flash.dds", 0, 0, 16, 1, 0, 0, 1, 2, 160, -10, 12.0, 0.4},
    {"TRACER_KILL", "fx_flare.dds", 0, 0.1, 12, 5, 5.0, 4, 1, 2, 255, -20, 0.8, 0},
    {"KAMIKADZE_SMOKE", "fx_smoke.dds", 1, -0.02, 60, 1, 0.4, 6, 2, 0, 190, -3, 1.4, 0.04},
    // The laser: a flash at the emitter and sparks where the beam hits.
    {"LASER_SHOT_FLARE", "fx_flare.dds", 0, 0, 12, 2, 1.0, 4, 1, 2, 255, -20, 2.5, 0.08},
    {"LASER_SHOT_DAMAGE", "fx_flare.dds", 0, 0.3, 20, 8, 9.0, 6, 1, 2, 255, -12, 0.6, 0},
};

// A group of members: descriptor file, start time, offset.
struct Member {
    // The file name with its ".xml", unlike the Name of a Descriptor, which has none.
    const char* File;
    double Start;
    double X, Y, Z;
};

// Each member gets a matrix without rotation or scaling whose last row carries the offset. Members
// are written in the order given, and the same file may appear more than once with another start
// time or place.
std::string GroupText(std::initializer_list<Member> members) {
    std::string t = "<PSGroup>\n";
    for (const Member& m : members)
        t += std::string("  <ParticleSystem Name=\"") + m.File + "\" StartTime=\"" +
             FiveDigits(m.Start) +
             "\">\n    <Transformation m00=\"1\" m01=\"0\" m02=\"0\" m03=\"0\" m10=\"0\" "
             "m11=\"1\" m12=\"0\" m13=\"0\" m20=\"0\" m21=\"0\" m22=\"1\" m23=\"0\" m30=\"" +
             FiveDigits(m.X) + "\" m31=\"" + FiveDigits(m.Y) + "\" m32=\"" + FiveDigits(m.Z) +
             "\" m33=\"1\"/>\n  </ParticleSystem>\n";
    return t + "</PSGroup>\n";
}

// ---- Meshes ---------------------------------------------------------------------------------

using Mesh = EffectMesh;

std::string EffectIdentity() {
    return "FrameTransformMatrix {\n1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;\n}\n";
}

// Ties every effect mesh to the same shader file and number format, so the models here differ only
// in shape and texture.
std::string MeshText(const std::string& name, const Mesh& mesh, const std::string& texture) {
    return EffectMeshText(name, mesh, texture, "EffectMesh.fx", FiveDigits);
}

std::string ModelText(const std::string& name, const Mesh& mesh, const std::string& texture,
                      const std::string& animation) {
    // At 100 ticks per second, the key times in the animations are hundredths of a second.
    std::string t = "xof 0302txt 0032\nAnimTicksPerSecond {\n100;\n}\n";
    // The frame takes the model's name, and an animation must refer to it by exactly that name.
    // The animation follows after the frame is closed; an empty string gives a still model.
    t += "Frame " + name + " {\n" + EffectIdentity() + MeshText(name, mesh, texture) + "}\n";
    return t + animation;
}

// A scale key set of the frame from one scale to another over the ticks.
std::string ScaleAnimation(const std::string& frame, double from, double to, int ticks) {
    // The leading 1 marks scale keys and the 2 is their count; each key is then a tick, the number
    // of values and the values. A key followed by another ends in ";;," and the last in ";;;". One
    // factor serves all three axes, so the shape is kept.
    return "AnimationSet Blast {\nAnimation {\n{ " + frame + " }\nAnimationKey {\n1;\n2;\n0;3;" +
           FiveDigits(from) + "," + FiveDigits(from) + "," + FiveDigits(from) + ";;,\n" +
           std::to_string(ticks) + ";3;" + FiveDigits(to) + "," + FiveDigits(to) + "," +
           FiveDigits(to) + ";;;\n}\n}\n}\n";
}

// The stop-time sphere: a unit sphere the zone scales to its radius and height.
Mesh Sphere() {
    Mesh mesh;
    const int rings = 8, segments = 16;
    // Both loops include their upper end, giving 9 rows of 17 vertices. The last column repeats
    // the positions of the first with u = 1 instead of 0, so the texture closes round the sphere
    // without running backwards across one segment.
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            // Theta runs from the top pole at 0 to the bottom pole at pi. All vertices of a pole
            // row share one point and differ only in u.
            const double theta = Pi * r / rings, phi = 2 * Pi * s / segments;
            mesh.Add(std::sin(theta) * std::cos(phi), std::cos(theta),
                     std::sin(theta) * std::sin(phi), double(s) / segments, double(r) / rings);
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // Relies on vertices being numbered in the order they were added, with segments + 1 to
            // a row. For r = 1 and s = 2, a is 19 and b, straight below it, is 36, so the quad is
            // 19, 20, 37, 36. In the first and last rows one side of the quad has no length.
            const int a = r * (segments + 1) + s, b = a + segments + 1;
            mesh.Quad(a, a + 1, b + 1, b);
        }
    return mesh;
}

// The bolt: two crossed quads 100 units high; the bolt scales them to its length.
Mesh Bolt() {
    Mesh mesh;
    for (int i = 0; i < 2; ++i) {
        // The first quad is 24 units wide along x and the second as wide along z, so the bolt
        // shows some width from any side.
        const double dx = i == 0 ? 12 : 0, dz = i == 0 ? 0 : 12;
        // Corners go round the outline, bottom pair first. v is 1 at the foot and 0 at the top, so
        // the picture stands upright.
        const int a = mesh.Add(-dx, 0, -dz, 0, 1), b = mesh.Add(dx, 0, dz, 1, 1);
        const int c = mesh.Add(dx, 100, dz, 1, 0), d = mesh.Add(-dx, 100, -dz, 0, 0);
        mesh.Quad(a, b, c, d);
    }
    return mesh;
}

// A blast rose: petals standing around the centre, leaning outwards.
Mesh Rose(int petals, double size) {
    Mesh mesh;
    for (int i = 0; i < petals; ++i) {
        const double angle = 2 * Pi * i / petals;
        // The unit vector (cx, cz) points outwards, and (px, pz) is at right angles to it with the
        // length of half a petal's width.
        const double cx = std::cos(angle), cz = std::sin(angle);
        const double px = -cz * size * 0.3, pz = cx * size * 0.3;
        const int a = mesh.Add(px, 0, pz, 0, 1), b = mesh.Add(-px, 0, -pz, 1, 1);
        // The upper edge is moved outwards by 0.6 of the size. At size 260 a petal is 156 wide,
        // 260 high and leans out by 156, about 31 degrees from upright.
        const int c = mesh.Add(-px + cx * size * 0.6, size, -pz + cz * size * 0.6, 1, 0);
        const int d = mesh.Add(px + cx * size * 0.6, size, pz + cz * size * 0.6, 0, 0);
        mesh.Quad(a, b, c, d);
    }
    return mesh;
}

} // namespace

std::string AirStrikeModelText() {
    // The whole geometry is this one-unit triangle; what matters in this model is the moving dummy
    // frames.
    Mesh tiny;
    const int a = tiny.Add(0, 0, 0, 0, 0), b = tiny.Add(1, 0, 0, 1, 0), c = tiny.Add(0, 0, 1, 0, 1);
    tiny.Triangles = {a, b, c};
    std::string t = "xof 0302txt 0032\nAnimTicksPerSecond {\n100;\n}\n";
    // The frame is left open here, unlike in ModelText, so that the dummy frames are nested inside
    // it.
    t += "Frame AirStrike {\n" + EffectIdentity() + MeshText("AirStrike", tiny, "FX/fx_blast.dds");
    // Collected apart from the frames, because each dummy adds to both while the animation set has
    // to come after the closed frame.
    std::string animation = "AnimationSet Strike {\n";
    const int ticks = 300; // three seconds
    // Adds one empty frame and its motion, from the centre out to the given reach and height in
    // the direction of the angle. Call it only while the outer frame is still open.
    auto dummy = [&](const std::string& name, double angle, double reach, double rise) {
        t += "Frame " + name + " {\n" + EffectIdentity() + "}\n";
        const double x = std::cos(angle) * reach, z = std::sin(angle) * reach;
        // The 2 marks position keys and the 3 is their count. A third of the time covers 60
        // percent of the reach and 70 percent of the rise, so the frame bursts out and then slows.
        // The fourth dust frame is at x = 270, y = 28 on tick 100 and at x = 450, y = 40 on tick
        // 300.
        animation += "Animation {\n{ " + name + " }\nAnimationKey {\n2;\n3;\n0;3;0,0,0;;,\n" +
                     std::to_string(ticks / 3) + ";3;" + FiveDigits(x * 0.6) + "," +
                     FiveDigits(rise * 0.7) + "," + FiveDigits(z * 0.6) + ";;,\n" +
                     std::to_string(ticks) + ";3;" + FiveDigits(x) + "," + FiveDigits(rise) + "," +
                     FiveDigits(z) + ";;;\n}\n}\n";
    };
    char name[32];
    // Dust spreads low and wide, one frame to each quarter turn.
    for (int n = 1; n <= 4; ++n) {
        std::snprintf(name, sizeof name, "dummy_dust_%02d", n);
        dummy(name, 2 * Pi * n / 4, 450, 40);
    }
    // Smoke climbs steeply, to heights from 540 to 740. The extra 0.3 radians keeps its six
    // directions from coinciding with those of the dust.
    for (int n = 1; n <= 6; ++n) {
        std::snprintf(name, sizeof name, "dummy_smoke_%02d", n);
        dummy(name, 2 * Pi * n / 6 + 0.3, 200, 500 + 40 * n);
    }
    // The first brace closes the outer frame and the last one the animation set.
    return t + "}\n" + animation + "}\n";
}

std::vector<EffectFile> EffectFiles() {
    std::vector<EffectFile> files;
    auto add = [&](const std::string& path, std::vector<std::uint8_t> bytes) {
        files.push_back({path, std::move(bytes)});
    };
    // Each row of the table becomes one file, so two rows with the same name would give two
    // entries with the same path.
    for (const Descriptor& d : Descriptors)
        add(std::string("ParticleSystems/") + d.Name + ".xml", Bytes(DescriptorText(d)));
    // Members are plain file names that nothing here compares with the table; renaming a
    // descriptor means changing it in these groups too.
    add("ParticleSystems/Groups/ExplosionGroup.xml",
        Bytes(GroupText({{"EXPLOSION_FIRE.xml", 0, 0, 40, 0},
                         {"EXPLOSION_SPARKS.xml", 0, 0, 60, 0},
                         {"ExplosionGroup_EXPLOSION_ARTILLERY_SMOKE_KERNEL.xml", 0.1, 0, 80, 0},
                         {"SMOKE_TRAIL_01.xml", 0.2, 0, 120, 0}})));
    add("ParticleSystems/Groups/ExplosionGroup01.xml",
        Bytes(GroupText({{"EXPLOSION_FIRE.xml", 0, 0, 30, 0},
                         {"DIRT_EXPLOSION.xml", 0, 0, 10, 0},
                         {"SHOT_SMOKE_BIG.xml", 0.15, 0, 60, 0}})));
    // The second splash repeats the first slightly later and to one side, at x = 30 and z = 20.
    add("ParticleSystems/Groups/WaterExplosion.xml",
        Bytes(GroupText({{"WATER_SPLASH.xml", 0, 0, 0, 0}, {"WATER_SPLASH.xml", 0.1, 30, 0, 20}})));

    // Particle textures.
    add("Textures/Particles/fx_fire.dds", DDSFileOf(Spot(1.0, 0.55, 0.15, 1.5)));
    add("Textures/Particles/fx_smoke.dds", DDSFileOf(Spot(0.35, 0.33, 0.3, 0.8)));
    add("Textures/Particles/fx_flash.dds", DDSFileOf(Spot(1.0, 0.95, 0.8, 2.5)));
    // The high hardness leaves a small bright point, used for sparks and glows, whereas the
    // smoke's 0.8 spreads it almost to the edge.
    add("Textures/Particles/fx_flare.dds", DDSFileOf(Spot(1.0, 0.8, 0.4, 4.0)));
    add("Textures/Particles/fx_dirt.dds", DDSFileOf(Spot(0.4, 0.3, 0.18, 1.0)));
    add("Textures/Particles/fx_water.dds", DDSFileOf(Spot(0.75, 0.85, 1.0, 1.2)));
    // The particle manager's built-in templates load these by name: the
    // infantry's blood, a damaged vehicle's smoke and a dying one's fire.
    add("Textures/Particles/blood_humans.tga", TGAFileOf(Spot(0.5, 0.03, 0.02, 1.2)));
    add("Textures/Particles/Smoke_2.tga", TGAFileOf(Spot(0.3, 0.29, 0.27, 0.8)));
    add("Textures/Particles/HeloExplode.tga", TGAFileOf(Spot(1.0, 0.6, 0.2, 1.5)));
    // The file numbers run from 00 to 07 and match the frame number that shifts the line.
    for (int n = 0; n < 8; ++n) {
        char path[96];
        std::snprintf(path, sizeof path, "Textures/Particles/LightningAnim/Lightning_Frame%02d.dds",
                      n);
        add(path, DDSFileOf(LightningFrame(n)));
    }

    // Ground decals.
    const char* craters[4][2] = {{"voronka_001.DDS", "voronka_001_N.DDS"},
                                 {"voronka_002.DDS", "voronka_002_N.dds"},
                                 {"voronka_003.DDS", "voronka_003_N.dds"},
                                 {"tw_vzriv1_cm.dds", "tw_vzriv1_nm.dds"}};
    // The index picks the names and the shape together, so the four craters have 3, 4, 5 and 6
    // lobes. File names are written in the listed letter case, which counts on case-sensitive file
    // systems.
    for (int i = 0; i < 4; ++i) {
        add(std::string("Textures/Decals/") + craters[i][0], DDSFileOf(Crater(i)));
        add(std::string("Textures/Decals/") + craters[i][1], DDSFileOf(FlatNormal()));
    }
    add("Textures/Decals/LightDecal01.dds", DDSFileOf(Spot(1.0, 1.0, 0.8, 1.5)));
    add("Textures/Decals/LightDecal02.dds", DDSFileOf(Spot(1.0, 0.9, 0.6, 2.0)));
    add("Textures/Decals/ExplosionWave.dds", DDSFileOf(Ring(1.0, 0.9, 0.7, 0.85, 0.15)));
    add("Textures/Decals/ShockWaveBlue.dds", DDSFileOf(Ring(0.4, 0.7, 1.0, 0.85, 0.12)));
    // The same picture as the second crater, here without a normal map.
    add("Textures/Decals/Burned_Ground_CM.dds", DDSFileOf(Crater(1)));

    // Meshes, with their textures in the engine's texture folder.
    add("Textures/FX/fx_blast.dds", DDSFileOf(Spot(1.0, 0.6, 0.2, 0.7)));
    add("Textures/FX/fx_bolt.dds", DDSFileOf(LightningFrame(0)));
    add("Textures/FX/fx_sphere.dds", DDSFileOf(Paint(32, [](double u, double v, double rgba[4]) {
            rgba[0] = 0.45;
            rgba[1] = 0.65;
            rgba[2] = 1.0;
            // Alpha varies between 0.10 and 0.40. Four whole waves round the sphere let the
            // pattern meet itself at u = 0 and 1, and the wave in v is zero at both poles, where
            // the alpha is an even 0.25.
            rgba[3] = 0.25 + 0.15 * std::sin(u * 2 * Pi * 4) * std::sin(v * Pi * 3);
        })));
    add("ZKO/FX/Lightning.x", Bytes(ModelText("Lightning", Bolt(), "FX/fx_bolt.dds", "")));
    // The texture is named relative to "Textures", where the file was added above. The rose grows
    // from 0.3 to 1.2 times its size in 200 ticks, which is two seconds.
    add("ZKO/FX/BlastRose.X", Bytes(ModelText("BlastRose", Rose(8, 260), "FX/fx_blast.dds",
                                              ScaleAnimation("BlastRose", 0.3, 1.2, 200))));
    add("ZKO/FX/BlastRose01.X", Bytes(ModelText("BlastRose01", Rose(6, 180), "FX/fx_blast.dds",
                                                ScaleAnimation("BlastRose01", 0.3, 1.0, 150))));
    add("ZKO/FX/AirStrikeExplosion.X", Bytes(AirStrikeModelText()));
    add("ZKO/FX/StopTime.x", Bytes(ModelText("StopTime", Sphere(), "FX/fx_sphere.dds", "")));
    return files;
}

} // namespace VeltaraContent
