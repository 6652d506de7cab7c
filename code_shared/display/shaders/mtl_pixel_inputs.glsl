// What the scene material kinds' vertex stages hand to their pixel stages.
layout(location = 0) in vec3 vWorld;
layout(location = 1) in vec3 vNormal;
layout(location = 2) in vec2 vTex;
layout(location = 3) in vec4 vFog;
layout(location = 4) in vec3 vView;
layout(location = 5) in vec2 vTex2;
layout(location = 6) in float vOcclusion;
