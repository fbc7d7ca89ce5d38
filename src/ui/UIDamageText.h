#pragma once
// One floating combat number (damage, gold, pre-relic gold, relics, diamonds) as plain data for the front
// end. Texts are pooled by UIInfoController: a text that has faded out goes back to the pool, which
// resets it, and the next number reuses it, so rapid tapping creates nothing once warm.
//
// anchoredPosition is in canvas units with y pointing up, relative to the text layer of the controller
// (see UIInfoController::CanvasPosition for where that lands on the 1080 x 1920 canvas).
#include <cstdint>
#include <glm/vec2.hpp>
#include <string>

#include "common/Pool.h"
#include "engine/Widget.h"

namespace game {

class UIDamageText : public IPoolable {
public:
    // What the number stands for; the front end may style by it (a critical hit is drawn bigger already).
    enum class Kind : int32_t { Damage, CriticalDamage, Gold, PreRelicGold, Relics, Diamond };

    // The text component: what is written, how big, in which colour (alpha fades it), and whether it shows.
    struct Label {
        std::string value;
        int32_t fontSize = 60;
        engine::Color color;
        bool enabled = false;
    };

    Label text;
    glm::vec2 anchoredPosition{0.0f};
    int32_t speed = 10;        // canvas units risen per animation step
    int32_t fadeStartY = 100;  // anchored height above which the text fades
    Kind kind = Kind::Damage;

    // Font size of the template all texts are copied from; set by every text when it is created.
    static inline float initialSize = 60;

    UIDamageText();

    // The creation step of a copy: remembers the template's font size as initialSize.
    void Awake();
    // Back to a fresh text: template size, damage colour, at the layer's origin, hidden, speed 10, fade
    // height 100.
    void Reset() override;

    // Font size relative to the template (1 for a plain damage number).
    float Scale() const;
};

}  // namespace game
