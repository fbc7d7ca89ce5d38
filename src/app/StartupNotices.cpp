/*
 * Keeps warning texts in the order they were added and draws them as a downward stack of boxes
 * over the ImGui frame. All texts share the caller's clock, so one added at 10 seconds stays
 * opaque for only 5 more and then fades with the rest.
 */
#include "app/StartupNotices.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "engine/Settings.h"
#include "engine/Widget.h"

namespace app {

namespace {

// Long enough to read two sentences with a path in them; then the notice fades away.
constexpr double ShowSeconds = 15;
constexpr double FadeSeconds = 2;

}  // namespace

StartupNotices::StartupNotices() {
    const std::string& settings = engine::Settings::Shared().Problem();
    // An empty string means the settings have nothing to report, so no blank box is drawn.
    if (!settings.empty()) Add(settings);
}

void StartupNotices::Add(std::string text) { _texts.push_back(std::move(text)); }

void StartupNotices::Draw(const Viewport& viewport, double realTime) const {
    if (_texts.empty() || realTime >= ShowSeconds + FadeSeconds || viewport.width <= 0) return;
    // At 16 seconds this gives 1 - (16 - 15) / 2 = 0.5; the return above keeps it from going
    // negative.
    const float alpha = realTime <= ShowSeconds ? 1.0f : static_cast<float>(1 - (realTime - ShowSeconds) / FadeSeconds);
    const float scale = static_cast<float>(viewport.width) / engine::Widget::CanvasWidth;
    const float margin = 40 * scale, padding = 24 * scale, gap = 16 * scale;
    const float fontSize = std::max(12.0f, 34 * scale);
    ImFont* font = ImGui::GetFont();
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const float width = static_cast<float>(viewport.width) - 2 * margin;
    float y = static_cast<float>(viewport.y) + 260 * scale;  // below the level ring
    for (const std::string& text : _texts) {
        // The wrap width must match the one given to AddText below, or the text would break
        // differently from the box measured for it.
        const ImVec2 size = font->CalcTextSizeA(fontSize, FLT_MAX, width - 2 * padding, text.c_str());
        const ImVec2 min(static_cast<float>(viewport.x) + margin, y);
        const ImVec2 max(min.x + width, y + size.y + 2 * padding);
        list->AddRectFilled(min, max, ImGui::GetColorU32(ImVec4(0.16f, 0.05f, 0.04f, 0.88f * alpha)), 12 * scale);
        list->AddRect(min, max, ImGui::GetColorU32(ImVec4(1.0f, 0.62f, 0.25f, alpha)), 12 * scale, 0, std::max(1.0f, 3 * scale));
        list->AddText(font, fontSize, ImVec2(min.x + padding, min.y + padding), ImGui::GetColorU32(ImVec4(1, 0.93f, 0.86f, alpha)),
                      text.c_str(), nullptr, width - 2 * padding);
        // Wrapped texts differ in height, so the next box starts from this one's bottom edge.
        y = max.y + gap;
    }
}

}  // namespace app
