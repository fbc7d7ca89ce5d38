#version 330 core
// One triangle that covers the screen; the fragment program turns each point into a sky direction.
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn behind the ships, it fills only what they leave
}
