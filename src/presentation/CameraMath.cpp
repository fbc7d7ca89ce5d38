#include "presentation/CameraMath.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

namespace game {

glm::mat4 CameraMath::ViewMatrix(const glm::mat4& cameraWorld) {
    // Our cameras look down their +Z; clip space expects the view to look down -Z. Flipping Z alone
    // keeps right as right and up as up.
    const glm::mat4 flipZ = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1));
    return flipZ * glm::inverse(cameraWorld);
}

glm::mat4 CameraMath::ProjectionMatrix(float aspect) {
    return glm::perspective(glm::radians(VerticalFovDegrees), aspect, NearPlane, FarPlane);
}

std::optional<glm::vec2> CameraMath::WorldToCanvas(const glm::mat4& viewProjection, const glm::vec3& world) {
    const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
    // w is the distance in front of the camera; at or behind the eye there is no sensible screen point.
    if (!(clip.w > 1e-5f)) return std::nullopt;
    const glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
    return glm::vec2((ndc.x * 0.5f + 0.5f) * 1080.0f, (0.5f - ndc.y * 0.5f) * 1920.0f);
}

glm::mat3 CameraMath::SkyBasis(const glm::quat& cameraWorldRotation, const glm::quat& skyRotation) {
    return glm::mat3_cast(glm::normalize(cameraWorldRotation * skyRotation));
}

glm::vec3 CameraMath::SkyDirection(const glm::vec2& ndc, float aspect, float fov, const glm::mat3& skyBasis) {
    const float tanHalf = std::tan(glm::radians(VerticalFovDegrees) * 0.5f);
    const glm::vec3 local(ndc.x * tanHalf * aspect * fov, ndc.y * tanHalf * fov, 1.0f);
    return glm::normalize(skyBasis * local);
}

}  // namespace game
