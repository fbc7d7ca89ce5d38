#version 330 core
// The cells of the HUD's cached layer that hold anything, as quads in clip space with their place in
// the picture (the picture is the window's size, so each pixel samples its own texel).
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
