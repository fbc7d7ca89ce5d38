#version 330 core
// The HUD's still layer, copied pixel for pixel from its cached picture. The picture holds colour
// already multiplied by coverage, so it goes over the frame with (1, 1 - alpha). A plain nearest
// sample of an interpolated coordinate lets a software rasteriser blend the spans without running
// its general shading code.
uniform sampler2D uLayer;
in vec2 vUv;
out vec4 fragColor;
void main() {
    fragColor = texture(uLayer, vUv);
}
