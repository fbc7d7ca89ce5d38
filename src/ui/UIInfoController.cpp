/*
 * Runs the life of the floating numbers. A Show method gets a text from the pool through GetText,
 * writes the amount and overrides the template's look; diamonds pass through a queue first. The
 * text then stays in _texts, where AnimateStep raises and fades it and finally pushes it back to
 * the pool for reuse. Start makes the pool and the animation task; without a node no task is
 * started.
 */
#include "ui/UIInfoController.h"

#include <string>

#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "engine/Random.h"

namespace game {

namespace {

engine::Color ToColor(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// Writes prefix + amount into the text's own string, so a warm text keeps reusing its storage.
void Write(UIDamageText& t, std::string_view prefix, const std::string& amount) {
    t.text.value.assign(prefix);
    t.text.value.append(amount);
}

}  // namespace

UIInfoController::UIInfoController() : clock(&CustomDateTime::NowLocal) {}

void UIInfoController::Start() {
    if (_pool) return;
    _texts.reserve(64);
    _marked.reserve(64);
    _pool = std::make_unique<Pool<UIDamageText>>(InitialPoolSize, [this]() -> IPoolable* {
        // _created owns the texts while the pool and _texts hold plain pointers. Each text has its
        // own allocation, so its address survives growth of the vector.
        _created.push_back(std::make_unique<UIDamageText>(uiDamageText));
        UIDamageText* made = _created.back().get();
        made->Awake();
        return made;
    });
    if (node) _animation = node->StartTask(Animate());
}

UIDamageText* UIInfoController::GetText(glm::vec2 relativePos, float xDisplacement) {
    if (!_pool) Start();
    UIDamageText* t = _pool->Pop();
    t->anchoredPosition = relativePos + glm::vec2(engine::Random::Range(-xDisplacement, xDisplacement), 0.0f);
    t->text.enabled = true;
    _texts.push_back(t);  // the end of the list is drawn last, on top
    ++_shown;
    return t;
}

void UIInfoController::ShowDamage(double damage, bool isCritical) {
    const engine::DateTime now = clock ? clock() : CustomDateTime::NowLocal();
    // Taps 20 ms apart show at 0, 60 and 120 ms. _lastShow moves only when a number is shown;
    // moving it on dropped ones too would silence steady tapping.
    if ((now - _lastShow).TotalMilliseconds() <= DamageThrottleMs) return;
    _lastShow = now;
    UIDamageText* t = GetText({0, 0}, 10);
    Write(*t, Const::stringEmpty, NumberFormatter::Format(damage));
    if (isCritical) {
        // Relies on the reset in the pool having restored the template size: 60 becomes 90, where
        // a leftover size would grow with each reuse.
        t->text.fontSize += 30;
        t->kind = UIDamageText::Kind::CriticalDamage;
    }
}

void UIInfoController::ShowGold(double gold, float scale) {
    UIDamageText* t = GetText({0, -210}, 10);
    Write(*t, Const::gold, NumberFormatter::Format(gold));
    t->text.fontSize = static_cast<int32_t>(46.0f * scale);
    t->text.color = ToColor(Const::colorGold);
    // Start height, speed and fade height work together: from -210 at 5 a step, step 20 reaches
    // -110, which is not yet above the limit, so fading begins on step 21.
    t->speed = 5;
    t->fadeStartY = -110;
    t->kind = UIDamageText::Kind::Gold;
}

void UIInfoController::ShowPreRelicGold(double prg) {
    UIDamageText* t = GetText({0, -270}, 30);
    Write(*t, Const::preRelicGold, NumberFormatter::Format(prg));
    t->text.fontSize = 100;
    t->text.color = ToColor(Const::colorPreRelicGold);
    t->speed = 5;
    t->fadeStartY = -170;
    t->kind = UIDamageText::Kind::PreRelicGold;
}

void UIInfoController::ShowRelics(double relics) {
    UIDamageText* t = GetText({0, -270}, 30);
    Write(*t, Const::relicGold, NumberFormatter::Format(relics));
    t->text.fontSize = 100;
    t->text.color = ToColor(Const::colorRelic);
    t->speed = 5;
    t->fadeStartY = -170;
    t->kind = UIDamageText::Kind::Relics;
}

void UIInfoController::ShowDiamond(int diamond) {
    _diamondsToShow.push_back(diamond);
    // A running task takes the new entry from the queue itself; a second task would break the
    // spacing.
    if (_diamondTask.IsRunning()) return;
    if (node && node->CanRunTasks()) {
        _diamondTask = node->StartTask(ShowDiamonds());
        return;
    }
    // Nothing to pace them with: show what is queued at once rather than lose it.
    while (!_diamondsToShow.empty()) {
        DisplayDiamonds(_diamondsToShow.front());
        _diamondsToShow.pop_front();
    }
}

void UIInfoController::DisplayDiamonds(int diamond) {
    UIDamageText* t = GetText({0, -370}, 100);
    t->text.value.assign(Const::diamond);
    t->text.value.append(Const::stringSpace);
    t->text.value.append(std::to_string(diamond));
    t->text.fontSize = 100;
    t->text.color = ToColor(Const::colorDiamond);
    t->speed = 5;
    t->fadeStartY = -270;
    t->kind = UIDamageText::Kind::Diamond;
}

engine::Task UIInfoController::ShowDiamonds() {
    while (!_diamondsToShow.empty()) {
        const int32_t amount = _diamondsToShow.front();
        _diamondsToShow.pop_front();
        DisplayDiamonds(amount);
        // The wait follows the last reward too, so one queued during it still appears after the
        // gap.
        co_await engine::WaitForSeconds{DiamondInterval};
    }
}

glm::vec2 UIInfoController::CanvasPosition(const UIDamageText& text) const {
    const glm::vec2 anchored = anchoredPosition + text.anchoredPosition;
    // Anchored y points up and canvas y down, hence the minus: with the layer at (0, 460), a text
    // at (0, 0) lands on (540, 500).
    return {CanvasCentre.x + anchored.x, CanvasCentre.y - anchored.y};
}

void UIInfoController::AnimateStep() {
    // The layer follows the camera rig up and down, so the numbers stay by the enemy.
    const float height = camera ? camera->LocalPosition().y : 0.0f;
    anchoredPosition = glm::vec2(0, 460 - 40 * height);

    _marked.clear();
    for (size_t i = 0; i < _texts.size(); ++i) {
        UIDamageText& t = *_texts[i];
        t.anchoredPosition.y += static_cast<float>(t.speed);
        if (t.anchoredPosition.y > static_cast<float>(t.fadeStartY)) {
            // From alpha 1 this takes 15 steps, as 14 x 0.07 is 0.98 and leaves a little.
            t.text.color.a -= FadePerStep;
            if (t.text.color.a <= 0) _marked.push_back(i);
        }
    }
    // From the highest index down, so the lower indices stay valid while removing.
    for (size_t k = _marked.size(); k-- > 0;) {
        const size_t i = _marked[k];
        // The push comes before the erase, after which index i would no longer name this text.
        _pool->Push(_texts[i]);
        _texts.erase(_texts.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

engine::Task UIInfoController::Animate() {
    for (;;) {
        AnimateStep();
        co_await engine::WaitForSeconds{AnimationStep};
    }
}

}  // namespace game
