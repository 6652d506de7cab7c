// What the packed tangent-frame vertex stage hands to its pixel stages.
layout(location = 0) out vec3 vWorld;
layout(location = 1) out vec3 vNormal;
layout(location = 2) out vec2 vTex;
layout(location = 3) out vec4 vFog;
layout(location = 4) out vec3 vView;
layout(location = 5) out vec2 vTexNormal;
layout(location = 6) out vec3 vTangent;
layout(location = 7) out vec3 vBinormal;
layout(location = 8) out vec4 vLightMap;
layout(location = 9) out vec2 vTex2;
