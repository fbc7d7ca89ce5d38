#version 330 core
// Ships: the procedural meshes with their per-vertex colour and glow.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aGlow;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec3 uEye;
// The two sky slots' ambient cubes (the skies blurred to a few texels a face), mixed by the warp.
uniform samplerCube uCubeA;
uniform samplerCube uCubeB;
uniform float uBlend;
uniform mat3 uSkyFromWorld;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vColor;
out float vGlow;
out vec3 vLocal;
out vec3 vAmbient;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vColor = pow(aColor.rgb, vec3(2.2));
    vGlow = aGlow;
    vLocal = aPosition;
    // The sky's light is so blurred that it changes little across a face, so it is read per vertex: a
    // software rasteriser would otherwise pay two cube-map reads for every pixel of a ship.
    vec3 n = normalize(vNormal);
    if (dot(n, uEye - world.xyz) < 0.0) n = -n;  // thin blades are seen from both sides
    vec3 skyN = uSkyFromWorld * n;
    vec3 ambient = mix(textureLod(uCubeA, skyN, 0.0).rgb, textureLod(uCubeB, skyN, 0.0).rgb, uBlend);
    vAmbient = pow(ambient, vec3(2.2)) * 2.2 + vec3(0.035, 0.04, 0.055);
    gl_Position = uViewProjection * world;
}
