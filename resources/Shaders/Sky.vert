#version 330 core
// One triangle that covers the screen; the fragment program turns each point into a sky direction.
out vec2 vNdc;
// The plain sky's direction is linear across the view, so it is worked out at the corners and
// interpolated rather than turned by the camera's basis at every pixel.
out vec3 vDirection;
uniform vec2 uHalfExtent;
uniform mat3 uBasis;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    vDirection = uBasis * vec3(p * uHalfExtent, 1.0);
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn behind the ships, it fills only what they leave
}
