// The ground: four texture layers over the terrain's mesh, the base layer
// under layers 1 to 3 painted in by the layer mask's red, green and blue
// (stage 0); the base layer's normal map bends the sun's light (eight
// samplers are all a pixel shader of this game may read); the mask's alpha
// holds the baked sun shadow; the clouds' shadows drift over it; the fog of
// war darkens what no viewer sees; the scene fog covers the distance.
// Techniques: RenderNormal (the frame), RenderReflection (mirrored in the
// water: no normal maps, no fog of war), RenderRefraction and RenderDepth.

float4x4 g_mWorldViewProj : WorldViewProjection;
float4 g_vEyePos : EYEPOS;
float4 g_vSunDir : LIGHTDIR0;
float4 g_vSunColor : LIGHTCOL0;
float4 g_vAmbient : AMBIENTLIGHTCOLOR;
float4 g_vShadowColor : SHADOWCOLOR;
float4 g_vSpecularColor : SPECULARCOLOR;
float4 g_vFog : FOG;          // start, end, scale, on
float4 g_vFogColor : FOGCOLOR;

float g_fTerrainSize = 32768.0;
float g_fSpecularPow = 64.0;
float4 g_vUVWrap[3];          // diffuse tiling of layers 0..3, two to a vector
float4 g_vUVWrapNorm[2];      // normal-map tiling, likewise

shared texture g_texTerrainFoWMap;
shared texture g_texCloudsMap;
shared float4 g_vCloudsTexOffset = {0.0, 0.0, 1.0, 1.0}; // offset x, y, scale x, y

texture g_texLayerMask : TEXUNIT0;
texture g_texDiffuse0 : TEXUNIT1;
texture g_texNormal0 : TEXUNIT2;
texture g_texDiffuse1 : TEXUNIT3;
texture g_texNormal1 : TEXUNIT4;
texture g_texDiffuse2 : TEXUNIT5;
texture g_texNormal2 : TEXUNIT6;
texture g_texDiffuse3 : TEXUNIT7;
texture g_texNormal3 : TEXUNIT8;

sampler2D sMask = sampler_state { Texture = <g_texLayerMask>; MinFilter = Linear; MagFilter = Linear; MipFilter = None; AddressU = Clamp; AddressV = Clamp; };
sampler2D sFoW = sampler_state { Texture = <g_texTerrainFoWMap>; MinFilter = Linear; MagFilter = Linear; MipFilter = None; AddressU = Clamp; AddressV = Clamp; };
sampler2D sClouds = sampler_state { Texture = <g_texCloudsMap>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
sampler2D sDiffuse0 = sampler_state { Texture = <g_texDiffuse0>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
sampler2D sDiffuse1 = sampler_state { Texture = <g_texDiffuse1>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
sampler2D sDiffuse2 = sampler_state { Texture = <g_texDiffuse2>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
sampler2D sDiffuse3 = sampler_state { Texture = <g_texDiffuse3>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
sampler2D sNormal0 = sampler_state { Texture = <g_texNormal0>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };

struct GroundOut {
    float4 Pos : POSITION;
    float2 Ground : TEXCOORD0; // 0..1 over the whole terrain
    float3 Normal : TEXCOORD1;
    float3 Halfway : TEXCOORD2; // between the eye and the sun
    float2 DepthFog : TEXCOORD3; // the view depth; the scene fog, not yet clamped
};

// The eye's direction and distance barely turn across one of the ground's
// triangles: the vertices give them, and each pixel is spared two square roots,
// a division and a normalisation.
GroundOut GroundVS(float4 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0) {
    GroundOut o;
    o.Pos = mul(pos, g_mWorldViewProj);
    o.Ground = pos.xz / g_fTerrainSize;
    o.Normal = normal;
    float3 toEye = g_vEyePos.xyz - pos.xyz;
    float distance = length(toEye);
    o.Halfway = normalize(toEye / max(distance, 0.001) - normalize(g_vSunDir.xyz));
    float fog = g_vFog.w > 0.0 ? (distance - g_vFog.x) / max(g_vFog.y - g_vFog.x, 1.0) : 0.0;
    o.DepthFog = float2(o.Pos.w, fog);
    return o;
}

struct DepthOut {
    float4 Pos : POSITION;
    float Depth : TEXCOORD0;
};

DepthOut DepthVS(float4 pos : POSITION) {
    DepthOut o;
    o.Pos = mul(pos, g_mWorldViewProj);
    o.Depth = o.Pos.w;
    return o;
}

float3 Blend(float4 mask, float3 a, float3 b, float3 c, float3 d) {
    return lerp(lerp(lerp(a, b, mask.r), c, mask.g), d, mask.b);
}

float3 Shade(GroundOut i, bool bumps, bool fogOfWar) {
    float2 g = i.Ground;
    // The mask's and the fog of war's rows run along x, their columns along z.
    float4 mask = tex2D(sMask, g.yx);
    float3 diffuse = Blend(mask, tex2D(sDiffuse0, g * g_vUVWrap[0].xy).rgb,
                           tex2D(sDiffuse1, g * g_vUVWrap[0].zw).rgb,
                           tex2D(sDiffuse2, g * g_vUVWrap[1].xy).rgb,
                           tex2D(sDiffuse3, g * g_vUVWrap[1].zw).rgb);
    float3 normal;
    if (bumps) {
        // Full strength on the base layer, fading where the others paint over it.
        float cover = saturate(mask.r + mask.g + mask.b);
        float3 bump = (tex2D(sNormal0, g * g_vUVWrapNorm[0].xy).rgb * 2.0 - 1.0) * (1.0 - 0.7 * cover);
        // The mesh's normals are unit length at the vertices and stay within a
        // hair of it between them: one normalisation serves.
        normal = normalize(i.Normal + float3(bump.x, 0.0, bump.y));
    } else {
        normal = normalize(i.Normal);
    }
    float3 toSun = -normalize(g_vSunDir.xyz);
    // The baked shadow: alpha 255 in the open, lower in the lee of hills.
    float open = mask.a;
    float clouds = tex2D(sClouds, g * g_vCloudsTexOffset.zw + g_vCloudsTexOffset.xy).r;
    float sun = saturate(dot(normal, toSun)) * open * lerp(0.6, 1.0, clouds);
    float3 light = lerp(g_vShadowColor.rgb, g_vAmbient.rgb, open) + g_vSunColor.rgb * sun;
    float3 colour = diffuse * saturate(light);
    if (bumps)
        colour += g_vSpecularColor.rgb * pow(saturate(dot(normal, i.Halfway)), g_fSpecularPow) * 0.25 * open;
    if (fogOfWar) {
        // Texels: 255 where a viewer sees, 191 elsewhere.
        float seen = tex2D(sFoW, g.yx).r;
        colour *= lerp(0.4, 1.0, saturate((seen - 0.75) * 4.0));
    }
    return lerp(colour, g_vFogColor.rgb, saturate(i.DepthFog.y));
}

float4 NormalPS(GroundOut i) : COLOR { return float4(Shade(i, true, true), 1.0); }
float4 ReflectionPS(GroundOut i) : COLOR { return float4(Shade(i, false, false), 1.0); }
float4 DepthPS(DepthOut i) : COLOR { return float4(i.Depth, 0.0, 0.0, 1.0); }

technique RenderNormal {
    pass P0 {
        VertexShader = compile vs_2_0 GroundVS();
        PixelShader = compile ps_2_0 NormalPS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = true;
        AlphaBlendEnable = false;
    }
}

technique RenderReflection {
    pass P0 {
        VertexShader = compile vs_2_0 GroundVS();
        PixelShader = compile ps_2_0 ReflectionPS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = true;
        AlphaBlendEnable = false;
    }
}

technique RenderRefraction {
    pass P0 {
        VertexShader = compile vs_2_0 GroundVS();
        PixelShader = compile ps_2_0 ReflectionPS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = true;
        AlphaBlendEnable = false;
    }
}

technique RenderDepth {
    pass P0 {
        VertexShader = compile vs_2_0 DepthVS();
        PixelShader = compile ps_2_0 DepthPS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = true;
        AlphaBlendEnable = false;
    }
}
