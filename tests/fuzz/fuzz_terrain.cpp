// Fuzz target: the terrain's grid readers ("height.dat" and the colour-map
// file) and, on a grid they accept, height queries and sample edits over it.
#include "FuzzSupport.h"

#include "Terrain/ZK_Terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::OfferInput(data, size);
    Zelkor::ZKTerrain terrain;
    terrain.PatchSize = 1;
    terrain.TextureSize = 2048;
    terrain.LoadColormap("input");
    if (terrain.LoadHeightmap("input")) {
        terrain.WorldScale = 128;
        terrain.HeightScale = 12.0f;
        terrain.ExtentX = float(terrain.Width * terrain.WorldScale);
        terrain.ExtentZ = float(terrain.Height * terrain.WorldScale);
        const float far = terrain.ExtentX * 3.5f;
        for (float x : {-far, -1.5f, 0.0f, 63.5f, terrain.ExtentX, far})
            terrain.GetHeight(x, -x);
        terrain.PutHeightmap(terrain.Height - 1, terrain.Width - 1, 0xFFFF, 0);
        terrain.GetHeightmap(0, 0, 1, 1);
    }
    return 0;
}
