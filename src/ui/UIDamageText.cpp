/*
 * Gives a pooled combat number the damage look at construction and again on Reset, so that nothing
 * a caller changed carries over to the next number.
 */
#include "ui/UIDamageText.h"

#include "core/Const.h"

namespace game {

namespace {
engine::Color DamageColor() {
    return {Const::damageColor.r, Const::damageColor.g, Const::damageColor.b, Const::damageColor.a};
}
}  // namespace

UIDamageText::UIDamageText() { text.color = DamageColor(); }

void UIDamageText::Awake() { initialSize = static_cast<float>(text.fontSize); }

void UIDamageText::Reset() {
    text.fontSize = static_cast<int32_t>(initialSize);
    text.color = DamageColor();
    text.value.clear();  // keeps its storage for the next number
    text.enabled = false;
    anchoredPosition = glm::vec2(0.0f);
    speed = 10;
    fadeStartY = 100;
    kind = Kind::Damage;
}

float UIDamageText::Scale() const {
    // A critical hit at size 90 over a template of 60 gives 1.5.
    return initialSize > 0 ? static_cast<float>(text.fontSize) / initialSize : 1.0f;
}

}  // namespace game
