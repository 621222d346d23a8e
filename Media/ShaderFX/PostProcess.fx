// The full-screen passes after the world: a quad in clip space whose texture
// coordinates already carry the half-texel shift. DepthTex holds the scene's
// depth (0 near .. 1 far, 0 where nothing was drawn), BlurTex the picture a
// pass reads. Pass numbers are fixed: "Bloom" 0 bright part, 1 and 2 the two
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

float4 EdgePS(VS_OUT i) : COLOR {
    float2 t = g_vFilterTexelSize * 0.5;
    float c = tex2D(DepthSampler, i.Tex).r;
    float edge = abs(tex2D(DepthSampler, i.Tex + float2(t.x, 0)).r - c) +
                 abs(tex2D(DepthSampler, i.Tex + float2(0, t.y)).r - c);
    return float4(0, 0, 0, saturate(edge * 40.0) * 0.6);
}

float4 BorderPS(VS_OUT i) : COLOR {
    float2 d = abs(i.Tex - 0.5) * 2.0;
    float border = saturate((max(d.x, d.y) - 0.85) / 0.15);
    return float4(0, 0, 0, border * 0.5);
}

float4 FogPS(VS_OUT i) : COLOR {
    float depth = tex2D(DepthSampler, i.Tex).r;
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

float4 DOFPS(VS_OUT i) : COLOR {
    float depth = tex2D(DepthSampler, i.Tex).r;
    float blur = depth < g_vDOFParams.y ? saturate((g_vDOFParams.y - depth) / g_vDOFParams.y) * g_vDOFParams.x
                                        : saturate((depth - g_vDOFParams.y) / (1.0 - g_vDOFParams.y)) * g_vDOFParams.z;
    float2 step = float2(0.004, 0.004) * blur;
    float4 sum = tex2D(BlurSampler, i.Tex + float2(step.x, step.y)) +
                 tex2D(BlurSampler, i.Tex + float2(-step.x, step.y)) +
                 tex2D(BlurSampler, i.Tex + float2(step.x, -step.y)) +
                 tex2D(BlurSampler, i.Tex - step);
    return float4(sum.rgb * 0.25, blur);
}

float4 MotionPS(VS_OUT i) : COLOR {
    float depth = tex2D(DepthSampler, i.Tex).r;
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
