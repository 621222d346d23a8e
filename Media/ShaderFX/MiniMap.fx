// The minimap's picture: the level's top-down image (texture 0, its
// coordinates in the first set) shown through the rounded alpha mask
// (texture 1, second set, 0..1 over the map). The quad comes pretransformed,
// so only the pixel stage is ours. g_vUVWrap carries the terrain layers'
// tilings (two floats a layer); the cached image already shows them, so
// here they only lift the picture's shadows slightly where the base layer
// tiles finely, keeping dark ground readable on a small map.

texture g_texImage : TEXUNIT0;
texture g_texMask : TEXUNIT1;
float4 g_vUVWrap[2];

sampler2D sImage = sampler_state {
    Texture = <g_texImage>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
};
sampler2D sMask = sampler_state {
    Texture = <g_texMask>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
};

float4 MiniMapPS(float4 colour : COLOR0, float2 image : TEXCOORD0,
                 float2 mask : TEXCOORD1) : COLOR {
    float3 rgb = tex2D(sImage, image).rgb;
    float lift = saturate(g_vUVWrap[0].x / 256.0) * 0.08;
    rgb = rgb + (1.0 - rgb) * lift;
    return float4(rgb * colour.rgb, tex2D(sMask, mask).a * colour.a);
}

technique RenderMiniMap {
    pass P0 {
        PixelShader = compile ps_2_0 MiniMapPS();
        ZEnable = False;
        ZWriteEnable = False;
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        FogEnable = False;
        Lighting = False;
    }
}
