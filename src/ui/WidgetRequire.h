#pragma once
// Finding a panel's widget by name, with the error a layout author needs when it is missing or of
// another type: the layout's file, the widget's path and what was expected.
#include <stdexcept>
#include <string>

#include "engine/Widget.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"

namespace game {

template <class T>
constexpr engine::WidgetKind RequiredKind();
template <> constexpr engine::WidgetKind RequiredKind<engine::WidgetText>() { return engine::WidgetKind::Text; }
template <> constexpr engine::WidgetKind RequiredKind<engine::WidgetImage>() { return engine::WidgetKind::Image; }
template <> constexpr engine::WidgetKind RequiredKind<engine::WidgetButton>() { return engine::WidgetKind::Button; }
template <> constexpr engine::WidgetKind RequiredKind<engine::Widget>() { return engine::WidgetKind::Panel; }

// The first widget of that name under root (depth first); any kind will do for a plain Widget.
template <class T>
T* RequireWidget(const engine::Widget& root, const char* name, const std::string& source) {
    engine::Widget* w = root.FindByName(name);
    if (!w) throw std::runtime_error(source + ": " + root.Path() + ": missing the widget \"" + name + "\"");
    T* typed = dynamic_cast<T*>(w);
    if (!typed || (RequiredKind<T>() != engine::WidgetKind::Panel && w->Kind() != RequiredKind<T>()))
        throw std::runtime_error(source + ": " + w->Path() + ": must be a " +
                                 std::string(engine::Widget::KindName(RequiredKind<T>())));
    return typed;
}

}  // namespace game
