// The post-process's effect program, compiled from memory by
// ZKHighDynamicRange::Initialize. Every pass pairs its pixel function with one
// vertex function that carries the screen-space quad of DrawFullScreenQuad
// into clip space (g_vTargetSize is the size of render target 0).
#include "HDR/ZK_HDR.h"

namespace Zelkor {

// Turns one textured quad per technique into a step of the post-process, with g_avSampleOffsets
// and g_avSampleWeights as a shared kernel that must be refilled before a technique that reads it.
// Luminance is averaged as logarithms and raised by exp in the last reduction, which gives a
// geometric mean: equal halves of 1 and 4 give about 2, not 2.5. The bright pass scales by middle
// grey over adapted luminance, subtracts 5 and compresses by x / (10 + x), so a scaled 10 becomes
// 5 / 15 = 0.33 and a scaled 5 becomes 0. FinalScenePass adds star and bloom after tone mapping,
// so they are not compressed.
const char ZKHighDynamicRange::EffectText[] = R"HDR(
#define MAX_SAMPLES 16
#define BRIGHT_PASS_THRESHOLD 5.0
#define BRIGHT_PASS_OFFSET 10.0
#define LUMINANCE_VECTOR float3(0.2125, 0.7154, 0.0721)
#define BLUE_SHIFT_VECTOR float3(1.05, 0.97, 1.27)

float2 g_avSampleOffsets[MAX_SAMPLES];
float4 g_avSampleWeights[MAX_SAMPLES];
float g_fMiddleGray;
float g_fElapsedTime;
float gNewRTFlag;
bool EnableBlueShift;
bool EnableToneMap;
bool EnableManualExposure;
float g_fManualExposure;
float g_fBloomScale;
float g_fStarScale;
float2 g_vTargetSize;

sampler s0 : register(s0);
sampler s1 : register(s1);
sampler s2 : register(s2);
sampler s3 : register(s3);
sampler s4 : register(s4);
sampler s5 : register(s5);
sampler s6 : register(s6);
sampler s7 : register(s7);

struct QuadVertexOut {
    float4 Position : POSITION;
    float2 Tex : TEXCOORD0;
};

QuadVertexOut QuadVertex(float4 position : POSITION, float2 tex : TEXCOORD0) {
    QuadVertexOut o;
    o.Position = float4(position.x * 2.0 / g_vTargetSize.x - 1.0,
                        1.0 - position.y * 2.0 / g_vTargetSize.y, position.z, 1.0);
    o.Tex = tex;
    return o;
}

float4 SampleLumInitial(float2 p : TEXCOORD0) : COLOR {
    float sum = 0.0;
    for (int i = 0; i < 9; i++) {
        float3 value = tex2D(s0, p + g_avSampleOffsets[i]).rgb;
        sum += log(dot(value, LUMINANCE_VECTOR) + 0.0001);
    }
    sum /= 9.0;
    return float4(sum, sum, sum, 1.0);
}

float4 SampleLumIterative(float2 p : TEXCOORD0) : COLOR {
    float sum = 0.0;
    for (int i = 0; i < 16; i++)
        sum += tex2D(s0, p + g_avSampleOffsets[i]).r;
    sum /= 16.0;
    return float4(sum, sum, sum, 1.0);
}

float4 SampleLumFinal(float2 p : TEXCOORD0) : COLOR {
    float sum = 0.0;
    for (int i = 0; i < 16; i++)
        sum += tex2D(s0, p + g_avSampleOffsets[i]).r;
    sum = exp(sum / 16.0);
    return float4(sum, sum, sum, 1.0);
}

float4 CalculateAdaptedLum(float2 p : TEXCOORD0) : COLOR {
    float adapted = tex2D(s0, float2(0.5, 0.5)).r;
    float current = tex2D(s1, float2(0.5, 0.5)).r * gNewRTFlag;
    float result = adapted + (current - adapted) * (1.0 - pow(0.999, 30.0 * g_fElapsedTime));
    return float4(result, result, result, 1.0);
}

float4 FinalScenePass(float2 p : TEXCOORD0) : COLOR {
    float4 color = tex2D(s0, p);
    float4 bloom = tex2D(s1, p);
    float4 star = tex2D(s2, p);
    float adapted = tex2D(s3, float2(0.5, 0.5)).r;
    if (EnableManualExposure)
        adapted = g_fManualExposure;
    if (EnableBlueShift) {
        float coefficient = saturate(1.0 - (adapted + 1.5) / 4.1);
        float3 rod = dot(color.rgb, LUMINANCE_VECTOR) * BLUE_SHIFT_VECTOR;
        color.rgb = lerp(color.rgb, rod, coefficient);
    }
    if (EnableToneMap) {
        color.rgb *= g_fMiddleGray / (adapted + 0.001);
        color.rgb /= (1.0 + color.rgb);
    }
    color += g_fStarScale * star + g_fBloomScale * bloom;
    return color;
}

float4 DownScale4x4(float2 p : TEXCOORD0) : COLOR {
    float4 sum = 0.0;
    for (int i = 0; i < 16; i++)
        sum += tex2D(s0, p + g_avSampleOffsets[i]);
    return sum / 16.0;
}

float4 DownScale2x2(float2 p : TEXCOORD0) : COLOR {
    float4 sum = 0.0;
    for (int i = 0; i < 4; i++)
        sum += tex2D(s0, p + g_avSampleOffsets[i]);
    return sum / 4.0;
}

float4 GaussBlur5x5(float2 p : TEXCOORD0) : COLOR {
    float4 sum = 0.0;
    for (int i = 0; i < 12; i++)
        sum += g_avSampleWeights[i] * tex2D(s0, p + g_avSampleOffsets[i]);
    return sum;
}

float4 BrightPassFilter(float2 p : TEXCOORD0) : COLOR {
    float4 color = tex2D(s0, p);
    float adapted = tex2D(s1, float2(0.5, 0.5)).r;
    color.rgb *= g_fMiddleGray / (adapted + 0.001);
    color.rgb -= BRIGHT_PASS_THRESHOLD;
    color = max(color, 0.0);
    color.rgb /= (BRIGHT_PASS_OFFSET + color.rgb);
    return color;
}

float4 Bloom(float2 p : TEXCOORD0) : COLOR {
    float4 sum = 0.0;
    for (int i = 0; i < 15; i++)
        sum += g_avSampleWeights[i] * tex2D(s0, p + g_avSampleOffsets[i]);
    return sum;
}

float4 Star(float2 p : TEXCOORD0) : COLOR {
    float4 sum = 0.0;
    for (int i = 0; i < 8; i++)
        sum += g_avSampleWeights[i] * tex2D(s0, p + g_avSampleOffsets[i]);
    return sum;
}

float4 MergeTextures_1(float2 p : TEXCOORD0) : COLOR {
    return g_avSampleWeights[0] * tex2D(s0, p);
}
float4 MergeTextures_2(float2 p : TEXCOORD0) : COLOR {
    return MergeTextures_1(p) + g_avSampleWeights[1] * tex2D(s1, p);
}
float4 MergeTextures_3(float2 p : TEXCOORD0) : COLOR {
    return MergeTextures_2(p) + g_avSampleWeights[2] * tex2D(s2, p);
}
float4 MergeTextures_4(float2 p : TEXCOORD0) : COLOR {
    return MergeTextures_3(p) + g_avSampleWeights[3] * tex2D(s3, p);
}
float4 MergeTextures_5(float2 p : TEXCOORD0) : COLOR {
    return MergeTextures_4(p) + g_avSampleWeights[4] * tex2D(s4, p);
}
float4 MergeTextures_6(float2 p : TEXCOORD0) : COLOR {
    return MergeTextures_5(p) + g_avSampleWeights[5] * tex2D(s5, p);
}
float4 MergeTextures_7(float2 p : TEXCOORD0) : COLOR {
    return MergeTextures_6(p) + g_avSampleWeights[6] * tex2D(s6, p);
}
float4 MergeTextures_8(float2 p : TEXCOORD0) : COLOR {
    return MergeTextures_7(p) + g_avSampleWeights[7] * tex2D(s7, p);
}

#define QUAD_TECHNIQUE(name, function) \
    technique name { \
        pass P0 { \
            VertexShader = compile vs_2_0 QuadVertex(); \
            PixelShader = compile ps_2_0 function(); \
        } \
    }

QUAD_TECHNIQUE(Bloom, Bloom)
QUAD_TECHNIQUE(Star, Star)
QUAD_TECHNIQUE(SampleAvgLum, SampleLumInitial)
QUAD_TECHNIQUE(ResampleAvgLum, SampleLumIterative)
QUAD_TECHNIQUE(ResampleAvgLumExp, SampleLumFinal)
QUAD_TECHNIQUE(CalculateAdaptedLum, CalculateAdaptedLum)
QUAD_TECHNIQUE(DownScale4x4, DownScale4x4)
QUAD_TECHNIQUE(DownScale2x2, DownScale2x2)
QUAD_TECHNIQUE(GaussBlur5x5, GaussBlur5x5)
QUAD_TECHNIQUE(BrightPassFilter, BrightPassFilter)
QUAD_TECHNIQUE(FinalScenePass, FinalScenePass)
QUAD_TECHNIQUE(MergeTextures_1, MergeTextures_1)
QUAD_TECHNIQUE(MergeTextures_2, MergeTextures_2)
QUAD_TECHNIQUE(MergeTextures_3, MergeTextures_3)
QUAD_TECHNIQUE(MergeTextures_4, MergeTextures_4)
QUAD_TECHNIQUE(MergeTextures_5, MergeTextures_5)
QUAD_TECHNIQUE(MergeTextures_6, MergeTextures_6)
QUAD_TECHNIQUE(MergeTextures_7, MergeTextures_7)
QUAD_TECHNIQUE(MergeTextures_8, MergeTextures_8)
)HDR";

// The header declares the array without a bound, so its size is known only after the definition
// above, and this line has to stay below it. sizeof counts the terminating zero, so code that
// needs the number of characters must subtract one. The value is a compile-time constant and
// follows any edit of the program text without further work.
const unsigned ZKHighDynamicRange::EffectTextLength = sizeof EffectText;

} // namespace Zelkor
