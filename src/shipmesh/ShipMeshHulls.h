#pragma once
// The ten hull bodies of the ship meshes and what the other parts need to know about them (where wings
// attach, where the engines sit, where the cockpit or eye goes). Built at unit length, nose at z = +0.5.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "shipmesh/ShipMeshBuilder.h"
#include "shipmesh/ShipMeshStyle.h"

namespace game {

struct HullShape {
    enum class Layout { Spine, Ring, Disc };
    Layout layout = Layout::Spine;

    float wingZ = 0;           // leading edge at the wing root
    float wingDihedral = 0;    // degrees, tips up
    float engineZ = -0.5f;     // where the nozzles leave the hull
    float engineY = 0;
    glm::vec2 engineSpread{0.1f, 0.1f};  // half extents of the tail face the nozzles fit on
    float cockpitZ = 0.2f;
    float cockpitWidth = 0.05f;
    float cockpitLength = 0.12f;
    glm::vec3 eyeCentre{0.0f, 0.0f, 0.4f};
    glm::vec3 eyeForward{0.0f, 0.0f, 1.0f};
    float eyeRadius = 0.05f;
    float finFrom = 0.1f, finTo = -0.35f, finHeight = 0.1f;
    float turretFrom = 0.25f, turretTo = -0.3f, turretSide = 0.1f;
    float detailFrom = 0.35f, detailTo = -0.4f;
    // Ring and disc hulls.
    float ringZ = 0, ringRadius = 0, ringTube = 0;
    glm::vec2 discRadius{0.5f, 0.5f};
    float discZ = 0, discTop = 0;
    // Glowing seams along the hull: polylines on the right side, each point with its outward direction.
    struct Seam {
        std::vector<glm::vec3> points;
        std::vector<glm::vec3> outward;
    };
    std::vector<Seam> seams;
};

HullShape BuildHull(ShipMeshBuilder& builder, const ShipStyle& style);

}  // namespace game
