// The ground: four texture layers over the terrain's mesh, the base layer
// under layers 1 to 3 painted in by the layer mask's red, green and blue
// (stage 0); the base layer's normal map bends the sun's light (eight
// samplers are all a pixel shader of this game may read); the mask's alpha
// holds the baked sun shadow; the clouds' shadows drift over it; the fog of
// war darkens what no viewer sees; the scene fog covers the distance.
// Techniques: RenderNormal (the frame), RenderReflection (mirrored in the
// water: no normal maps, no fog of war), RenderRefraction and RenderDepth;
// RenderGroundCoords and RenderDeferred shade the frame's ground in two
// steps (deferred shading, with the low shaders' look): the first writes
// what each pixel of ground needs, the second shades the screen from it
// once. A software renderer shades whole 4x4 blocks along every edge of the
// ground's small triangles, three times the screen; a screen quad, once.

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
// The first step's picture, sixteen bits a channel: x, y the ground
// coordinates, z the sun on the smooth ground, w the frame's tag (1 to 255)
// in its upper eight bits and the scene fog in its lower eight. The tag
// tells this frame's ground from an earlier frame's, so the picture is
// cleared only when the tags start again.
texture g_texGroundCoords;
float g_fGroundTag = 1.0;

sampler2D sMask = sampler_state { Texture = <g_texLayerMask>; MinFilter = Linear; MagFilter = Linear; MipFilter = None; AddressU = Clamp; AddressV = Clamp; };
sampler2D sFoW = sampler_state { Texture = <g_texTerrainFoWMap>; MinFilter = Linear; MagFilter = Linear; MipFilter = None; AddressU = Clamp; AddressV = Clamp; };
sampler2D sClouds = sampler_state { Texture = <g_texCloudsMap>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
sampler2D sDiffuse0 = sampler_state { Texture = <g_texDiffuse0>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
sampler2D sDiffuse1 = sampler_state { Texture = <g_texDiffuse1>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
sampler2D sDiffuse2 = sampler_state { Texture = <g_texDiffuse2>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
sampler2D sDiffuse3 = sampler_state { Texture = <g_texDiffuse3>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
// Eight samplers at most: the normal map with the high shaders, the deferred
// shading's picture with the low ones.
#ifdef COMPLEX_SHADERS
sampler2D sNormal0 = sampler_state { Texture = <g_texNormal0>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };
#else
sampler2D sGroundCoords = sampler_state { Texture = <g_texGroundCoords>; MinFilter = Point; MagFilter = Point; MipFilter = None; AddressU = Clamp; AddressV = Clamp; };
#endif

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

// The sun, the sky's shadow colour, the baked shadow and the clouds' shade.
float3 Light(float3 diffuse, float open, float sunFacing, float clouds) {
    float sun = sunFacing * open * lerp(0.6, 1.0, clouds);
    float3 light = lerp(g_vShadowColor.rgb, g_vAmbient.rgb, open) + g_vSunColor.rgb * sun;
    return diffuse * saturate(light);
}

// The fog of war, then the scene fog.
float3 Veil(float3 colour, float2 g, bool fogOfWar, float fog) {
    if (fogOfWar) {
        // Texels: 255 where a viewer sees, 191 elsewhere.
        float seen = tex2D(sFoW, g.yx).r;
        colour *= lerp(0.4, 1.0, saturate((seen - 0.75) * 4.0));
    }
    return lerp(colour, g_vFogColor.rgb, fog);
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
#ifdef COMPLEX_SHADERS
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
#else
    normal = normalize(i.Normal);
#endif
    float3 toSun = -normalize(g_vSunDir.xyz);
    // The baked shadow: alpha 255 in the open, lower in the lee of hills.
    float open = mask.a;
    float clouds = tex2D(sClouds, g * g_vCloudsTexOffset.zw + g_vCloudsTexOffset.xy).r;
    float3 colour = Light(diffuse, open, saturate(dot(normal, toSun)), clouds);
    if (bumps)
        colour += g_vSpecularColor.rgb * pow(saturate(dot(normal, i.Halfway)), g_fSpecularPow) * 0.25 * open;
    return Veil(colour, g, fogOfWar, saturate(i.DepthFog.y));
}

#ifndef COMPLEX_SHADERS
float4 GroundCoordsPS(GroundOut i) : COLOR {
    float sunFacing = saturate(dot(normalize(i.Normal), -normalize(g_vSunDir.xyz)));
    return float4(i.Ground, sunFacing, (g_fGroundTag * 256.0 + round(saturate(i.DepthFog.y) * 255.0)) / 65535.0);
}

struct QuadOut {
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0; // the half-texel shift included
};

QuadOut QuadVS(float3 pos : POSITION, float2 tex : TEXCOORD0) {
    QuadOut o;
    o.Pos = float4(pos.xy, 0.0, 1.0);
    o.Tex = tex;
    return o;
}

float4 DeferredPS(QuadOut i) : COLOR {
    float4 c = tex2D(sGroundCoords, i.Tex);
    float tagged = round(c.w * 65535.0);
    float tag = floor(tagged / 256.0);
    clip(0.5 - abs(tag - g_fGroundTag));
    float fog = (tagged - tag * 256.0) / 255.0;
    float2 g = c.xy;
    // The mip levels follow the ground's steps from pixel to pixel. Beside
    // what is not ground (a unit, the water, the sky) a neighbour's
    // coordinates are 0 and the step no step of the ground: the other
    // direction's stands in.
    float2 dx = ddx(g), dy = ddy(g);
    const float jump = 0.02;
    bool badX = abs(dx.x) + abs(dx.y) > jump, badY = abs(dy.x) + abs(dy.y) > jump;
    if (badX)
        dx = badY ? float2(0.0005, 0.0) : dy;
    if (badY)
        dy = dx;
    float4 mask = tex2D(sMask, g.yx);
    float3 diffuse = Blend(mask,
                           tex2Dgrad(sDiffuse0, g * g_vUVWrap[0].xy, dx * g_vUVWrap[0].xy, dy * g_vUVWrap[0].xy).rgb,
                           tex2Dgrad(sDiffuse1, g * g_vUVWrap[0].zw, dx * g_vUVWrap[0].zw, dy * g_vUVWrap[0].zw).rgb,
                           tex2Dgrad(sDiffuse2, g * g_vUVWrap[1].xy, dx * g_vUVWrap[1].xy, dy * g_vUVWrap[1].xy).rgb,
                           tex2Dgrad(sDiffuse3, g * g_vUVWrap[1].zw, dx * g_vUVWrap[1].zw, dy * g_vUVWrap[1].zw).rgb);
    float2 cloudScale = g_vCloudsTexOffset.zw;
    float clouds = tex2Dgrad(sClouds, g * cloudScale + g_vCloudsTexOffset.xy, dx * cloudScale, dy * cloudScale).r;
    float3 colour = Light(diffuse, mask.a, c.z, clouds);
    return float4(Veil(colour, g, true, fog), 1.0);
}
#endif

// The options screen's low shaders (no COMPLEX_SHADERS) leave out the normal
// map's bumps and the sun's highlight: a fifth of the ground's cost on a
// software renderer.
float4 NormalPS(GroundOut i) : COLOR {
#ifdef COMPLEX_SHADERS
    return float4(Shade(i, true, true), 1.0);
#else
    return float4(Shade(i, false, true), 1.0);
#endif
}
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

#ifndef COMPLEX_SHADERS
technique RenderGroundCoords {
    pass P0 {
        VertexShader = compile vs_2_0 GroundVS();
        PixelShader = compile ps_2_0 GroundCoordsPS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = true;
        AlphaBlendEnable = false;
    }
}

technique RenderDeferred {
    pass P0 {
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 DeferredPS();
        CullMode = None;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
    }
}

#endif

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
