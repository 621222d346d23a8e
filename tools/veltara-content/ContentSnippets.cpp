// Text the generators share (see the header).
#include "ContentSnippets.h"

#include <cstdio>

namespace VeltaraContent {

namespace {

std::string Formatted(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

} // namespace

std::string Number(double value) {
    return Formatted(value, 6);
}

std::string FiveDigits(double value) {
    return Formatted(value, 5);
}

// Only the matrix block; the caller opens the frame around it and closes it.
std::string Identity() {
    return "FrameTransformMatrix {\n1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;\n}\n";
}

// The offset sits in the matrix's last row, as .x files store it. The frame is closed here
// already, so nothing can be nested in it.
std::string FrameText(const char* name, double x, double y, double z) {
    char matrix[160];
    std::snprintf(matrix, sizeof matrix, "1,0,0,0,0,1,0,0,0,0,1,0,%g,%g,%g,1;", x, y, z);
    return std::string("Frame ") + name + " {\nFrameTransformMatrix {\n" + matrix + "\n}\n}\n";
}

// The first corner must be the smaller one on each axis. Swapping a single pair mirrors the box
// and turns its faces inside out.
std::string BoxMesh(const char* name, double x0, double y0, double z0, double x1, double y1,
                    double z1, double red, double green, double blue) {
    std::string t = "Mesh " + std::string(name) + " {\n8;\n";
    // Corners 0 to 3 go round the bottom and 4 to 7 stand above them in the same order. The face
    // list relies on this: 0,4,5 and 0,5,1 make the side at z0.
    const double c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1},
                            {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
    for (const auto& v : c)
        t += Number(v[0]) + "," + Number(v[1]) + "," + Number(v[2]) + ";\n";
    t += "12;\n3,0,4,5;\n3,0,5,1;\n3,1,5,6;\n3,1,6,2;\n3,2,6,7;\n3,2,7,3;\n"
         "3,3,7,4;\n3,3,4,0;\n3,4,7,6;\n3,4,6,5;\n3,0,1,2;\n3,0,2,3;\n";
    t += "MeshTextureCoords {\n8;\n0,0;\n1,0;\n1,1;\n0,1;\n0,1;\n1,1;\n1,0;\n0,0;\n}\n";
    t += "MeshMaterialList {\n1;\n12;\n";
    for (int i = 0; i < 12; ++i)
        t += "0;\n";
    // The closing braces end the effect, the material, the material list and the mesh, in that
    // order.
    t += "Material {\n" + Number(red) + "," + Number(green) + "," + Number(blue) +
         ",1;\n8;\n0.2,0.2,0.2;\n0,0,0;\nEffectInstance {\n\"StaticMeshZKO.fx\";\n}\n}\n}\n}\n";
    return t;
}

// Both names go into the XML unescaped, so they must hold no quotes, ampersands or angle brackets.
// An emitter time limit of 0 means no end. Text beyond 1023 characters would be cut off.
std::string LoopingDescriptor(const LoopingSpread& spread, const char* name, const char* texture,
                              int style, double gravity, int particleTime, int particles,
                              double velocity, double alpha, double alphaDelta, double scale,
                              double scaleDelta) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "<FX>\n  <ParticleSystem Name=\"%s\" Texture=\"%s\" RenderStyle=\"%d\" "
                  "Movement=\"1\" Gravity=\"%g\" DragFactor=\"0.02\" PrtTimeLimit=\"%d\" "
                  "NumParticles=\"%d\" RandomVelocity=\"%g\" RandomDistance=\"%d\" Delay=\"%d\" "
                  "EmtTimeLimit=\"0\">\n    <AlphaFade AlphaInit=\"%g\" AlphaDelta=\"%g\"/>\n"
                  "    <Scale ScaleInit=\"%g\" ScaleDelta=\"%g\"/>\n  </ParticleSystem>\n</FX>\n",
                  name, texture, style, gravity, particleTime, particles, velocity,
                  spread.RandomDistance, spread.Delay, alpha, alphaDelta, scale, scaleDelta);
    return text;
}

} // namespace VeltaraContent
