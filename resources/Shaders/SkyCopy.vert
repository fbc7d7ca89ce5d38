#version 330 core
// One triangle over the view whose texture coordinates run 0..1 across it: the cached sky is the
// view's size, so each pixel's centre falls on the centre of its own texel.
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
