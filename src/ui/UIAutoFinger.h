#pragma once
// The automatic finger's indicator on the HUD: shown only while it runs, with the time left.
#include <string>

#include "engine/Connection.h"

namespace engine {
class Widget;
class WidgetText;
}  // namespace engine

namespace game {

class AutoFinger;

class UIAutoFinger {
public:
    // Binds to an indicator with "coolDownText"; throws std::runtime_error naming the source when missing.
    UIAutoFinger(engine::Widget& indicator, AutoFinger* powerUp, const std::string& sourceName);
    void Start();
    void RefreshTimer();

    engine::WidgetText* coolDownText = nullptr;
    AutoFinger* powerUp = nullptr;

    engine::Widget& Indicator() const { return *_indicator; }

private:
    engine::Widget* _indicator;
    engine::Connection _refresh;
};

}  // namespace game
