// What the scene material kinds' vertex stages hand to their pixel stages.
layout(location = 0) out vec3 vWorld;
layout(location = 1) out vec3 vNormal;
layout(location = 2) out vec2 vTex;
layout(location = 3) out vec4 vFog;
layout(location = 4) out vec3 vView;
layout(location = 5) out vec2 vTex2;
layout(location = 6) out float vOcclusion;
