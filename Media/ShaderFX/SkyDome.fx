// The sky dome: a hemisphere around the camera wearing the level's sky
// picture, turned slowly by g_fSkyRotationSpeed and brightened by the global
// light. RenderFog lays the fog colour over the dome's lower part: opaque at
// the horizon, gone at g_vFogRange.y of the way up, from g_vFogRange.x.

float4x4 g_mWorldViewProj : WorldViewProjection;
float4 g_vFogColor : FOGCOLOR;
float g_fTime : TIME;            // ticks, 60 a second
float2 g_vFogRange = {0.0, 0.1};
float g_fGlobalDotLighting = 1.0;
float g_fSkyRotationSpeed = 0.0; // turns a second, as a share of the picture

texture g_texSky : TEXUNIT0;
sampler2D sSky = sampler_state {
    Texture = <g_texSky>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Clamp;
};

struct DomeOut {
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
    float Height : TEXCOORD1; // 0 at the rim, 1 at the top
};

DomeOut DomeVS(float4 pos : POSITION, float2 tex : TEXCOORD0) {
    DomeOut o;
    o.Pos = mul(pos, g_mWorldViewProj);
    // Drawn behind everything: the dome is a backdrop, never an obstacle.
    o.Pos.z = o.Pos.w * 0.99999;
    o.Tex = tex + float2(g_fTime / 60.0 * g_fSkyRotationSpeed, 0.0);
    o.Height = saturate(pos.y / 100.0); // the model is 100 units high
    return o;
}

float4 DomePS(DomeOut i) : COLOR {
    float4 sky = tex2D(sSky, i.Tex);
    return float4(sky.rgb * g_fGlobalDotLighting, 1.0);
}

float4 FogPS(DomeOut i) : COLOR {
    float span = max(g_vFogRange.y - g_vFogRange.x, 0.0001);
    float clear = saturate((i.Height - g_vFogRange.x) / span);
    return float4(g_vFogColor.rgb, 1.0 - clear);
}

technique RenderSky {
    pass P0 {
        VertexShader = compile vs_2_0 DomeVS();
        PixelShader = compile ps_2_0 DomePS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
    }
}

technique RenderFog {
    pass P0 {
        VertexShader = compile vs_2_0 DomeVS();
        PixelShader = compile ps_2_0 FogPS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
}
