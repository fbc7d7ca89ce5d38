#version 330 core
// The cells of the HUD's cached layer that hold anything, as quads in clip space.
layout(location = 0) in vec2 aPosition;
void main() {
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
