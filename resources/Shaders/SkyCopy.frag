#version 330 core
// The settled sky, copied pixel for pixel from its cached picture (drawn rather than blitted, so the
// copy joins the frame's one pass through the rasteriser).
uniform sampler2D uPicture;
uniform ivec2 uOrigin;  // the view's lower left corner in the window
out vec4 fragColor;
void main() {
    fragColor = texelFetch(uPicture, ivec2(gl_FragCoord.xy) - uOrigin, 0);
}
