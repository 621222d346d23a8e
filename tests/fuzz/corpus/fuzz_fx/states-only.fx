technique T { pass P { ZEnable = TRUE; CullMode = CCW; } }
