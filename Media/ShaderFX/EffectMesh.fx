// The meshes of the battlefield effects (blast roses, lightning bolts, the
// stop-time sphere): their texture added over what lies behind, faded by
// g_fAlphaFade, which each effect sets on the mesh's first material before it
// draws.

float4x4 g_mWorldViewProj : WorldViewProjection;
float g_fAlphaFade = 1.0;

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
    return float4(c.rgb, c.a * saturate(g_fAlphaFade));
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
