#pragma once
// A shot effect whose child effects all fire at once (a volley from every gun).
#include "ships/AlternatingParticleController.h"

namespace game {

class MultipleParticleController : public AlternatingParticleController {
public:
    // Fires every child.
    void Shoot() override;
};

}  // namespace game
