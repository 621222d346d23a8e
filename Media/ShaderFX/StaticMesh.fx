// Static models of the world (objects, buildings' props): one diffuse texture
// lit by the sun with the lighting ramp, shadowed through the shadow map and
// hidden under the fog of war. The application sets the shared parameters
// below once a frame; the overrides "RenderDepth", "RenderShadowMap",
// "RenderSimple", "RenderInvisible" and "RenderSelection" replace the normal
// technique for the frame's special passes. Each technique has an "Instanced"
// twin that draws many copies of a mesh in one call: the world matrix and the
// material colour of each copy come from stream 1 instead of the constants.

float4x4 g_mWorld : World;
float4x4 g_mViewProjection : ViewProjection;
float4x4 g_mWorldViewProjection : WorldViewProjection;
float4 g_vMaterialDiffuse : MATERIALDIFFUSE = {1, 1, 1, 1};
texture g_texDiffuse : TEXUNIT0;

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

sampler DiffuseSampler = sampler_state {
    Texture = <g_texDiffuse>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
};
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

float4 Shade(float2 tex, float light, float2 ground, float4 diffuse) {
    float4 texel = tex2D(DiffuseSampler, tex) * diffuse;
    float ramp = tex2D(LookupSampler, float2(light, 0.5)).a;
    float fog = tex2D(FoWSampler, ground).a;
    texel.rgb *= (0.35 + 0.65 * ramp) * (0.4 + 0.6 * fog);
    texel.rgb += g_vSelectionBlinkColor * g_fSelectionBlink;
    texel.a *= g_fAlphaFade;
    return texel;
}

float4 MeshPS(VS_OUT i) : COLOR { return Shade(i.Tex, i.Light, i.Ground, g_vMaterialDiffuse); }

// One copy of an instanced mesh: its world matrix's first three columns
// (TEXCOORD4 to 6) and its material colour (TEXCOORD7) from stream 1.
struct VS_INSTANCED_OUT {
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
    float Light : TEXCOORD1;
    float2 Ground : TEXCOORD2;
    float2 Depth : TEXCOORD3;
    float4 Diffuse : TEXCOORD4;
};

VS_INSTANCED_OUT MeshInstancedVS(float4 pos : POSITION, float3 normal : NORMAL,
                                 float2 tex : TEXCOORD0, float4 column0 : TEXCOORD4,
                                 float4 column1 : TEXCOORD5, float4 column2 : TEXCOORD6,
                                 float4 diffuse : TEXCOORD7) {
    VS_INSTANCED_OUT o;
    float4 p = float4(pos.xyz, 1.0);
    float4 world = float4(dot(p, column0), dot(p, column1), dot(p, column2), 1.0);
    o.Pos = mul(world, g_mViewProjection);
    o.Tex = tex;
    float3 n = normalize(
        float3(dot(normal, column0.xyz), dot(normal, column1.xyz), dot(normal, column2.xyz)));
    o.Light = saturate(dot(n, -normalize(g_vSunDirection)));
    o.Ground = world.xz / g_fTerrainSize;
    o.Depth = float2(o.Pos.z / o.Pos.w, o.Pos.w);
    o.Diffuse = diffuse;
    return o;
}

float4 MeshInstancedPS(VS_INSTANCED_OUT i) : COLOR {
    return Shade(i.Tex, i.Light, i.Ground, i.Diffuse);
}

float4 DepthPS(VS_OUT i) : COLOR { return float4(i.Depth.x, i.Depth.x, i.Depth.x, 1.0); }

// The depth pass's texture holds the view distance in world units, 0 where
// nothing was drawn, as the terrain, the water and the post passes read it.
float4 ViewDepthPS(VS_OUT i) : COLOR { return float4(i.Depth.y, 0.0, 0.0, 1.0); }

float4 SimplePS(VS_OUT i) : COLOR { return tex2D(DiffuseSampler, i.Tex) * g_vMaterialDiffuse; }

float4 PointerPS(VS_OUT i) : COLOR { return float4(g_vPointer.rgb, g_vPointer.a); }

float4 DepthInstancedPS(VS_INSTANCED_OUT i) : COLOR {
    return float4(i.Depth.x, i.Depth.x, i.Depth.x, 1.0);
}

float4 ViewDepthInstancedPS(VS_INSTANCED_OUT i) : COLOR { return float4(i.Depth.y, 0.0, 0.0, 1.0); }

float4 SimpleInstancedPS(VS_INSTANCED_OUT i) : COLOR {
    return tex2D(DiffuseSampler, i.Tex) * i.Diffuse;
}

float4 PointerInstancedPS(VS_INSTANCED_OUT i) : COLOR {
    return float4(g_vPointer.rgb, g_vPointer.a);
}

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

technique RenderInstanced {
    pass P0 {
        VertexShader = compile vs_2_0 MeshInstancedVS();
        PixelShader = compile ps_2_0 MeshInstancedPS();
    }
}

technique RenderDepthInstanced {
    pass P0 {
        VertexShader = compile vs_2_0 MeshInstancedVS();
        PixelShader = compile ps_2_0 ViewDepthInstancedPS();
    }
}

technique RenderShadowMapInstanced {
    pass P0 {
        VertexShader = compile vs_2_0 MeshInstancedVS();
        PixelShader = compile ps_2_0 DepthInstancedPS();
    }
}

technique RenderSimpleInstanced {
    pass P0 {
        VertexShader = compile vs_2_0 MeshInstancedVS();
        PixelShader = compile ps_2_0 SimpleInstancedPS();
    }
}

technique RenderInvisibleInstanced {
    pass P0 {
        VertexShader = compile vs_2_0 MeshInstancedVS();
        PixelShader = compile ps_2_0 PointerInstancedPS();
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZFunc = Greater;
        ZWriteEnable = False;
    }
}

technique RenderSelectionInstanced {
    pass P0 {
        VertexShader = compile vs_2_0 MeshInstancedVS();
        PixelShader = compile ps_2_0 PointerInstancedPS();
    }
}
