#version 330 core
// The sky behind everything. Built in variants, with BLEND (one cube slot or a mix of two) and WARP
// (plain or the warp's tunnel) defined by the game: a software rasteriser runs both sides of a
// branch, so each variant holds only its own work.
in vec2 vNdc;
in vec3 vDirection;
out vec4 fragColor;
uniform samplerCube uCubeA;
uniform samplerCube uCubeB;
uniform float uBlend;
uniform float uFov;
uniform vec2 uHalfExtent;
uniform mat3 uBasis;
uniform float uTime;

vec3 Sky(vec3 d) {
#if BLEND
    return mix(texture(uCubeA, d).rgb, texture(uCubeB, d).rgb, uBlend);
#else
    return texture(uCubeA, d).rgb;
#endif
}

float Hash(float n) { return fract(sin(n * 91.3458) * 47453.5453); }

void main() {
#if !WARP
    vec3 col = Sky(vDirection);
#else
    vec2 p = vNdc * uHalfExtent;
    // In the tunnel the narrowed sky rushes outwards from the centre: a zoom blur along the radius
    // and lanes of light streaming past.
    float warp = 1.0 - uFov;
    vec3 col = vec3(0.0);
    const int Taps = 4;
    for (int i = 0; i < Taps; ++i) {
        float k = 1.0 - min(warp, 0.9) * 0.4 * float(i) / float(Taps);
        col += Sky(uBasis * vec3(p * uFov * k, 1.0));
    }
    col /= float(Taps);
    float r = length(vNdc * vec2(uHalfExtent.x / uHalfExtent.y, 1.0));
    float lanes = 140.0;
    float u = (atan(vNdc.y, vNdc.x) / 6.2831853 + 0.5) * lanes;
    float id = floor(u);
    float h = Hash(id);
    float across = smoothstep(0.5, 0.0, abs(fract(u) - 0.5) / (0.25 + 0.5 * h));
    float dash = fract(h * 17.0 + log(r + 0.02) * (0.6 + h) - uTime * (1.2 + 1.6 * h));
    float streak = smoothstep(0.0, 0.08, dash) * smoothstep(0.55, 0.1, dash);
    float lane = across * streak * step(0.35, Hash(id + 7.0));
    // Each lane carries the colour of the sky out along its own direction, so the tunnel is painted
    // in the zone's palette.
    vec2 toward = normalize(vNdc + vec2(1e-4));
    vec3 laneSky = Sky(uBasis * vec3(toward * (0.4 + 0.5 * h), 1.0));
    vec3 tint = mix(vec3(0.6, 0.75, 1.0), laneSky * 3.0 + 0.15, 0.7);
    col += tint * lane * warp * smoothstep(0.05, 0.9, r) * 1.2;
    col += (col + 0.05) * warp * 0.6 * smoothstep(0.7, 0.0, r);
#endif
    fragColor = vec4(col, 1.0);
}
