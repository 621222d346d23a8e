// The full-screen passes after the world: a quad in clip space whose texture
// coordinates already carry the half-texel shift. DepthTex holds the scene's
// view distance in world units (0 where nothing was drawn: the sky), as the
// depth pass writes it; BlurTex the picture a pass reads. Pass numbers are fixed: "Bloom" 0 bright part, 1 and 2 the two
// blur directions, 3 added onto the frame; "BorderFog" 0 the darkened border,
// 1 the distance fog (only while the fog is on).

texture DepthTex;
texture BlurTex;
float2 g_vFilterTexelSize = {0.002, 0.002};
float4 g_vDOFParams = {0.2, 0.5, 0.8, 1.0}; // near blur, focal plane, far blur, 1
float4x4 g_mPrevViewProj;
float4x4 g_mViewProjectionInverse : ViewProjectionInverse;
float g_fMotionBlurStrength = 0.0;
float4 g_vFogColor : FOGCOLOR = {0.5, 0.5, 0.5, 1.0};
float g_fNearClip = 10.0;  // the camera's clip distances, set by the passes
float g_fFarClip = 65000.0;

sampler DepthSampler = sampler_state {
    Texture = <DepthTex>;
    MinFilter = Point;
    MagFilter = Point;
    AddressU = Clamp;
    AddressV = Clamp;
};
sampler BlurSampler = sampler_state {
    Texture = <BlurTex>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct VS_OUT {
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
};

VS_OUT QuadVS(float3 pos : POSITION, float2 tex : TEXCOORD0) {
    VS_OUT o;
    o.Pos = float4(pos.xy, 0.0, 1.0);
    o.Tex = tex;
    return o;
}

// An outline where the distance jumps by more than a few hundredths of
// itself: a model before the ground, not the ground sloping away.
float4 EdgePS(VS_OUT i) : COLOR {
    float2 t = g_vFilterTexelSize * 0.5;
    float c = tex2D(DepthSampler, i.Tex).r;
    float right = tex2D(DepthSampler, i.Tex + float2(t.x, 0)).r;
    float below = tex2D(DepthSampler, i.Tex + float2(0, t.y)).r;
    float edge = (abs(right - c) + abs(below - c)) / max(max(c, max(right, below)), 1.0);
    return float4(0, 0, 0, saturate((edge - 0.02) * 10.0) * 0.6);
}

float4 BorderPS(VS_OUT i) : COLOR {
    float2 d = abs(i.Tex - 0.5) * 2.0;
    float border = saturate((max(d.x, d.y) - 0.85) / 0.15);
    return float4(0, 0, 0, border * 0.5);
}

// Only the last few hundredths before the far clip: what is drawn there
// fades into the fog instead of ending at a hard line.
float4 FogPS(VS_OUT i) : COLOR {
    float depth = tex2D(DepthSampler, i.Tex).r / max(g_fFarClip, 1.0);
    return float4(g_vFogColor.rgb, saturate((depth - 0.97) / 0.03) * 0.5);
}

float4 BrightPS(VS_OUT i) : COLOR {
    float3 c = tex2D(BlurSampler, i.Tex).rgb;
    return float4(saturate(c - 0.7) / 0.3, 1.0);
}

float4 Blur(float2 tex, float2 step) {
    float4 sum = tex2D(BlurSampler, tex) * 0.28;
    sum += (tex2D(BlurSampler, tex + step) + tex2D(BlurSampler, tex - step)) * 0.24;
    sum += (tex2D(BlurSampler, tex + step * 2.0) + tex2D(BlurSampler, tex - step * 2.0)) * 0.12;
    return sum;
}

float4 BlurHPS(VS_OUT i) : COLOR { return Blur(i.Tex, float2(g_vFilterTexelSize.x * 0.5, 0)); }

float4 BlurVPS(VS_OUT i) : COLOR { return Blur(i.Tex, float2(0, g_vFilterTexelSize.y * 0.5)); }

float4 CombinePS(VS_OUT i) : COLOR { return float4(tex2D(BlurSampler, i.Tex).rgb * 0.5, 1.0); }

// Sharp at the focal plane, fully blurred at the near and the far blur
// distances (world units) and beyond; a blur distance on the wrong side of
// the focal plane (none set) blurs nothing. Where nothing was drawn counts as
// beyond the far blur.
float4 DOFPS(VS_OUT i) : COLOR {
    float depth = tex2D(DepthSampler, i.Tex).r;
    float nearSpan = g_vDOFParams.y - g_vDOFParams.x;
    float farSpan = g_vDOFParams.z - g_vDOFParams.y;
    float nearBlur = nearSpan > 0.0 ? saturate((g_vDOFParams.y - depth) / nearSpan) : 0.0;
    float farBlur = farSpan > 0.0 ? saturate((depth - g_vDOFParams.y) / farSpan) : 0.0;
    float blur = depth < g_vDOFParams.y ? nearBlur : farBlur;
    if (depth <= 0.0)
        blur = farSpan > 0.0 ? 1.0 : 0.0;
    float2 step = float2(0.004, 0.004) * blur;
    float4 sum = tex2D(BlurSampler, i.Tex + float2(step.x, step.y)) +
                 tex2D(BlurSampler, i.Tex + float2(-step.x, step.y)) +
                 tex2D(BlurSampler, i.Tex + float2(step.x, -step.y)) +
                 tex2D(BlurSampler, i.Tex - step);
    return float4(sum.rgb * 0.25, blur);
}

// The pixel's clip-space depth back from its view distance (a perspective
// projection from the near to the far clip); the sky counts as at the far clip.
float4 MotionPS(VS_OUT i) : COLOR {
    float viewDistance = tex2D(DepthSampler, i.Tex).r;
    float q = g_fFarClip / max(g_fFarClip - g_fNearClip, 1.0);
    float depth = viewDistance > 0.0 ? q * (1.0 - g_fNearClip / max(viewDistance, g_fNearClip)) : 1.0;
    float4 clip = float4(i.Tex.x * 2.0 - 1.0, 1.0 - i.Tex.y * 2.0, depth, 1.0);
    float4 world = mul(clip, g_mViewProjectionInverse);
    world /= world.w;
    float4 previous = mul(world, g_mPrevViewProj);
    previous /= previous.w;
    float2 velocity = (clip.xy - previous.xy) * float2(0.5, -0.5) * g_fMotionBlurStrength;
    float4 sum = 0;
    for (int k = 0; k < 4; k++)
        sum += tex2D(BlurSampler, i.Tex - velocity * k);
    return float4(sum.rgb * 0.25, 1.0);
}

technique EdgeDetection {
    pass P0 {
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 EdgePS();
        ZEnable = False;
        ZWriteEnable = False;
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
}

technique BorderFog {
    pass P0 {
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 BorderPS();
        ZEnable = False;
        ZWriteEnable = False;
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
    pass P1 {
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 FogPS();
        ZEnable = False;
        ZWriteEnable = False;
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
}

technique Bloom {
    pass P0 {
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 BrightPS();
        ZEnable = False;
        ZWriteEnable = False;
        AlphaBlendEnable = False;
    }
    pass P1 {
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 BlurHPS();
        ZEnable = False;
        ZWriteEnable = False;
        AlphaBlendEnable = False;
    }
    pass P2 {
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 BlurVPS();
        ZEnable = False;
        ZWriteEnable = False;
        AlphaBlendEnable = False;
    }
    pass P3 {
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 CombinePS();
        ZEnable = False;
        ZWriteEnable = False;
        AlphaBlendEnable = True;
        SrcBlend = One;
        DestBlend = One;
    }
}

technique DepthOfField {
    pass P0 {
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 DOFPS();
        ZEnable = False;
        ZWriteEnable = False;
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
}

technique MotionBlur {
    pass P0 {
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 MotionPS();
        ZEnable = False;
        ZWriteEnable = False;
        AlphaBlendEnable = False;
    }
}
