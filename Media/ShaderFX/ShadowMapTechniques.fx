// Shadow-map techniques: casters write their depth as seen from the light into
// the map (an R32F colour target, or a hardware depth map whose colour is not
// read); receivers look their position up in the map through g_mShadowMap and
// are lit where nothing nearer the light covers them, else by the ambient
// share alone. The map is read on sampler 1 (the stage the game gives the
// shadow-map engine), the material's textures on samplers 0 and 2.

float4x4 g_mViewProj;
float4x4 g_mWorld;
float4x4 g_mShadowMap;
float4 g_vLightDir = {0.0, -1.0, 0.0, 0.0};
float4 g_vLightColor = {1.0, 1.0, 1.0, 1.0};
float4 g_vAmbient = {0.5, 0.5, 0.5, 1.0};
float g_fShadowMapSize = 1024.0;
float g_fDepthBias = 0.00039;
float g_fSlopeScaleDepthBias = 2.5;
// Ours: the blend between the two key poses of a tweened mesh, and the bone
// palette of a skinned one.
float g_fTweenFactor = 0.0;
float4x4 g_amBones[4];

sampler DiffuseSampler : register(s0);
sampler ShadowMapSampler : register(s1);
sampler DetailSampler : register(s2);

// ---- Where a vertex lands ----------------------------------------------------------------

float4 MeshPosition(float4 position) {
    return mul(position, g_mWorld);
}

float4 TweenPosition(float4 first, float4 second) {
    return mul(lerp(first, second, g_fTweenFactor), g_mWorld);
}

float4 SkinPosition(float4 position, float4 weights, float4 indices) {
    float4 skinned = mul(position, g_amBones[0]) * weights.x;
    skinned += mul(position, g_amBones[1]) * weights.y;
    skinned += mul(position, g_amBones[2]) * weights.z;
    skinned += mul(position, g_amBones[3]) * weights.w;
    return mul(skinned, g_mWorld);
}

// ---- Casters ------------------------------------------------------------------------------

struct CasterOut {
    float4 Position : POSITION;
    float Depth : TEXCOORD0;
};

CasterOut CasterFromWorld(float4 world) {
    CasterOut o;
    o.Position = mul(world, g_mViewProj);
    o.Depth = o.Position.z / o.Position.w;
    return o;
}

CasterOut MeshCasterVS(float4 position : POSITION) {
    return CasterFromWorld(MeshPosition(position));
}

CasterOut TweenCasterVS(float4 position : POSITION0, float4 second : POSITION1) {
    return CasterFromWorld(TweenPosition(position, second));
}

CasterOut SkinCasterVS(float4 position : POSITION, float4 weights : BLENDWEIGHT,
                       float4 indices : BLENDINDICES) {
    return CasterFromWorld(SkinPosition(position, weights, indices));
}

float4 CasterPS(float depth : TEXCOORD0) : COLOR {
    return float4(depth, depth, depth, 1.0);
}

// ---- Receivers ----------------------------------------------------------------------------

struct ReceiverOut {
    float4 Position : POSITION;
    float2 Tex : TEXCOORD0;
    float4 ShadowCoord : TEXCOORD1;
    float Diffuse : TEXCOORD2;
    float2 Tex2 : TEXCOORD3;
};

ReceiverOut ReceiverFromWorld(float4 world, float3 normal, float2 tex, float2 tex2) {
    ReceiverOut o;
    o.Position = mul(world, g_mViewProj);
    o.Tex = tex;
    o.Tex2 = tex2;
    o.ShadowCoord = mul(world, g_mShadowMap);
    float3 n = normalize(mul(normal, (float3x3)g_mWorld));
    o.Diffuse = saturate(dot(n, -normalize(g_vLightDir.xyz)));
    return o;
}

ReceiverOut MeshReceiverVS(float4 position : POSITION, float3 normal : NORMAL,
                           float2 tex : TEXCOORD0, float2 tex2 : TEXCOORD1) {
    return ReceiverFromWorld(MeshPosition(position), normal, tex, tex2);
}

ReceiverOut TweenReceiverVS(float4 position : POSITION0, float4 second : POSITION1,
                            float3 normal : NORMAL, float2 tex : TEXCOORD0) {
    return ReceiverFromWorld(TweenPosition(position, second), normal, tex, tex);
}

ReceiverOut SkinReceiverVS(float4 position : POSITION, float4 weights : BLENDWEIGHT,
                           float4 indices : BLENDINDICES, float3 normal : NORMAL,
                           float2 tex : TEXCOORD0) {
    return ReceiverFromWorld(SkinPosition(position, weights, indices), normal, tex, tex);
}

// 1 where the map holds nothing nearer the light than this point.
float LitByMap(float4 shadowCoord) {
    float2 uv = shadowCoord.xy / shadowCoord.w;
    float depth = shadowCoord.z / shadowCoord.w;
    float stored = tex2D(ShadowMapSampler, uv).r;
    return depth - g_fDepthBias <= stored ? 1.0 : 0.0;
}

// The light colour scaled from the ambient share (in shadow) up to full.
float4 Lighting(float lit, float diffuse) {
    float3 share = lerp(g_vAmbient.rgb, float3(1.0, 1.0, 1.0), lit * diffuse);
    return float4(g_vLightColor.rgb * share, 1.0);
}

float4 Shadowed1TexPS(ReceiverOut i) : COLOR {
    return tex2D(DiffuseSampler, i.Tex) * Lighting(LitByMap(i.ShadowCoord), i.Diffuse);
}

float4 Shadowed2TexPS(ReceiverOut i) : COLOR {
    float4 base = tex2D(DiffuseSampler, i.Tex) * tex2D(DetailSampler, i.Tex2);
    return base * Lighting(LitByMap(i.ShadowCoord), i.Diffuse);
}

float4 ShadowedNoTexPS(ReceiverOut i) : COLOR {
    return Lighting(LitByMap(i.ShadowCoord), i.Diffuse);
}

// The hardware depth map is drawn without its comparison: lit everywhere.
float4 ShadowedHWDS1TexPS(ReceiverOut i) : COLOR {
    return tex2D(DiffuseSampler, i.Tex) * Lighting(1.0, i.Diffuse);
}

float4 ShadowedHWDSNoTexPS(ReceiverOut i) : COLOR {
    return Lighting(1.0, i.Diffuse);
}

// ---- Techniques ---------------------------------------------------------------------------

#define CASTER_PASS(vs) \
    VertexShader = compile vs_2_0 vs(); \
    PixelShader = compile ps_2_0 CasterPS(); \
    ZEnable = TRUE; \
    ZWriteEnable = TRUE; \
    ZFunc = LessEqual; \
    AlphaBlendEnable = FALSE; \
    CullMode = None;

#define SLOPE_BIAS \
    DepthBias = <g_fDepthBias>; \
    SlopeScaleDepthBias = <g_fSlopeScaleDepthBias>;

#define RECEIVER_PASS(vs, ps) \
    VertexShader = compile vs_2_0 vs(); \
    PixelShader = compile ps_2_0 ps(); \
    ZEnable = TRUE; \
    ZFunc = LessEqual; \
    MinFilter[1] = Point; \
    MagFilter[1] = Point; \
    MipFilter[1] = None; \
    AddressU[1] = Clamp; \
    AddressV[1] = Clamp;

technique RenderShadowMap { pass P0 { CASTER_PASS(MeshCasterVS) } }
technique RenderShadowMapSSDB { pass P0 { CASTER_PASS(MeshCasterVS) SLOPE_BIAS } }
technique TweenRenderShadowMap { pass P0 { CASTER_PASS(TweenCasterVS) } }
technique TweenRenderShadowMapSSDB { pass P0 { CASTER_PASS(TweenCasterVS) SLOPE_BIAS } }
technique SkinRenderShadowMap { pass P0 { CASTER_PASS(SkinCasterVS) } }
technique SkinRenderShadowMapSSDB { pass P0 { CASTER_PASS(SkinCasterVS) SLOPE_BIAS } }

technique Shadowed_1Tex { pass P0 { RECEIVER_PASS(MeshReceiverVS, Shadowed1TexPS) } }
technique Shadowed_2Tex { pass P0 { RECEIVER_PASS(MeshReceiverVS, Shadowed2TexPS) } }
technique Shadowed_NoTex { pass P0 { RECEIVER_PASS(MeshReceiverVS, ShadowedNoTexPS) } }
technique TweenShadowed_1Tex { pass P0 { RECEIVER_PASS(TweenReceiverVS, Shadowed1TexPS) } }
technique SkinShadowed_1Tex { pass P0 { RECEIVER_PASS(SkinReceiverVS, Shadowed1TexPS) } }
technique ShadowedHWDS_1Tex { pass P0 { RECEIVER_PASS(MeshReceiverVS, ShadowedHWDS1TexPS) } }
technique ShadowedHWDS_NoTex { pass P0 { RECEIVER_PASS(MeshReceiverVS, ShadowedHWDSNoTexPS) } }
technique TweenShadowedHWDS_1Tex {
    pass P0 { RECEIVER_PASS(TweenReceiverVS, ShadowedHWDS1TexPS) }
}
technique SkinShadowedHWDS_1Tex {
    pass P0 { RECEIVER_PASS(SkinReceiverVS, ShadowedHWDS1TexPS) }
}

// The split path opens the slice's box in the map, cleared to depth 0 where
// no caster may land: the box's footprint gets the far depth (so casters
// pass the depth test there) and the far value as colour (lit until a caster
// covers it), whatever its faces' order.
float4 FrustumVS(float4 position : POSITION) : POSITION {
    float4 clip = mul(mul(position, g_mWorld), g_mViewProj);
    clip.z = clip.w * 0.9999;
    return clip;
}

float4 FrustumPS() : COLOR {
    return float4(1.0, 1.0, 1.0, 1.0);
}

technique FrustumToShadowMap {
    pass P0 {
        VertexShader = compile vs_2_0 FrustumVS();
        PixelShader = compile ps_2_0 FrustumPS();
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = Always;
        AlphaBlendEnable = FALSE;
        CullMode = None;
    }
}
