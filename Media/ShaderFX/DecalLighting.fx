// A decal that is a light on the ground (fire, a glowing portal): its
// picture, added over the terrain, is shaded by the terrain's own normal maps
// (stages 2 to 5, blended by the layer mask on stage 1) towards the light at
// g_vLightPos, so that the light follows the ground's bumps.

float4x4 g_mWorldViewProj : WorldViewProjection;
float4x4 g_mWorld : World;
float4 g_vDiffuse : MATERIALDIFFUSE;
float g_fTerrainSize = 32768.0;
float4 g_vUVWrapNorm[2];     // the four layers' normal-map tiling, two to a vector
float3 g_vLightPos;
float g_fDecalRotation = 0.0;
bool g_bLighting = true;
bool g_bNormalMapping = false;
bool g_bParallaxMapping = false;
float g_fParallaxHeightScale = 0.0;
int g_iDestBlend = 2;

texture g_texDecal : TEXUNIT0;
texture g_texLayerMask : TEXUNIT1;
texture g_texNormal0 : TEXUNIT2;
texture g_texNormal1 : TEXUNIT3;
texture g_texNormal2 : TEXUNIT4;
texture g_texNormal3 : TEXUNIT5;

sampler2D sDecal = sampler_state { Texture = <g_texDecal>; MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };
sampler2D sMask = sampler_state { Texture = <g_texLayerMask>; MinFilter = Linear; MagFilter = Linear; AddressU = Clamp; AddressV = Clamp; };
sampler2D sNormal0 = sampler_state { Texture = <g_texNormal0>; MinFilter = Linear; MagFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
sampler2D sNormal1 = sampler_state { Texture = <g_texNormal1>; MinFilter = Linear; MagFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
sampler2D sNormal2 = sampler_state { Texture = <g_texNormal2>; MinFilter = Linear; MagFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
sampler2D sNormal3 = sampler_state { Texture = <g_texNormal3>; MinFilter = Linear; MagFilter = Linear; AddressU = Wrap; AddressV = Wrap; };

struct LightOut {
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
    float3 World : TEXCOORD1;
};

LightOut LightVS(float4 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0) {
    LightOut o;
    o.Pos = mul(pos, g_mWorldViewProj);
    o.Tex = tex;
    o.World = mul(pos, g_mWorld).xyz;
    return o;
}

float4 LightPS(LightOut i) : COLOR {
    float2 ground = i.World.xz / g_fTerrainSize;
    float4 mask = tex2D(sMask, ground);
    float3 n0 = tex2D(sNormal0, ground * g_vUVWrapNorm[0].xy).xyz;
    float3 n1 = tex2D(sNormal1, ground * g_vUVWrapNorm[0].zw).xyz;
    float3 n2 = tex2D(sNormal2, ground * g_vUVWrapNorm[1].xy).xyz;
    float3 n3 = tex2D(sNormal3, ground * g_vUVWrapNorm[1].zw).xyz;
    float3 bump = lerp(lerp(lerp(n0, n1, mask.r), n2, mask.g), n3, mask.b) * 2.0 - 1.0;
    float3 normal = normalize(float3(bump.x, bump.z, bump.y));
    float3 toLight = normalize(g_vLightPos - i.World + float3(0.0, 200.0, 0.0));
    float4 colour = tex2D(sDecal, i.Tex) * g_vDiffuse;
    colour.rgb *= saturate(dot(normal, toLight)) * 1.5;
    return colour;
}

technique RenderDecal {
    pass P0 {
        VertexShader = compile vs_2_0 LightVS();
        PixelShader = compile ps_2_0 LightPS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = <g_iDestBlend>;
    }
}
