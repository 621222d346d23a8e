// Collision, rays, the terrain and the shadow map from a script: a point
// given by value reaches a ray's sphere test as the C++ call's, shapes given
// by reference answer as in C++, and terrain saves outside the data folders
// write nothing.
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Services/Script/ScriptFamilyFixture.h"
#include "Models/Collision/ZK_Box.h"
#include "Models/Collision/ZK_Plane.h"
#include "Models/Collision/ZK_Ray.h"
#include "Terrain/ZK_Terrain.h"

namespace {

using namespace Zelkor;
using namespace AngelScript;
using ScriptFixture::ScriptCase;

class ScriptWorldTest : public ScriptFixture::ScriptFamilyTest {
protected:
    ScriptWorldTest() : ScriptFamilyTest(false) {}
};

ZKRay gRay;
ZKPlane gPlane;
ZKTerrain* gTerrain = nullptr;
ZKRay* TheRay() {
    return &gRay;
}
ZKPlane* ThePlane() {
    return &gPlane;
}
ZKTerrain* TheTerrain() {
    return gTerrain;
}

TEST_F(ScriptWorldTest, ShapesAndTerrainAnswerAsInCpp) {
    gTerrain = static_cast<ZKTerrain*>(ZK.CreateResource("Ground", ZK_RESOURCE_TERRAIN));
    ASSERT_NE(gTerrain, nullptr);
    gPlane = ZKPlane(0, 1, 0, 2);
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKRay &TheRay()", asFUNCTION(TheRay),
                                            asCALL_CDECL);
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKPlane &ThePlane()",
                                            asFUNCTION(ThePlane), asCALL_CDECL);
    ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKTerrain &TheTerrain()",
                                            asFUNCTION(TheTerrain), asCALL_CDECL);

    // The C++ answers for the same ray, sphere and plane.
    ZKRay ray;
    ray.FromPoints(D3DXVECTOR3(0.5f, 0, -5), D3DXVECTOR3(0.5f, 0, 5));
    float sphereT = 0;
    const int sphereHit = ray.IntersectsSphere(D3DXVECTOR3(0, 0, 1), 1.5f, sphereT);
    ASSERT_NE(sphereHit, 0);
    const float distance = gPlane.DistanceFromPoint(D3DXVECTOR3(1, 7, 3));

    const std::string ray3 = "ZKPoint3 a, b, c; a.x = 0.5f; a.y = 0; a.z = -5;\n"
                             "b.x = 0.5f; b.y = 0; b.z = 5; c.x = 0; c.y = 0; c.z = 1;\n"
                             "TheRay().FromPoints(a, b);\n";
    const std::vector<ScriptCase> cases = {
        {"a ray and a sphere by value",
         ray3 + "float t = 0; Record(TheRay().IntersectsSphere(c, 1.5f, t)); RecordFloat(t);",
         {float(sphereHit), sphereT}},
        {"a plane",
         "ZKPoint3 p; p.x = 1; p.y = 7; p.z = 3; RecordFloat(ThePlane().DistanceFromPoint(p));",
         {distance}},
        {"an empty terrain", "Record(TheTerrain().GetHeightmap(1, 1));", {0}},
        // Nothing to meet: the trace reaches position + velocity and the
        // slide moves the whole way (the ellipse 2 x 4 x 2 scales both).
        {"a trace and a slide with no colliders",
         "ZKPoint3 r, p, v, n; r.x = 2; r.y = 4; r.z = 2; ZK.Collision.SetCollisionEllipse(r);\n"
         "ZK.Collision.ClearColliders(); p.x = 1; p.y = 2; p.z = 3; v.x = 0; v.y = -1; v.z = 0;\n"
         "Record(ZK.Collision.TraceCheck(p, v, n));\n"
         "p.x = 1; p.y = 2; p.z = 3; Record(ZK.Collision.SlidePosition(p, v));\n"
         "RecordFloat(p.x); RecordFloat(p.y); RecordFloat(p.z);",
         {0, 0, 1, 1, 3}},
        {"a height field saved outside",
         "TheTerrain().SaveHeightmap(\"../../h.raw\");",
         {},
         "SaveHeightmap: refused path '../../h.raw'"},
        {"a colour map saved to an absolute path",
         "TheTerrain().SaveColormap(\"/tmp/orvane-script-c.tga\");",
         {},
         "SaveColormap: refused path '/tmp/orvane-script-c.tga'"},
    };
    RunTable(cases);
    EXPECT_FALSE(std::filesystem::exists("/tmp/orvane-script-c.tga"));
    gTerrain = nullptr;
}

} // namespace
