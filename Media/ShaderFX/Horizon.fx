// The horizon rings: an open cylinder of mountains or forest around the
// terrain, its picture's alpha cutting the skyline, tinted by the material
// colour (the global light) when g_bLighting is on, faded by g_fAlphaFade and
// sunk into the fog with distance. A backdrop like the dome: it writes no
// depth (its depth range is its own), so the ground drawn later covers it.

float4x4 g_mWorldViewProj : WorldViewProjection;
float4x4 g_mWorld : World;
float4 g_vEyePos : EYEPOS;
float4 g_vDiffuse : MATERIALDIFFUSE;
float4 g_vFog : FOG;
float4 g_vFogColor : FOGCOLOR;
bool g_bLighting = false;
float g_fAlphaFade = 1.0;

texture g_texRing : TEXUNIT0;
sampler2D sRing = sampler_state {
    Texture = <g_texRing>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Clamp;
};

struct RingOut {
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
    float3 World : TEXCOORD1;
};

RingOut RingVS(float4 pos : POSITION, float2 tex : TEXCOORD0) {
    RingOut o;
    o.Pos = mul(pos, g_mWorldViewProj);
    o.Tex = tex;
    o.World = mul(pos, g_mWorld).xyz;
    return o;
}

float4 RingPS(RingOut i) : COLOR {
    float4 ring = tex2D(sRing, i.Tex);
    clip(ring.a - 0.25);
    float3 colour = g_bLighting ? ring.rgb * g_vDiffuse.rgb : ring.rgb;
    float distance = length(g_vEyePos.xz - i.World.xz);
    float fog = g_vFog.w > 0.0 ? saturate((distance - g_vFog.x) / max(g_vFog.y - g_vFog.x, 1.0)) : 0.0;
    return float4(lerp(colour, g_vFogColor.rgb, fog * 0.8), ring.a * g_fAlphaFade);
}

technique RenderHorizon {
    pass P0 {
        VertexShader = compile vs_2_0 RingVS();
        PixelShader = compile ps_2_0 RingPS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
}
