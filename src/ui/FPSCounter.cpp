/*
 * Shows one of three readings in a text widget, chosen by type. While the text is hidden, Update
 * and CountClick do nothing, so timers and counts stand still until it is shown again.
 */
#include "ui/FPSCounter.h"

#include <string>

#include "common/NumberFormatter.h"
#include "core/CustomDateTime.h"
#include "engine/WidgetText.h"

namespace game {

FPSCounter::FPSCounter(engine::WidgetText& text, CounterType counterType) : type(counterType), _text(&text) { _text->visible = false; }

bool FPSCounter::Visible() const { return _text->visible; }

void FPSCounter::ToggleVisible() { _text->visible = !_text->visible; }

void FPSCounter::CountClick() {
    if (Visible()) ++clickCount;
}

void FPSCounter::Update(float frameSeconds) {
    // Written as a negated comparison so that NaN is turned away along with negative times.
    if (!Visible() || !(frameSeconds >= 0)) return;
    updateTime += frameSeconds;
    switch (type) {
        case CounterType::fps:
            // Moves a tenth of the way to each new frame time. It starts from 0, so the first
            // readings run high.
            m_DeltaTime += (frameSeconds - m_DeltaTime) * k_SmoothingCoef;
            if (updateTime > 1) {
                updateTime = 0;
                if (m_DeltaTime > 0) _text->SetText(std::to_string(static_cast<int64_t>(1 / m_DeltaTime)) + " fps");
            }
            break;
        case CounterType::clicks:
            if (updateTime >= 1) {
                // Divides by the time really elapsed: 6 clicks in 1.2 seconds show as 5.
                _text->SetText(std::to_string(static_cast<int64_t>(static_cast<float>(clickCount) / updateTime)) + " cps");
                clickCount = 0;
                updateTime = 0;
            }
            break;
        case CounterType::dateTest:
            if (CustomDateTime::IsAvailable()) _text->SetText(NumberFormatter::FormatTime(CustomDateTime::Now().Second(), true, false));
            break;
    }
}

}  // namespace game
