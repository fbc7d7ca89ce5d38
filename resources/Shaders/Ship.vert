#version 330 core
// Ships: the procedural meshes with their per-vertex colour and glow. Built with SHIMMER 0 and 1 (the
// treasure ships' sheen) and VERTEX_LIT 0 and 1: a ship a few dozen pixels across is lit here, once a
// vertex, and its pixels only pass the colour on; a larger one is lit per pixel in Ship.frag.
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
#if VERTEX_LIT
uniform vec3 uKeyDirection;
uniform vec3 uKeyColor;
uniform vec3 uFillDirection;
uniform vec3 uFillColor;
uniform vec3 uRimColor;
uniform float uEmissive;
out vec3 vColor;
#else
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColorGlow;
out vec3 vAmbient;
#if SHIMMER
out vec3 vLocal;
#endif
#endif

void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 normal = uNormalMatrix * aNormal;
    vec3 color = pow(aColor.rgb, vec3(2.2));
    vec3 n = normalize(normal);
    vec3 toEye = uEye - world.xyz;
    if (dot(n, toEye) < 0.0) n = -n;  // thin blades are seen from both sides
    // The sky's light is so blurred that it changes little across a face, so it is read per vertex
    // even for a ship lit per pixel: a software rasteriser would otherwise pay two cube-map reads for
    // every pixel of a ship.
    vec3 skyN = uSkyFromWorld * n;
    vec3 ambient = mix(textureLod(uCubeA, skyN, 0.0).rgb, textureLod(uCubeB, skyN, 0.0).rgb, uBlend);
    ambient = pow(ambient, vec3(2.2)) * 2.2 + vec3(0.035, 0.04, 0.055);
#if VERTEX_LIT
    // The same light as Ship.frag's (keep the two alike), worked out here once a vertex.
    vec3 v = normalize(toEye);
    float key = max(dot(n, uKeyDirection), 0.0);
    float fill = max(dot(n, uFillDirection), 0.0);
    vec3 h = normalize(uKeyDirection + v);
    float x = max(dot(n, h), 0.0);
    float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4, x16 = x8 * x8;
    float spec = x16 * x16 * x16 * 0.7;
    float rim = 1.0 - max(dot(n, v), 0.0);
    float fresnel = rim * rim * rim;
    vec3 lit = color * (ambient + key * uKeyColor + fill * uFillColor) + spec * uKeyColor * (0.35 + 0.65 * key)
             + fresnel * uRimColor;
    vColor = mix(lit, color * uEmissive, clamp(aGlow, 0.0, 1.0));
#else
    vWorld = world.xyz;
    vNormal = normal;
    vColorGlow = vec4(color, aGlow);
    vAmbient = ambient;
#if SHIMMER
    vLocal = aPosition;
#endif
#endif
    gl_Position = uViewProjection * world;
}
