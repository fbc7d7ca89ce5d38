#version 330 core
// The settled sky, copied pixel for pixel from its cached picture (drawn rather than blitted, so the
// copy joins the frame's one pass through the rasteriser). A plain nearest sample of an interpolated
// coordinate, with no blending or depth, is the simplest program a software rasteriser can be given:
// it copies such spans without running the general shading code.
uniform sampler2D uPicture;
in vec2 vUv;
out vec4 fragColor;
void main() {
    fragColor = texture(uPicture, vUv);
}
