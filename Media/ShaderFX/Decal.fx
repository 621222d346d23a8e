// Ground decals: a picture laid over the terrain's mesh, turned by
// g_fDecalRotation about its centre (the texture coordinates arrive turned
// already; the rotation turns the normal map's directions with them), lit by
// the sun unless g_bLighting is off, with an optional normal map (stage 1) and
// parallax map (stage 2), blended over the ground with g_iDestBlend (6: over,
// 2: added). RenderSelection draws the decal's shape in one flat colour for
// the picking image. RenderDecalBatch draws many decals of one picture in one
// call: each vertex stands where its decal puts it and carries its decal's
// alpha in its colour.

float4x4 g_mWorldViewProj : WorldViewProjection;
float4x4 g_mWorld : World;
float4 g_vEyePos : EYEPOS;
float4 g_vSunDir : LIGHTDIR0;
float4 g_vSunColor : LIGHTCOL0;
float4 g_vAmbient : AMBIENTLIGHTCOLOR;
float4 g_vDiffuse : MATERIALDIFFUSE;
float4 g_vFog : FOG;
float4 g_vFogColor : FOGCOLOR;

bool g_bLighting = true;
bool g_bNormalMapping = false;
bool g_bParallaxMapping = false;
float g_fParallaxHeightScale = 0.0;
int g_iDestBlend = 6;
float g_fDecalRotation = 0.0;
float4 g_vPointer = {1.0, 1.0, 1.0, 1.0}; // the pick colour

texture g_texDecal : TEXUNIT0;
texture g_texNormal : TEXUNIT1;
texture g_texParallax : TEXUNIT2;

sampler2D sDecal = sampler_state {
    Texture = <g_texDecal>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
};
sampler2D sNormal = sampler_state {
    Texture = <g_texNormal>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
};
sampler2D sParallax = sampler_state {
    Texture = <g_texParallax>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
};

struct DecalOut {
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
    float3 Normal : TEXCOORD1;
    float3 World : TEXCOORD2;
};

DecalOut DecalVS(float4 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0) {
    DecalOut o;
    o.Pos = mul(pos, g_mWorldViewProj);
    o.Tex = tex;
    o.Normal = normal;
    o.World = mul(pos, g_mWorld).xyz;
    return o;
}

float4 DecalPS(DecalOut i) : COLOR {
    float2 uv = i.Tex;
    float3 toEye = normalize(g_vEyePos.xyz - i.World);
    if (g_bParallaxMapping)
        uv += toEye.xz * (tex2D(sParallax, uv).r - 0.5) * g_fParallaxHeightScale;
    float4 colour = tex2D(sDecal, uv) * g_vDiffuse;
    if (g_bLighting) {
        float3 normal = normalize(i.Normal);
        if (g_bNormalMapping) {
            float2 bend = tex2D(sNormal, uv).xy * 2.0 - 1.0;
            float s = sin(g_fDecalRotation), c = cos(g_fDecalRotation);
            bend = float2(bend.x * c - bend.y * s, bend.x * s + bend.y * c);
            normal = normalize(normal + float3(bend.x, 0.0, bend.y));
        }
        float light = saturate(dot(normal, -normalize(g_vSunDir.xyz)));
        colour.rgb *= saturate(g_vAmbient.rgb + g_vSunColor.rgb * light);
    }
    float distance = length(g_vEyePos.xyz - i.World);
    float fog = g_vFog.w > 0.0 ? saturate((distance - g_vFog.x) / max(g_vFog.y - g_vFog.x, 1.0)) : 0.0;
    colour.rgb = lerp(colour.rgb, g_vFogColor.rgb, fog);
    return colour;
}

struct BatchOut {
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
    float3 Normal : TEXCOORD1;
    float3 World : TEXCOORD2;
    float4 Color : COLOR0;
};

BatchOut BatchVS(float4 pos : POSITION, float3 normal : NORMAL, float4 color : COLOR0,
                 float2 tex : TEXCOORD0) {
    BatchOut o;
    DecalOut d = DecalVS(pos, normal, tex);
    o.Pos = d.Pos;
    o.Tex = d.Tex;
    o.Normal = d.Normal;
    o.World = d.World;
    o.Color = color;
    return o;
}

float4 BatchPS(BatchOut i) : COLOR {
    DecalOut d;
    d.Pos = i.Pos;
    d.Tex = i.Tex;
    d.Normal = i.Normal;
    d.World = i.World;
    float4 colour = DecalPS(d);
    colour.a *= i.Color.a;
    return colour;
}

float4 SelectionPS(DecalOut i) : COLOR {
    float alpha = tex2D(sDecal, i.Tex).a;
    clip(alpha - 0.5);
    return g_vPointer;
}

technique RenderDecal {
    pass P0 {
        VertexShader = compile vs_2_0 DecalVS();
        PixelShader = compile ps_2_0 DecalPS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = <g_iDestBlend>;
    }
}

technique RenderDecalBatch {
    pass P0 {
        VertexShader = compile vs_2_0 BatchVS();
        PixelShader = compile ps_2_0 BatchPS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = <g_iDestBlend>;
    }
}

technique RenderSelection {
    pass P0 {
        VertexShader = compile vs_2_0 DecalVS();
        PixelShader = compile ps_2_0 SelectionPS();
        CullMode = None;
        ZEnable = true;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
    }
}
