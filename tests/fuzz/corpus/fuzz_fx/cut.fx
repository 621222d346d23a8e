float4 a = {1, 2
