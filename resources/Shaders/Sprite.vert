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
    vColor = vec4(aColor.rgb * aColor.a * energy, 0.0);
    // Past this radius (in half sizes) the glow adds less than half a level of 255 to each channel,
    // which rounds to nothing, so the quad is cut down to it: faint halos cover far fewer pixels. The
    // bright core reaches 0.35 (0.3 for a streak) and keeps the cut at least there.
    float brightest = max(max(vColor.r, vColor.g), vColor.b);
    float threshold = 0.49 / 255.0 / (max(brightest, 1e-6) * 1.02);
    float cut = min(sqrt(max(-log(threshold + 0.0183) * 0.25, 0.0)), 1.0);
    if (aCore > 0.0) cut = max(cut, 0.35);
    vec3 pos = center + vec3(c * halfSize * cut, 0.0);
    vec2 uv = c * cut;
    bool streak = false;
    vLength = 1.0;
    if (len > halfSize) {
        vec3 along = axis / len;
        vec3 mid = center - axis * 0.5;
        vec3 side = cross(along, normalize(mid));
        float sideLength = length(side);
        if (sideLength > 0.02) {
            side /= sideLength;
            float reach = len * 0.5 + halfSize * cut;
            pos = mid + along * c.y * reach + side * c.x * halfSize * cut;
            streak = true;
            vLength = (len * 0.5 + halfSize) / halfSize;
            uv = vec2(c.x * cut, c.y * reach / (len * 0.5 + halfSize));
        }
    }
    vUv = uv;
    vCore = aCore;
    gl_Position = uProjection * vec4(pos, 1.0);
    // The other pass's sprites: all four corners beyond the clip volume, so the quad is dropped whole.
    if (streak != (STREAK == 1)) gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
}
