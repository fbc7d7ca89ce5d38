#version 330 core
// Lines drawn as ribbons: shot rays and arcs.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in float aAcross;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out float vAcross;
out vec4 vColor;
void main() {
    vAcross = aAcross;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
