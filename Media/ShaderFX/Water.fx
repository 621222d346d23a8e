// The water planes. One unit quad (x and z from -1 to 1) is placed and sized
// per plane by g_vPosition and g_vSize. The surface shows the scene behind it
// (the scene texture) bent by two scrolling wave layers, the mirrored scene of
// its reflection target, the sun's highlight and the fog; it fades out where
// the ground behind it comes close (the depth texture). RenderWaves draws a
// ripple ring over the scene; RenderDepth writes the surface's depth.

float4x4 g_mViewProj : ViewProjection;
float4 g_vEyePos : EYEPOS;
float4 g_vSunDir : LIGHTDIR0;
float4 g_vFog : FOG;        // start, end, scale, on
float4 g_vFogColor : FOGCOLOR;
float g_fTime : TIME;       // ticks, 60 a second
float g_fFarClip : FarClipPlane;

float3 g_vPosition;
float2 g_vSize;
float4 g_vColor;
float4 g_vPlaneParams;      // colour share, specular, 1 / (200 - depth scale), 1

texture g_texWaves : TEXUNIT0;
texture g_texReflection : TEXUNIT1;
texture g_texDepth : TEXUNIT2;
texture g_texScene : TEXUNIT3;

sampler2D sWaves = sampler_state {
    Texture = <g_texWaves>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
};
sampler2D sReflection = sampler_state {
    Texture = <g_texReflection>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
};
sampler2D sDepth = sampler_state {
    Texture = <g_texDepth>;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
};
sampler2D sScene = sampler_state {
    Texture = <g_texScene>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
};

struct SurfaceOut {
    float4 Pos : POSITION;
    float2 Quad : TEXCOORD0;   // the quad's own 0..1 coordinates
    float4 Screen : TEXCOORD1; // clip-space position, divided in the pixel stage
    float3 World : TEXCOORD2;
};

SurfaceOut SurfaceVS(float3 pos : POSITION, float2 tex : TEXCOORD0) {
    SurfaceOut o;
    float3 world = g_vPosition + float3(pos.x * g_vSize.x, 0.0, pos.z * g_vSize.y);
    o.Pos = mul(float4(world, 1.0), g_mViewProj);
    o.Quad = tex;
    o.Screen = o.Pos;
    o.World = world;
    return o;
}

// Screen coordinates 0..1 with v growing downwards, as textures are read.
float2 ScreenUV(float4 clip) {
    return clip.xy / clip.w * float2(0.5, -0.5) + 0.5;
}

float FogShare(float3 world) {
    float distance = length(world - g_vEyePos.xyz);
    float span = max(g_vFog.y - g_vFog.x, 1.0);
    return g_vFog.w > 0.0 ? saturate((distance - g_vFog.x) / span) : 0.0;
}

float4 PlanePS(SurfaceOut i) : COLOR {
    float t = g_fTime / 60.0;
    float2 uv = i.World.xz / 1200.0;
    float2 bend = tex2D(sWaves, uv + float2(0.013, 0.007) * t).xy +
                  tex2D(sWaves, uv * 1.7 - float2(0.009, 0.011) * t).xy - 1.0;
    float2 screen = ScreenUV(i.Screen);
    // The mirrored camera sees the world turned left for right.
    float3 reflection = tex2D(sReflection, float2(1.0 - screen.x, screen.y) + bend * 0.03).rgb;
    float3 behind = tex2D(sScene, screen + bend * 0.015).rgb;

    // The depth texture holds the view distance behind the surface; where it
    // is empty (no depth pass) the water counts as deep.
    float sceneDepth = tex2D(sDepth, screen).r;
    float surfaceDepth = i.Screen.w;
    float deep = sceneDepth > 0.0 ? saturate((sceneDepth - surfaceDepth) * g_vPlaneParams.z) : 1.0;

    float share = g_vPlaneParams.x;
    float3 water = lerp(behind, g_vColor.rgb, share * deep);
    water = lerp(water, reflection, (1.0 - share) * 0.6 * deep);

    float3 normal = normalize(float3(bend.x, 4.0, bend.y));
    float3 toEye = normalize(g_vEyePos.xyz - i.World);
    float3 halfway = normalize(toEye - normalize(g_vSunDir.xyz));
    water += pow(saturate(dot(normal, halfway)), 64.0) * g_vPlaneParams.y * deep;

    water = lerp(water, g_vFogColor.rgb, FogShare(i.World));
    return float4(water, 1.0);
}

float4 RipplePS(SurfaceOut i) : COLOR {
    float4 ring = tex2D(sWaves, i.Quad);
    float2 screen = ScreenUV(i.Screen);
    float3 behind = tex2D(sScene, screen + (ring.xy - 0.5) * 0.04).rgb;
    return float4(behind, ring.a * g_vColor.a);
}

float4 DepthPS(SurfaceOut i) : COLOR {
    return float4(i.Screen.w, 0.0, 0.0, 1.0);
}

technique RenderNormal {
    pass P0 {
        VertexShader = compile vs_2_0 SurfaceVS();
        PixelShader = compile ps_2_0 PlanePS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = true;
        AlphaBlendEnable = false;
    }
}

technique RenderWaves {
    pass P0 {
        VertexShader = compile vs_2_0 SurfaceVS();
        PixelShader = compile ps_2_0 RipplePS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
}

technique RenderDepth {
    pass P0 {
        VertexShader = compile vs_2_0 SurfaceVS();
        PixelShader = compile ps_2_0 DepthPS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
    }
}
