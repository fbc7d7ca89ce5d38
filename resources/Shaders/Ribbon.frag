#version 330 core
// A glowing ribbon (added light) or a plain one (blended), fading towards its edges.
in float vAcross;
in vec4 vColor;
out vec4 fragColor;
uniform float uGlow;
void main() {
    float a = abs(vAcross);
    if (uGlow > 0.5) {
        float halo = 1.0 - a * a;
        float core = smoothstep(0.4, 0.0, a);
        vec3 c = vColor.rgb * halo * halo + mix(vColor.rgb, vec3(1.0), 0.6) * core;
        fragColor = vec4(c * vColor.a, 0.0);
    } else {
        fragColor = vec4(vColor.rgb, vColor.a * smoothstep(1.0, 0.55, a));
    }
}
