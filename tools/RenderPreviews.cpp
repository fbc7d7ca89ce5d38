// Draws the procedural content into PNG files to look at: every ship mesh (enemy roster and player)
// from the front, as the player sees it, and from above and behind, with simple flat shading; and
// every sky as an unfolded cube. A small CPU rasteriser, so it needs no display or GPU.
//
//   render_previews [RESOURCES_DIR [OUTPUT_DIR [FACE_SIZE]]]
//   render_previews --ship RESOURCE_PATH|TEMPLATE.json FILE.png [YAW PITCH]   one ship, large, from any side
#include <stb/stb_easy_font.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/NodeTemplate.h"
#include "engine/Resources.h"
#include "shipmesh/ShipLook.h"
#include "shipmesh/ShipMesh.h"
#include "presentation/SkyGenerator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a run cannot distort the reported
// durations.
double Milliseconds(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// A plain 2.2 power stands in for the piecewise sRGB curve, so 0.5 becomes about 0.218. The clamp
// keeps pow away from negative bases, which would give NaN.
float ToLinear(float c) { return std::pow(std::clamp(c, 0.0f, 1.0f), 2.2f); }
// Inverse of ToLinear. Highlights and glow from DrawMesh can exceed 1; the clamp here is what cuts
// them to full white, and it also guarantees that WritePng's result fits in a byte.
float ToSrgb(float c) { return std::pow(std::clamp(c, 0.0f, 1.0f), 1 / 2.2f); }

// An RGB picture in linear light with a depth buffer.
struct Canvas {
    int width, height;
    std::vector<glm::vec3> color;
    std::vector<float> depth;
    // Depth starts far beyond any NDC z, so the first triangle to reach a pixel passes the test.
    // The widening to size_t comes before the multiplication so that a large canvas does not
    // overflow int.
    Canvas(int w, int h) : width(w), height(h), color(static_cast<size_t>(w) * h), depth(static_cast<size_t>(w) * h, 1e30f) {}
    // Row 0 is the top of the picture. There is no bounds check, so callers clip their coordinates
    // first.
    glm::vec3& At(int x, int y) { return color[static_cast<size_t>(y) * width + x]; }
};

// Vertical gradient from top to bottom. It leaves the depth buffer alone, so meshes drawn
// afterwards cover it wherever they land.
void Background(Canvas& c, glm::vec3 top, glm::vec3 bottom) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.At(x, y) = glm::mix(top, bottom, static_cast<float>(y) / c.height);
}

// One triangle with a single colour, depth-tested, back faces culled (counter-clockwise is front).
void FillTriangle(Canvas& c, const glm::vec3 q[3], const glm::vec3& color) {
    // Screen y grows downwards, so a face that is counter-clockwise on screen-up axes has a negative
    // area here; those are the front faces. They are turned round for the edge tests below.
    const glm::vec3 p[3] = {q[0], q[2], q[1]};
    // Twice the signed area, positive for front faces after the swap. For q = (0,10), (10,10),
    // (0,0), p becomes (0,10), (0,0), (10,10) and the result is 100 for a triangle of area 50.
    float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    // Also drops zero-area triangles, which keeps the division by area below valid.
    if (area <= 0) return;
    // The bounding box is clamped to the canvas, so the loops cannot write outside the buffers,
    // and a triangle entirely off the picture gives an empty range.
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
    int x1 = std::min(c.width - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
    int y1 = std::min(c.height - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // Coverage is tested at the pixel centre.
            float px = x + 0.5f, py = y + 0.5f;
            // Each weight is the edge function of the side opposite the vertex with the same
            // number. Inside the triangle all three are non-negative and they add up to area, so
            // dividing by area turns them into barycentric weights.
            float w0 = (p[2].x - p[1].x) * (py - p[1].y) - (p[2].y - p[1].y) * (px - p[1].x);
            float w1 = (p[0].x - p[2].x) * (py - p[2].y) - (p[0].y - p[2].y) * (px - p[2].x);
            float w2 = (p[1].x - p[0].x) * (py - p[0].y) - (p[1].y - p[0].y) * (px - p[0].x);
            // A weight of exactly zero counts as inside, so neighbouring triangles leave no gap
            // along a shared edge; the depth test settles pixels that both cover.
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            // Linear interpolation is right here because z is already divided by w, and NDC depth
            // varies linearly across the screen.
            float z = (w0 * p[0].z + w1 * p[1].z + w2 * p[2].z) / area;
            float& d = c.depth[static_cast<size_t>(y) * c.width + x];
            // Smaller is nearer. On a tie the triangle drawn first stays.
            if (z >= d) continue;
            d = z;
            c.At(x, y) = color;
        }
    }
}

// A camera position given only as a direction; DrawMesh normalises it and works out the distance
// from the mesh's bounds.
struct View {
    glm::vec3 direction;  // from the ship towards the camera
    // Must not be parallel to direction, or lookAt has no way to choose a sideways axis.
    glm::vec3 up{0, 1, 0};
};

// Draws the mesh into a rectangle of the canvas, framed to fit.
void DrawMesh(Canvas& c, const game::Mesh& mesh, bool shimmer, const View& view, int ox, int oy, int w, int h) {
    glm::vec3 centre = (mesh.boundsMin + mesh.boundsMax) * 0.5f;
    // Half the diagonal of the bounding box, so a sphere of this radius around the centre encloses
    // the mesh whichever way it is seen.
    float radius = glm::length(mesh.boundsMax - mesh.boundsMin) * 0.5f;
    float fov = glm::radians(30.0f);
    // At radius / sin(15°), about 3.86 radii, the enclosing sphere would just fit the vertical
    // field of view. The factor 0.8 moves the camera in to about 3.09 radii so that the ship fills
    // more of the picture.
    glm::vec3 eye = centre + glm::normalize(view.direction) * (radius / std::sin(fov / 2) * 0.8f);
    glm::mat4 viewMatrix = glm::lookAt(eye, centre, view.up);
    glm::mat4 projection = glm::perspective(fov, static_cast<float>(w) / h, 0.01f, radius * 100);
    glm::mat4 mvp = projection * viewMatrix;
    // Both lights are fixed in the mesh's own space and do not follow the camera, so the same side
    // of a ship is bright in each view. The fill light comes from nearly the opposite side to the
    // key.
    const glm::vec3 key = glm::normalize(glm::vec3(0.5f, 0.8f, 0.45f));
    const glm::vec3 fill = glm::normalize(glm::vec3(-0.6f, -0.3f, -0.4f));
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        glm::vec3 screen[3];
        bool behind = false;
        for (int k = 0; k < 3; ++k) {
            glm::vec4 clip = mvp * glm::vec4(mesh.vertices[mesh.indices[i + k]].position, 1.0f);
            // A triangle with a corner at or behind the camera plane is dropped whole instead of
            // being clipped, since dividing by a w that is not positive gives no usable screen
            // position.
            if (clip.w <= 0) behind = true;
            glm::vec3 ndc = glm::vec3(clip) / clip.w;
            // Maps NDC from -1..1 to the target rectangle, turning y round because rows grow
            // downwards. With ox = 600 and w = 600, x = 0 lands on column 900. z is kept for the
            // depth test.
            screen[k] = {ox + (ndc.x * 0.5f + 0.5f) * w, oy + (0.5f - ndc.y * 0.5f) * h, ndc.z};
        }
        if (behind) continue;
        // The first corner supplies colour, normal, glow and position for the whole face, which is
        // what makes the shading flat.
        const game::MeshVertex& v = mesh.vertices[mesh.indices[i]];
        glm::vec3 albedo(ToLinear(v.color.r), ToLinear(v.color.g), ToLinear(v.color.b));
        glm::vec3 n = glm::normalize(v.normal);
        glm::vec3 toEye = glm::normalize(eye - v.position);
        // The last term is ambient light, so faces turned away from both lights do not go black. A
        // face pointing straight at the key gets 0.95 + 0.14 = 1.09.
        float diffuse = std::max(0.0f, glm::dot(n, key)) * 0.95f + std::max(0.0f, glm::dot(n, fill)) * 0.22f + 0.14f;
        glm::vec3 half = glm::normalize(key + toEye);
        // Blinn highlight from the half vector. Shimmering hulls get a lower exponent and a higher
        // strength, so a broader and brighter highlight, which the next steps tint with the hull
        // colour instead of leaving white.
        float spec = std::pow(std::max(0.0f, glm::dot(n, half)), shimmer ? 18.0f : 40.0f) * (shimmer ? 0.9f : 0.35f);
        // Zero where the face looks straight at the camera, rising to 0.12 where it is edge-on,
        // which lifts the silhouette off the dark background.
        float rim = std::pow(1.0f - std::max(0.0f, glm::dot(n, toEye)), 3.0f) * 0.12f;
        glm::vec3 lit = albedo * diffuse + glm::vec3(spec) * (shimmer ? albedo + 0.2f : glm::vec3(1.0f)) + glm::vec3(rim);
        // Glow blends from the lit colour towards one that ignores the lights: at 0 the face is
        // fully shaded, at 1 it shows 1.6 times its albedo plus a small offset.
        glm::vec3 colour = glm::mix(lit, albedo * 1.6f + 0.05f, v.glow);
        FillTriangle(c, screen, colour);
    }
}

void DrawText(Canvas& c, float x, float y, const std::string& text, glm::vec3 colour, float scale) {
    // Room for 937 quads of 64 bytes; stb_easy_font stops when the buffer is full, so longer text
    // is cut short. Being static, it is shared between calls, so DrawText must not run on two
    // threads at once.
    static char buffer[60000];
    std::string copy = text;
    int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer, sizeof buffer);
    // Must match the 16-byte vertex that stb_easy_font writes: three floats and four colour bytes.
    struct Vertex {
        float x, y, z;
        unsigned char c[4];
    };
    auto* v = reinterpret_cast<Vertex*>(buffer);
    for (int q = 0; q < quads; ++q) {
        const Vertex* quad = v + q * 4;
        // Glyph quads are axis-aligned, so corners 0 and 2, top left and bottom right, describe
        // the whole rectangle.
        int x0 = static_cast<int>(x + quad[0].x * scale), y0 = static_cast<int>(y + quad[0].y * scale);
        int x1 = static_cast<int>(x + quad[2].x * scale), y1 = static_cast<int>(y + quad[2].y * scale);
        for (int yy = std::max(0, y0); yy < std::min(c.height, y1); ++yy)
            for (int xx = std::max(0, x0); xx < std::min(c.width, x1); ++xx) c.At(xx, yy) = colour;
    }
}

// Halves the picture (2 x 2 supersampling) and writes it as sRGB.
bool WritePng(const Canvas& c, const fs::path& file, int factor) {
    int w = c.width / factor, h = c.height / factor;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            glm::vec3 sum(0.0f);
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) sum += c.color[static_cast<size_t>(y * factor + dy) * c.width + x * factor + dx];
            // Averaging happens in linear light, before the gamma step. Two black and two white
            // samples give 0.5, which is stored as 186 and not 128.
            sum /= static_cast<float>(factor * factor);
            for (int k = 0; k < 3; ++k)
                pixels[(static_cast<size_t>(y) * w + x) * 3 + k] = static_cast<unsigned char>(std::lround(ToSrgb(sum[k]) * 255));
        }
    }
    return stbi_write_png(file.string().c_str(), w, h, 3, pixels.data(), w * 3) != 0;
}

struct Ship {
    std::string name;
    game::ShipLook look;
};

bool RenderSheet(const std::string& title, const std::vector<Ship>& ships, const fs::path& file) {
    // Layout sizes are multiplied by ss, and WritePng divides it out again at the end.
    const int ss = 2, viewW = 300 * ss, viewH = 220 * ss, labelH = 22 * ss;
    const int columns = ships.size() <= 1 ? 1 : 3;
    // Rounds up, so seven ships in three columns take three rows.
    const int rows = static_cast<int>((ships.size() + columns - 1) / columns);
    const int titleH = 30 * ss;
    // Each cell holds two views side by side. Seven ships give a canvas of 3600 x 1512, written as
    // 1800 x 756.
    Canvas c(columns * viewW * 2, titleH + rows * (viewH + labelH));
    Background(c, glm::vec3(0.025f, 0.03f, 0.05f), glm::vec3(0.08f, 0.09f, 0.12f));
    DrawText(c, 10 * ss, 8 * ss, title, glm::vec3(0.9f), 2.0f * ss);
    for (size_t i = 0; i < ships.size(); ++i) {
        // Only the mesh building is timed, not the drawing.
        auto start = Clock::now();
        game::Mesh mesh = game::BuildShipMesh(ships[i].look);
        double ms = Milliseconds(start);
        int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        int x = col * viewW * 2, y = titleH + row * (viewH + labelH);
        DrawMesh(c, mesh, ships[i].look.shimmer, {{0.3f, 0.25f, 1.0f}}, x, y, viewW, viewH);
        DrawMesh(c, mesh, ships[i].look.shimmer, {{-0.75f, 0.8f, -0.9f}}, x + viewW, y, viewW, viewH);
        char label[200];
        std::snprintf(label, sizeof label, "%s  (%s, %.1f)  %zu vertices, %zu triangles, %.1f ms", ships[i].name.c_str(),
                      std::string(game::ShipLook::HullName(ships[i].look.hull)).c_str(), ships[i].look.size,
                      mesh.vertices.size(), mesh.indices.size() / 3, ms);
        DrawText(c, x + 8 * ss, y + viewH + 4 * ss, label, glm::vec3(0.75f, 0.8f, 0.9f), 1.4f * ss);
    }
    return WritePng(c, file, ss);
}

// One ship large, from the front and from above and behind.
bool RenderShip(const Ship& ship, const fs::path& file) {
    const int ss = 2, viewW = 400 * ss, viewH = 340 * ss;
    Canvas c(viewW * 4, viewH);
    Background(c, glm::vec3(0.025f, 0.03f, 0.05f), glm::vec3(0.08f, 0.09f, 0.12f));
    game::Mesh mesh = game::BuildShipMesh(ship.look);
    // As the player sees it (nearly head on), three-quarter front, from above, from behind.
    DrawMesh(c, mesh, ship.look.shimmer, {{0.12f, 0.1f, 1.0f}}, 0, 0, viewW, viewH);
    DrawMesh(c, mesh, ship.look.shimmer, {{0.55f, 0.42f, 1.0f}}, viewW, 0, viewW, viewH);
    // Looking straight down would be parallel to the default up axis, so +Z is up in this panel.
    DrawMesh(c, mesh, ship.look.shimmer, {{0.0f, 1.0f, 0.0f}, {0, 0, 1}}, 2 * viewW, 0, viewW, viewH);
    DrawMesh(c, mesh, ship.look.shimmer, {{-0.75f, 0.8f, -0.9f}}, 3 * viewW, 0, viewW, viewH);
    // Text ignores depth, so it is drawn after the meshes to stay on top.
    DrawText(c, 10 * ss, 8 * ss, ship.name, glm::vec3(0.9f), 2.0f * ss);
    return WritePng(c, file, ss);
}

// Faces in the usual unfolded cross: +Y above +Z, -Y below, then -X, +Z, +X, -Z in the middle row,
// which is how the faces of a GL cube map join edge to edge.
bool RenderSkyCross(const std::array<game::CubeFace, 6>& faces, const fs::path& file) {
    // The size of the first face is used for all six, so they must be equal.
    int s = faces[0].size;
    int w = 4 * s, h = 3 * s;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3, 0);
    // Column and row of each face, in the order of the array. With 256-pixel faces, +X starts at x
    // = 512, y = 256; cells without a face stay black.
    const int cell[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};  // +X -X +Y -Y +Z -Z
    for (int f = 0; f < 6; ++f) {
        for (int y = 0; y < s; ++y) {
            for (int x = 0; x < s; ++x) {
                const uint8_t* src = &faces[f].rgba[(static_cast<size_t>(y) * s + x) * 4];
                unsigned char* dst = &pixels[(static_cast<size_t>(cell[f][1] * s + y) * w + cell[f][0] * s + x) * 3];
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
        }
    }
    return stbi_write_png(file.string().c_str(), w, h, 3, pixels.data(), w * 3) != 0;
}

}  // namespace

// Exit status is 0 on success, 1 when something could not be loaded or written, and 2 for a face
// size out of range.
int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--ship") {
        engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
        try {
            std::shared_ptr<engine::NodeTemplate> shipTemplate;
            // An existing file on disk takes precedence; otherwise the argument is looked up as a
            // resource path.
            if (fs::is_regular_file(argv[2])) {
                std::ifstream in(argv[2]);
                std::stringstream text;
                text << in.rdbuf();
                shipTemplate = engine::NodeTemplate::Parse(text.str(), argv[2]);
            } else {
                shipTemplate = engine::NodeTemplate::Load(argv[2]);
            }
            if (!shipTemplate) {
                std::fprintf(stderr, "render_previews: no template %s\n", argv[2]);
                return 1;
            }
            game::ShipLook look = game::ShipLook::FromTemplate(*shipTemplate);
            float yaw = glm::radians(argc > 4 ? static_cast<float>(std::atof(argv[4])) : 25.0f);
            float pitch = glm::radians(argc > 5 ? static_cast<float>(std::atof(argv[5])) : 15.0f);
            const int ss = 2, w = 900 * ss, h = 700 * ss;
            Canvas c(w, h);
            Background(c, glm::vec3(0.025f, 0.03f, 0.05f), glm::vec3(0.08f, 0.09f, 0.12f));
            // Yaw 0 and pitch 0 look from +Z. Positive yaw swings the camera towards +X, and
            // positive pitch raises it.
            glm::vec3 dir(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
            DrawMesh(c, game::BuildShipMesh(look), look.shimmer, {dir}, 0, 0, w, h);
            return WritePng(c, argv[3], ss) ? 0 : 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "render_previews: %s\n", e.what());
            return 1;
        }
    }
    fs::path resources = argc > 1 ? fs::path(argv[1]) : fs::path(STARWAKE_RESOURCES_DIR);
    fs::path output = argc > 2 ? fs::path(argv[2]) : fs::path("previews");
    // atoi returns 0 for text that is not a number, which the range check then rejects.
    int faceSize = argc > 3 ? std::atoi(argv[3]) : 256;
    if (faceSize < 16 || faceSize > 2048) {
        std::fprintf(stderr, "render_previews: face size must be 16 to 2048\n");
        return 2;
    }
    engine::Resources::AddRoot(resources.string());
    fs::create_directories(output);
    // A picture that cannot be written is counted and the run goes on, so the remaining ones are
    // still produced.
    int failures = 0;
    try {
        std::map<std::string, std::vector<Ship>> groups;
        for (const auto& group : engine::Resources::ListDirectory("Enemy", true)) {
            for (const auto& file : engine::Resources::ListDirectory("Enemy/" + group, false)) {
                // The length test asks for at least one character before the extension.
                if (file.size() < 6 || file.substr(file.size() - 5) != ".json") continue;
                std::string path = "Enemy/" + group + "/" + file.substr(0, file.size() - 5);
                auto shipTemplate = engine::NodeTemplate::Load(path);
                if (!shipTemplate) continue;
                groups[group].push_back({shipTemplate->Name(), game::ShipLook::FromTemplate(*shipTemplate)});
            }
        }
        if (auto player = engine::NodeTemplate::Load("Player/PlayerShip"))
            groups["Player"].push_back({player->Name(), game::ShipLook::FromTemplate(*player)});
        for (const auto& [group, ships] : groups) {
            fs::path file = output / ("ships_" + group + ".png");
            if (RenderSheet(group, ships, file)) {
                std::printf("%s\n", file.string().c_str());
            } else {
                std::fprintf(stderr, "render_previews: cannot write %s\n", file.string().c_str());
                ++failures;
            }
            fs::create_directories(output / "ships");
            for (const auto& ship : ships) {
                fs::path one = output / "ships" / (group + "_" + ship.name + ".png");
                if (!RenderShip(ship, one)) {
                    std::fprintf(stderr, "render_previews: cannot write %s\n", one.string().c_str());
                    ++failures;
                }
            }
        }
        auto skies = game::LoadSkies();
        // All skies on one page, each cross at half size.
        const int half = faceSize / 2;
        // Two crosses per row, rounded up. Five skies with 256-pixel faces make a page of 1024 x
        // 1152.
        const int overviewW = 2 * 4 * half, overviewH = static_cast<int>((skies.size() + 1) / 2) * 3 * half;
        std::vector<unsigned char> overview(static_cast<size_t>(overviewW) * overviewH * 3, 0);
        for (size_t i = 0; i < skies.size(); ++i) {
            auto start = Clock::now();
            auto faces = game::GenerateSky(skies[i], faceSize);
            double ms = Milliseconds(start);
            fs::path file = output / ("sky_" + std::to_string(i) + "_" + skies[i].name + ".png");
            // Has to agree with the table in RenderSkyCross, so that the overview shows the same
            // layout.
            const int cell[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
            // With half = 128, sky 3 goes to the second column and second row, at x = 512, y =
            // 384.
            int ox = static_cast<int>(i % 2) * 4 * half, oy = static_cast<int>(i / 2) * 3 * half;
            for (int f = 0; f < 6; ++f)
                for (int y = 0; y < half; ++y)
                    for (int x = 0; x < half; ++x)
                        for (int k = 0; k < 3; ++k) {
                            // Sums a 2 x 2 block of bytes, at most 1020, so an int is needed
                            // before dividing by 4. Unlike WritePng, this averages the stored
                            // values directly.
                            int sum = 0;
                            for (int dy = 0; dy < 2; ++dy)
                                for (int dx = 0; dx < 2; ++dx)
                                    sum += faces[f].rgba[(static_cast<size_t>(2 * y + dy) * faceSize + 2 * x + dx) * 4 + k];
                            overview[(static_cast<size_t>(oy + cell[f][1] * half + y) * overviewW + ox + cell[f][0] * half + x) * 3 + k] =
                                static_cast<unsigned char>(sum / 4);
                        }
            if (RenderSkyCross(faces, file)) {
                std::printf("%s  (six %d px faces in %.0f ms, %.0f ms a face)\n", file.string().c_str(), faceSize, ms, ms / 6);
            } else {
                std::fprintf(stderr, "render_previews: cannot write %s\n", file.string().c_str());
                ++failures;
            }
        }
        fs::path file = output / "skies.png";
        if (stbi_write_png(file.string().c_str(), overviewW, overviewH, 3, overview.data(), overviewW * 3)) {
            std::printf("%s\n", file.string().c_str());
        } else {
            std::fprintf(stderr, "render_previews: cannot write %s\n", file.string().c_str());
            ++failures;
        }
    } catch (const std::exception& e) {
        // An exception ends the run at once; pictures already written remain.
        std::fprintf(stderr, "render_previews: %s\n", e.what());
        return 1;
    }
    return failures ? 1 : 0;
}
