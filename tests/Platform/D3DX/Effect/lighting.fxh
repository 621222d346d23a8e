// Included by lit.fx: one directional light and its diffuse term.
float3 LightDir : LIGHTDIR0 = {0.0, 0.0, 1.0};

float Lambert(float3 normal) {
    return saturate(dot(normal, -LightDir));
}
