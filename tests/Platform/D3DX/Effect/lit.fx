// Test effect: a textured surface lit by one directional light, drawn in two
// passes (the second adds half again), and a flat technique.
#include "lighting.fxh"

#ifndef LIGHT_SCALE
#define LIGHT_SCALE 1.0
#endif

float4x4 WorldViewProj : WorldViewProjection;
float4 Diffuse : MATERIALDIFFUSE < string UIName = "Diffuse colour"; float UIMin = 0.0; > = {1.0, 1.0, 0.5, 1.0};
float Brightness = 1.0;
int Passes : PassIndex = 2;
float4x3 Bones[2];
string Description = "lit textured";

texture DiffuseMap : TEXUNIT0 < string File = "stone.dds"; >;
sampler DiffuseSampler = sampler_state {
    Texture = <DiffuseMap>;
    MinFilter = Point;
    MagFilter = Point;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct VS_OUTPUT {
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
    float Light : TEXCOORD1;
};

VS_OUTPUT LitVS(float4 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0) {
    VS_OUTPUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.Tex = tex;
    o.Light = Lambert(normal) * LIGHT_SCALE;
    return o;
}

float4 LitPS(float2 tex : TEXCOORD0, float light : TEXCOORD1, uniform float scale) : COLOR {
    return tex2D(DiffuseSampler, tex) * Diffuse * light * Brightness * scale;
}

float4 FlatPS() : COLOR {
    return Diffuse * Brightness;
}

technique Lit < string Group = "test"; int Order = 1; > {
    pass Base < bool Opaque = true; > {
        VertexShader = compile vs_2_0 LitVS();
        PixelShader = compile ps_2_0 LitPS(1.0);
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        CullMode = None;
        AlphaBlendEnable = FALSE;
    }
    pass Glow {
        VertexShader = compile vs_2_0 LitVS();
        PixelShader = compile ps_2_0 LitPS(0.5);
        AlphaBlendEnable = TRUE;
        SrcBlend = One;
        DestBlend = One;
        ZWriteEnable = FALSE;
        CullMode = None;
    }
}

technique Flat {
    pass Only {
        VertexShader = compile vs_2_0 LitVS();
        PixelShader = compile ps_2_0 FlatPS();
        CullMode = None;
        AlphaBlendEnable = FALSE;
    }
}
