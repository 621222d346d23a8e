#include "common.fxh"
shared float4 Tint : TINT < string UIName = "tint"; > = float4(1, 0.5, 0.25, 1);
float Ref = 128;
float4x3 Bones[4] : WorldMatrixArray;
row_major float3x4 Rows;
bool Flag = true;
textureCUBE Sky;
sampler SkySampler = sampler_state { Texture = (Sky); MipFilter = Linear; AddressU = Wrap; BorderColor = 0xFF00FF00; };
float4 VS(float4 p : POSITION, float4 i : BLENDINDICES) : POSITION { return float4(mul(float4(mul(p, Bones[(int)i.x]), 1), transpose(Rows)), 1); }
float4 PS(float3 d : TEXCOORD0, uniform float4 k) : COLOR { return texCUBE(SkySampler, d) * Tint * k * (Flag ? 1 : 0) * Common; }
VertexShader Shared = compile vs_2_0 VS();
technique A {
    pass P0 { VertexShader = (Shared); PixelShader = compile ps_2_0 PS(float4(1, 2, 3, 4));
              AlphaRef = <Ref>; AlphaFunc = GreaterEqual; ColorWriteEnable = Red | Green | Blue;
              StencilPass = Replace; BlendOp = RevSubtract; FogStart = 0.5; Sampler[1] = (SkySampler); }
    pass P1 { VertexShader = NULL; PixelShader = asm { ps_1_1
        tex t0
        mov r0, t0 };
        ColorOp[0] = Modulate; ColorArg1[0] = Texture | AlphaReplicate; Texture[0] = <Sky>; }
}
