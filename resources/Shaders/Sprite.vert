#version 330 core
// Camera-facing sprites: particles, engine flares. A sprite with a long axis becomes a streak from its
// position back along the axis; tiny sprites are kept at least a pixel and a half wide and dimmed
// instead, so distant stars neither vanish nor flicker. Built with STREAK 0 and 1 as the fragment
// program is: each pass keeps its own kind of sprite and puts the others outside the view.
layout(location = 0) in vec3 aCenter;
layout(location = 1) in float aSize;
layout(location = 2) in vec3 aAxis;
layout(location = 3) in float aCore;
layout(location = 4) in vec4 aColor;
uniform mat4 uView;
uniform mat4 uProjection;
uniform float uPixelAngle;
out vec2 vUv;
out vec4 vColor;
out float vCore;
out float vLength;
const vec2 Corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
void main() {
    vec2 c = Corners[gl_VertexID];
    vec3 center = (uView * vec4(aCenter, 1.0)).xyz;
    vec3 axis = mat3(uView) * aAxis;
    float minSize = max(-center.z, 0.0) * uPixelAngle * 1.5;
    float size = max(aSize, minSize);
    float energy = aSize < minSize ? (aSize * aSize) / (minSize * minSize) : 1.0;
    float halfSize = size * 0.5;
    float len = length(axis);
    vec3 pos = center + vec3(c * halfSize, 0.0);
    bool streak = false;
    vLength = 1.0;
    if (len > halfSize) {
        vec3 along = axis / len;
        vec3 mid = center - axis * 0.5;
        vec3 side = cross(along, normalize(mid));
        float sideLength = length(side);
        if (sideLength > 0.02) {
            side /= sideLength;
            pos = mid + along * c.y * (len * 0.5 + halfSize) + side * c.x * halfSize;
            streak = true;
            vLength = (len * 0.5 + halfSize) / halfSize;
        }
    }
    vUv = c;
    vColor = vec4(aColor.rgb * aColor.a * energy, 0.0);
    vCore = aCore;
    gl_Position = uProjection * vec4(pos, 1.0);
    // The other pass's sprites: all four corners beyond the clip volume, so the quad is dropped whole.
    if (streak != (STREAK == 1)) gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
}
