// The space warp: a sphere that bends the copied scene behind it. Bands of
// distortion sweep over it in sixteen steps (g_fTime 0 to 15, set by the warp
// each frame) while it fades out. The scene copy comes in stage 0: the frame
// puts it there each time it copies the back buffer.

float4x4 g_mWorldViewProj : WorldViewProjection;
float g_fTime = 0.0;

texture g_texScene : TEXUNIT0;
sampler2D sScene = sampler_state {
    Texture = <g_texScene>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
};

struct WarpOut {
    float4 Pos : POSITION;
    float4 Screen : TEXCOORD0;
    float3 Bend : TEXCOORD1; // the outward direction on screen, and the height
};

WarpOut WarpVS(float4 pos : POSITION) {
    WarpOut o;
    o.Pos = mul(float4(pos.xyz, 1.0), g_mWorldViewProj);
    o.Screen = o.Pos;
    float4 centre = mul(float4(0.0, 0.0, 0.0, 1.0), g_mWorldViewProj);
    o.Bend = float3(o.Pos.xy / o.Pos.w - centre.xy / centre.w, pos.y / length(pos.xyz));
    return o;
}

float4 WarpPS(WarpOut i) : COLOR {
    float t = g_fTime / 15.0;
    // Screen position to scene-copy coordinates (upper-left origin).
    float2 uv = float2(i.Screen.x / i.Screen.w * 0.5 + 0.5, 0.5 - i.Screen.y / i.Screen.w * 0.5);
    float wave = sin(6.2831853 * (2.0 * t + 1.5 * i.Bend.z));
    float2 outward = i.Bend.xy * float2(0.5, -0.5);
    float4 scene = tex2D(sScene, uv + outward * (0.35 * wave * (1.0 - t)));
    scene.rgb += 0.25 * (1.0 - t) * saturate(wave);
    return float4(scene.rgb, 1.0 - t);
}

technique RenderWarp {
    pass P0 {
        VertexShader = compile vs_2_0 WarpVS();
        PixelShader = compile ps_2_0 WarpPS();
        ZEnable = true;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
}
