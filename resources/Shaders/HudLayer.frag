#version 330 core
// The HUD's still layer, copied pixel for pixel from its cached picture. The picture holds colour
// already multiplied by coverage, so it goes over the frame with (1, 1 - alpha).
uniform sampler2D uLayer;
out vec4 fragColor;
void main() {
    fragColor = texelFetch(uLayer, ivec2(gl_FragCoord.xy), 0);
}
