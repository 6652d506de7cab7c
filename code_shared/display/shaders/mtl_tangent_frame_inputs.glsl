// What the packed tangent-frame pixel stages receive from their vertex stage.
layout(location = 0) in vec3 vWorld;
layout(location = 1) in vec3 vNormal;
layout(location = 2) in vec2 vTex;
layout(location = 3) in vec4 vFog;
layout(location = 4) in vec3 vView;
layout(location = 5) in vec2 vTexNormal;
layout(location = 6) in vec3 vTangent;
layout(location = 7) in vec3 vBinormal;
layout(location = 8) in vec4 vLightMap;
layout(location = 9) in vec2 vTex2;
