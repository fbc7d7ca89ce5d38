#version 330 core
// A soft round glow, or a capsule brightest at its head for a streak; added to what is behind it.
// Built with STREAK 0 (the glows) and 1 (the streaks), each drawn in its own pass: a software
// rasteriser runs both sides of a branch for every pixel.
in vec2 vUv;
in vec4 vColor;
in float vCore;
in float vLength;
out vec4 fragColor;
void main() {
#if STREAK
    // A capsule with round ends, brightest at the head.
    float y = vUv.y * vLength;
    float d = length(vec2(vUv.x, max(abs(y) - (vLength - 1.0), 0.0)));
    float along = clamp(vUv.y * 0.5 + 0.5, 0.0, 1.0);
    float f = max(exp(-d * d * 4.0) - 0.0183, 0.0) * (0.2 + 0.8 * along * along);
    f += vCore * smoothstep(0.3, 0.0, d) * along;
#else
    float r2 = dot(vUv, vUv);
    float f = max(exp(-r2 * 4.0) - 0.0183, 0.0) * 1.02 + vCore * smoothstep(0.12, 0.0, r2);
#endif
    fragColor = vec4(vColor.rgb * f, 0.0);
}
