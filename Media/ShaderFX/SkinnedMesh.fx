// Skinned models of the units: up to four bones a vertex from the world
// matrix palette, lit by the sun, with the selection blink, the pointer
// colour of the special passes and the frozen tint of stopped time. Its
// overrides match those of "StaticMesh.fx".

float4x4 g_mWorldMatrixArray[26] : WorldMatrixArray;
float4x4 g_mViewProjection : ViewProjection;
float4 g_vMaterialDiffuse : MATERIALDIFFUSE = {1, 1, 1, 1};
texture g_texDiffuse : TEXUNIT0;

float g_fSelectionBlink = 0.0;
float3 g_vSelectionBlinkColor = {0, 1, 0};
int g_iNumBonesPerVertex = 2;
float4 g_vPointer = {0, 0, 0, 0};
float g_fFrozenValue = 0.0;
float g_fAlphaFade = 1.0;

float3 g_vSunDirection = {0.3, -0.8, 0.5};

sampler DiffuseSampler = sampler_state {
    Texture = <g_texDiffuse>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
};

struct VS_OUT {
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
    float Light : TEXCOORD1;
    float2 Depth : TEXCOORD2; // z / w (the shadow map), view distance (the depth pass)
};

VS_OUT SkinVS(float4 pos : POSITION, float4 weights : BLENDWEIGHT, float4 indices : BLENDINDICES,
              float3 normal : NORMAL, float2 tex : TEXCOORD0) {
    VS_OUT o;
    float3 p = 0;
    float3 n = 0;
    float last = 1.0;
    for (int b = 0; b < 3; b++) {
        float w = b < g_iNumBonesPerVertex - 1 ? weights[b] : 0.0;
        last -= w;
        p += mul(float4(pos.xyz, 1.0), g_mWorldMatrixArray[indices[b]]).xyz * w;
        n += mul(normal, (float3x3)g_mWorldMatrixArray[indices[b]]) * w;
    }
    p += mul(float4(pos.xyz, 1.0), g_mWorldMatrixArray[indices[3]]).xyz * last;
    n += mul(normal, (float3x3)g_mWorldMatrixArray[indices[3]]) * last;
    o.Pos = mul(float4(p, 1.0), g_mViewProjection);
    o.Tex = tex;
    o.Light = saturate(dot(normalize(n), -normalize(g_vSunDirection)));
    o.Depth = float2(o.Pos.z / o.Pos.w, o.Pos.w);
    return o;
}

float4 SkinPS(VS_OUT i) : COLOR {
    float4 texel = tex2D(DiffuseSampler, i.Tex) * g_vMaterialDiffuse;
    texel.rgb *= 0.35 + 0.65 * i.Light;
    texel.rgb = lerp(texel.rgb, float3(0.6, 0.8, 1.0), g_fFrozenValue);
    texel.rgb += g_vSelectionBlinkColor * g_fSelectionBlink;
    texel.a *= g_fAlphaFade;
    return texel;
}

float4 DepthPS(VS_OUT i) : COLOR { return float4(i.Depth.x, i.Depth.x, i.Depth.x, 1.0); }

// The depth pass's texture holds the view distance in world units, 0 where
// nothing was drawn, as the terrain, the water and the post passes read it.
float4 ViewDepthPS(VS_OUT i) : COLOR { return float4(i.Depth.y, 0.0, 0.0, 1.0); }

float4 SimplePS(VS_OUT i) : COLOR { return tex2D(DiffuseSampler, i.Tex) * g_vMaterialDiffuse; }

float4 PointerPS(VS_OUT i) : COLOR { return float4(g_vPointer.rgb, g_vPointer.a); }

technique Render {
    pass P0 {
        VertexShader = compile vs_2_0 SkinVS();
        PixelShader = compile ps_2_0 SkinPS();
    }
}

technique RenderDepth {
    pass P0 {
        VertexShader = compile vs_2_0 SkinVS();
        PixelShader = compile ps_2_0 ViewDepthPS();
    }
}

technique RenderShadowMap {
    pass P0 {
        VertexShader = compile vs_2_0 SkinVS();
        PixelShader = compile ps_2_0 DepthPS();
    }
}

technique RenderSimple {
    pass P0 {
        VertexShader = compile vs_2_0 SkinVS();
        PixelShader = compile ps_2_0 SimplePS();
    }
}

technique RenderInvisible {
    pass P0 {
        VertexShader = compile vs_2_0 SkinVS();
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
        VertexShader = compile vs_2_0 SkinVS();
        PixelShader = compile ps_2_0 PointerPS();
    }
}
