// Particle sprites: each vertex carries the particle's position and rotation
// angle, its corner's texture coordinate and offset in world units, and the
// particle's colour; the vertex program turns the offset by the angle and
// lays it out in view space, so every quad faces the camera. "RenderAlpha"
// blends by the particle's alpha, "RenderAdd" adds, "RenderRefraction" bends
// the picture behind it by the sprite's red and green. With g_bSoftParticles
// the sprite fades where it nears the scene's depth in DepthMap.

float4x4 g_mView : View;
float4x4 g_mProjection : Projection;
texture g_tSprite : TEXUNIT0;
texture RefractionMap;
texture DepthMap;
bool g_bSoftParticles = false;
float g_fSoftRange = 0.002;      // depth (0..1) over which a sprite fades out
float g_fRefractionScale = 0.05; // screen share one unit of distortion moves

sampler SpriteSampler = sampler_state {
    Texture = <g_tSprite>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
};
sampler RefractionSampler = sampler_state {
    Texture = <RefractionMap>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
};
sampler DepthSampler = sampler_state {
    Texture = <DepthMap>;
    MinFilter = Point;
    MagFilter = Point;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct VS_OUT {
    float4 Pos : POSITION;
    float4 Color : COLOR0;
    float2 Tex : TEXCOORD0;
    float4 Screen : TEXCOORD1; // clip position, for the screen lookups
};

VS_OUT ParticleVS(float4 pos : POSITION, float4 corner : TEXCOORD0, float4 color : COLOR0) {
    VS_OUT o;
    float s = sin(pos.w);
    float c = cos(pos.w);
    float2 offset = float2(corner.z * c - corner.w * s, corner.z * s + corner.w * c);
    float4 view = mul(float4(pos.xyz, 1.0), g_mView);
    view.xy += offset;
    o.Pos = mul(view, g_mProjection);
    o.Screen = o.Pos;
    o.Color = color;
    o.Tex = corner.xy;
    return o;
}

float2 ScreenUV(float4 screen) {
    float2 ndc = screen.xy / screen.w;
    return float2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
}

float SoftFade(float4 screen) {
    if (!g_bSoftParticles)
        return 1.0;
    float scene = tex2D(DepthSampler, ScreenUV(screen)).r;
    return saturate((scene - screen.z / screen.w) / g_fSoftRange);
}

float4 SpritePS(VS_OUT i) : COLOR {
    float4 texel = tex2D(SpriteSampler, i.Tex) * i.Color;
    texel.a *= SoftFade(i.Screen);
    return texel;
}

float4 AddPS(VS_OUT i) : COLOR {
    float4 texel = tex2D(SpriteSampler, i.Tex) * i.Color;
    texel.rgb *= texel.a * SoftFade(i.Screen);
    return texel;
}

float4 RefractionPS(VS_OUT i) : COLOR {
    float4 bend = tex2D(SpriteSampler, i.Tex);
    float2 uv = ScreenUV(i.Screen) + (bend.rg * 2.0 - 1.0) * g_fRefractionScale * i.Color.a;
    float4 behind = tex2D(RefractionSampler, uv);
    behind.a = bend.a * i.Color.a * SoftFade(i.Screen);
    return behind;
}

technique RenderAlpha {
    pass P0 {
        VertexShader = compile vs_2_0 ParticleVS();
        PixelShader = compile ps_2_0 SpritePS();
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZWriteEnable = False;
        CullMode = None;
    }
}

technique RenderAdd {
    pass P0 {
        VertexShader = compile vs_2_0 ParticleVS();
        PixelShader = compile ps_2_0 AddPS();
        AlphaBlendEnable = True;
        SrcBlend = One;
        DestBlend = One;
        ZWriteEnable = False;
        CullMode = None;
    }
}

technique RenderRefraction {
    pass P0 {
        VertexShader = compile vs_2_0 ParticleVS();
        PixelShader = compile ps_2_0 RefractionPS();
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZWriteEnable = False;
        CullMode = None;
    }
}
