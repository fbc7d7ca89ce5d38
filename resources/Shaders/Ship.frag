#version 330 core
// Ships, lit in linear light with a filmic curve at the end, so glows can be brighter than white
// without clipping to flat colour. Built with SHIMMER 0 and 1 (the treasure ships' sheen) for the same
// reason as the sky's variants, and VERTEX_LIT 0 and 1: a small ship comes lit from Ship.vert and only
// takes the curve here.
out vec4 fragColor;

vec3 Filmic(vec3 x) { return clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0); }

// x^(1/2.2) from square roots, within a level of 255 of the power: a software rasteriser pays a
// logarithm and an exponential per channel for pow, and a square root is one instruction.
vec3 Gamma(vec3 x) {
    vec3 s = sqrt(x);
    vec3 q = sqrt(s);
    return 0.903508 * s + 0.171701 * q - 0.038716 * x - 0.036876 * sqrt(q);
}

#if VERTEX_LIT
in vec3 vColor;

void main() { fragColor = vec4(Gamma(Filmic(vColor)), 1.0); }
#else
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColorGlow;
in vec3 vAmbient;
#if SHIMMER
in vec3 vLocal;
#endif
uniform vec3 uEye;
uniform vec3 uKeyDirection;
uniform vec3 uKeyColor;
uniform vec3 uFillDirection;
uniform vec3 uFillColor;
uniform vec3 uRimColor;
// How much brighter than its colour a glowing part burns, worked out once a draw.
uniform float uEmissive;
uniform float uTime;
uniform float uSize;

void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uEye - vWorld);
    if (dot(n, v) < 0.0) n = -n;  // thin blades are seen from both sides
    vec3 color = vColorGlow.rgb;
    vec3 ambient = vAmbient;

    // Ship.vert lights a small ship the same way (keep the two alike).
    float key = max(dot(n, uKeyDirection), 0.0);
    float fill = max(dot(n, uFillDirection), 0.0);
    vec3 h = normalize(uKeyDirection + v);
    // The powers by repeated multiplication (x^48 = (x^16)^3): the same values without pow's cost.
    float x = max(dot(n, h), 0.0);
    float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4, x16 = x8 * x8;
    float spec = x16 * x16 * x16 * 0.7;
    float rim = 1.0 - max(dot(n, v), 0.0);
    float fresnel = rim * rim * rim;

    vec3 lit = color * (ambient + key * uKeyColor + fill * uFillColor) + spec * uKeyColor * (0.35 + 0.65 * key)
             + fresnel * uRimColor;
#if SHIMMER
    {
        // Treasure ships: a sheen sweeping nose to tail and sparkling plates.
        float band = pow(max(sin(dot(vLocal, vec3(0.35, 0.5, 0.8)) * 7.0 / uSize - uTime * 2.6), 0.0), 20.0);
        vec3 cell = floor(vLocal * 22.0 / uSize);
        float rnd = fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
        float twinkle = pow(max(sin(uTime * 5.0 + rnd * 60.0), 0.0), 40.0) * step(0.7, rnd);
        lit += (band * 1.4 + twinkle * 3.0) * vec3(1.0, 0.82, 0.42) * (0.25 + key + fresnel);
    }
#endif
    vec3 col = mix(lit, color * uEmissive, clamp(vColorGlow.a, 0.0, 1.0));
    fragColor = vec4(Gamma(Filmic(col)), 1.0);
}
#endif
