// Static models in the engine's own ZKO format (houses, walls, props): the
// material's colour lit by the sun with the lighting ramp and hidden under the
// fog of war; no texture is needed. Entities give this effect to every ZKO
// material that has none. The overrides "RenderDepth", "RenderShadowMap",
// "RenderSimple", "RenderInvisible" and "RenderSelection" replace the normal
// technique for the frame's special passes.

float4x4 g_mWorld : World;
float4x4 g_mViewProjection : ViewProjection;
float4x4 g_mWorldViewProjection : WorldViewProjection;
float4 g_vMaterialDiffuse : MATERIALDIFFUSE = {1, 1, 1, 1};

float g_fTerrainSize = 8192.0;
texture g_texTerrainShadowMap;
texture g_texTerrainSelectionMap;
bool g_bNormalMapping = false;
texture g_texTerrainFoWMap;
bool g_bShadowMapping = false;
float4x4 g_mShadowMap;
texture g_texShadowMap;
texture g_texShadowMapMask;
float g_fShadowTexelSize = 0.0009765625;
bool g_bDemonTex = false;
texture g_texDemonTex;
texture g_texEnviromentMap;
bool g_bEnviromentMapping = false;
texture g_texLightingLookup;
texture g_texSpecularLookup;
texture g_texCloudsMap;
float4 g_vCloudsTexOffset = {0, 0, 1, 1};
int g_iMaxAnisotropy = 1;
float g_fSelectionBlink = 0.0;
float3 g_vSelectionBlinkColor = {0, 1, 0};
float4 g_vPointer = {0, 0, 0, 0};
float g_fAlphaFade = 1.0;

float3 g_vSunDirection = {0.3, -0.8, 0.5};

sampler FoWSampler = sampler_state {
    Texture = <g_texTerrainFoWMap>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
};
sampler LookupSampler = sampler_state {
    Texture = <g_texLightingLookup>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct VS_OUT {
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
    float Light : TEXCOORD1;
    float2 Ground : TEXCOORD2;
    float2 Depth : TEXCOORD3; // z / w (the shadow map), view distance (the depth pass)
};

VS_OUT MeshVS(float4 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0) {
    VS_OUT o;
    float4 world = mul(float4(pos.xyz, 1.0), g_mWorld);
    o.Pos = mul(world, g_mViewProjection);
    o.Tex = tex;
    float3 n = normalize(mul(normal, (float3x3)g_mWorld));
    o.Light = saturate(dot(n, -normalize(g_vSunDirection)));
    o.Ground = world.xz / g_fTerrainSize;
    o.Depth = float2(o.Pos.z / o.Pos.w, o.Pos.w);
    return o;
}

float4 MeshPS(VS_OUT i) : COLOR {
    float4 texel = g_vMaterialDiffuse;
    float ramp = tex2D(LookupSampler, float2(i.Light, 0.5)).a;
    float fog = tex2D(FoWSampler, i.Ground).a;
    texel.rgb *= (0.35 + 0.65 * ramp) * (0.4 + 0.6 * fog);
    texel.rgb += g_vSelectionBlinkColor * g_fSelectionBlink;
    texel.a *= g_fAlphaFade;
    return texel;
}

float4 DepthPS(VS_OUT i) : COLOR { return float4(i.Depth.x, i.Depth.x, i.Depth.x, 1.0); }

// The depth pass's texture holds the view distance in world units, 0 where
// nothing was drawn, as the terrain, the water and the post passes read it.
float4 ViewDepthPS(VS_OUT i) : COLOR { return float4(i.Depth.y, 0.0, 0.0, 1.0); }

float4 SimplePS(VS_OUT i) : COLOR { return g_vMaterialDiffuse; }

float4 PointerPS(VS_OUT i) : COLOR { return float4(g_vPointer.rgb, g_vPointer.a); }

technique Render {
    pass P0 {
        VertexShader = compile vs_2_0 MeshVS();
        PixelShader = compile ps_2_0 MeshPS();
    }
}

technique RenderDepth {
    pass P0 {
        VertexShader = compile vs_2_0 MeshVS();
        PixelShader = compile ps_2_0 ViewDepthPS();
    }
}

technique RenderShadowMap {
    pass P0 {
        VertexShader = compile vs_2_0 MeshVS();
        PixelShader = compile ps_2_0 DepthPS();
    }
}

technique RenderSimple {
    pass P0 {
        VertexShader = compile vs_2_0 MeshVS();
        PixelShader = compile ps_2_0 SimplePS();
    }
}

technique RenderInvisible {
    pass P0 {
        VertexShader = compile vs_2_0 MeshVS();
        PixelShader = compile ps_2_0 PointerPS();
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZFunc = Greater;
        ZWriteEnable = False;
    }
}

technique RenderSelection {
    pass P0 {
        VertexShader = compile vs_2_0 MeshVS();
        PixelShader = compile ps_2_0 PointerPS();
    }
}
