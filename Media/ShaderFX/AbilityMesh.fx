// The meshes of the abilities (shield dome, portals, weapon flashes, laser):
// their texture added over what lies behind, faded by g_fAlphaFade and lit up
// by g_fDamageFactor, which each effect sets on the mesh's first material
// before it draws.

float4x4 g_mWorldViewProj : WorldViewProjection;
float g_fAlphaFade = 1.0;
// A hit lights the mesh up (1 at the hit, fading to 0).
float g_fDamageFactor = 0.0;

texture g_texDiffuse : TEXUNIT0;
sampler2D sDiffuse = sampler_state {
    Texture = <g_texDiffuse>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
};

struct MeshOut {
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
};

MeshOut MeshVS(float4 pos : POSITION, float2 tex : TEXCOORD0) {
    MeshOut o;
    o.Pos = mul(pos, g_mWorldViewProj);
    o.Tex = tex;
    return o;
}

float4 MeshPS(MeshOut i) : COLOR {
    float4 c = tex2D(sDiffuse, i.Tex);
    float flash = saturate(g_fDamageFactor);
    return float4(lerp(c.rgb, float3(1.0, 1.0, 1.0), flash * 0.6),
                  saturate(c.a + flash * 0.5) * saturate(g_fAlphaFade));
}

technique RenderEffect {
    pass P0 {
        VertexShader = compile vs_2_0 MeshVS();
        PixelShader = compile ps_2_0 MeshPS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = One;
    }
}
