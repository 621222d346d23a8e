// Tree crowns as camera-facing sprites: each vertex's offset from the model's
// pivot (the world matrix's translation) is turned to face the viewer; the
// model's own rotation and scale do not apply, so a crown looks the same from
// every side. TreeCrownSpriteBatched.fx draws the same crowns after static
// batching. The overrides "RenderDepth", "RenderShadowMap", "RenderSimple",
// "RenderInvisible" and "RenderSelection" replace the normal technique for the
// frame's special passes, as in StaticMesh.fx.

float4x4 g_mWorld : World;
float4x4 g_mViewProjection : ViewProjection;
float4x4 g_mViewInverse : ViewInverse;
float4 g_vMaterialDiffuse : MATERIALDIFFUSE = {1, 1, 1, 1};
texture g_texDiffuse : TEXUNIT0;

float g_fTerrainSize = 8192.0;
texture g_texTerrainFoWMap;
texture g_texLightingLookup;
float g_fSelectionBlink = 0.0;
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

// The offset from the crown's pivot laid out along the camera's right, up and
// look axes (the rows of the inverse view matrix): the cards face the viewer
// from every side.
float3 FacingCamera(float3 pivot, float3 offset) {
    return pivot + offset.x * g_mViewInverse[0].xyz + offset.y * g_mViewInverse[1].xyz +
           offset.z * g_mViewInverse[2].xyz;
}

VS_OUT Finish(float3 world, float3 normal, float2 tex) {
    VS_OUT o;
    o.Pos = mul(float4(world, 1.0), g_mViewProjection);
    o.Tex = tex;
    o.Light = saturate(dot(normalize(normal), -normalize(g_vSunDirection)));
    o.Ground = world.xz / g_fTerrainSize;
    o.Depth = float2(o.Pos.z / o.Pos.w, o.Pos.w);
    return o;
}

VS_OUT CrownVS(float4 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0) {
    return Finish(FacingCamera(g_mWorld[3].xyz, pos.xyz), normal, tex);
}

float4 CrownPS(VS_OUT i) : COLOR {
    float4 texel = tex2D(DiffuseSampler, i.Tex) * g_vMaterialDiffuse;
    float ramp = tex2D(LookupSampler, float2(i.Light, 0.5)).a;
    float fog = tex2D(FoWSampler, i.Ground).a;
    texel.rgb *= (0.35 + 0.65 * ramp) * (0.4 + 0.6 * fog);
    texel.rgb += g_fSelectionBlink;
    texel.a *= g_fAlphaFade;
    return texel;
}

float4 DepthPS(VS_OUT i) : COLOR { return float4(i.Depth.x, i.Depth.x, i.Depth.x, 1.0); }

// The depth pass's texture holds the view distance in world units, 0 where
// nothing was drawn, as the terrain, the water and the post passes read it.
float4 ViewDepthPS(VS_OUT i) : COLOR { return float4(i.Depth.y, 0.0, 0.0, 1.0); }

float4 SimplePS(VS_OUT i) : COLOR { return tex2D(DiffuseSampler, i.Tex) * g_vMaterialDiffuse; }

float4 PointerPS(VS_OUT i) : COLOR { return float4(g_vPointer.rgb, g_vPointer.a); }

// Leaves are cut out of their cards rather than blended: crowns overlap in
// any order.
technique Render {
    pass P0 {
        VertexShader = compile vs_2_0 CrownVS();
        PixelShader = compile ps_2_0 CrownPS();
        AlphaTestEnable = True;
        AlphaRef = 128;
        AlphaFunc = Greater;
        CullMode = None;
    }
}

technique RenderDepth {
    pass P0 {
        VertexShader = compile vs_2_0 CrownVS();
        PixelShader = compile ps_2_0 ViewDepthPS();
        CullMode = None;
    }
}

technique RenderShadowMap {
    pass P0 {
        VertexShader = compile vs_2_0 CrownVS();
        PixelShader = compile ps_2_0 DepthPS();
        CullMode = None;
    }
}

technique RenderSimple {
    pass P0 {
        VertexShader = compile vs_2_0 CrownVS();
        PixelShader = compile ps_2_0 SimplePS();
        AlphaTestEnable = True;
        AlphaRef = 128;
        AlphaFunc = Greater;
        CullMode = None;
    }
}

technique RenderInvisible {
    pass P0 {
        VertexShader = compile vs_2_0 CrownVS();
        PixelShader = compile ps_2_0 PointerPS();
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZFunc = Greater;
        ZWriteEnable = False;
        CullMode = None;
    }
}

technique RenderSelection {
    pass P0 {
        VertexShader = compile vs_2_0 CrownVS();
        PixelShader = compile ps_2_0 PointerPS();
        CullMode = None;
    }
}
