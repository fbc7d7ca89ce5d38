#version 330 core
// A glyph with a dark halo that keeps the label readable over a bright nebula.
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uAtlas;
uniform vec2 uTexel;
void main() {
    float a = texture(uAtlas, vUv).r;
    // A dark halo keeps the label readable over a bright nebula.
    float halo = 0.0;
    for (int i = 0; i < 8; ++i) {
        float t = float(i) * 0.7853982;
        halo = max(halo, texture(uAtlas, vUv + vec2(cos(t), sin(t)) * uTexel * 2.0).r);
    }
    vec3 rgb = mix(vec3(0.0), vColor.rgb, a);
    float alpha = max(a, halo * 0.65);
    fragColor = vec4(rgb, alpha * vColor.a);
}
