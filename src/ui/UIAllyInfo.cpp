/*
 * Builds an ally's detail window from a JSON layout and keeps it in step with one ally at a time.
 * BuildWindow stamps one copy of the row template per entry of Ally::levelRequierd, and the
 * constructor then looks those rows up by name, so both must use the same names and the same
 * count. Show picks the ally, subscribes to its two lists and to the notation message, then fills
 * the window. Close hides it, drops those subscriptions and forgets the ally. Refresh and InitRows
 * return at once while no ally is set.
 */
#include "ui/UIAllyInfo.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "core/GameController.h"
#include "engine/Resources.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetScrollArea.h"
#include "engine/WidgetText.h"
#include "ships/Ally.h"

namespace game {

using namespace engine;
using Json = nlohmann::ordered_json;

UIAllyInfo* UIAllyInfo::Instance = nullptr;

namespace {

// Takes the object named `name` out of the layout's children lists; parentName receives the name of
// the widget that held it.
bool TakeTemplate(Json& node, std::string_view name, Json& taken, std::string& parentName) {
    if (!node.is_object()) return false;
    auto children = node.find("children");
    if (children == node.end() || !children->is_array()) return false;
    for (size_t i = 0; i < children->size(); ++i) {
        Json& child = (*children)[i];
        if (child.is_object() && child.value("name", std::string()) == name) {
            // The copy has to come before the erase below, because erasing destroys the element
            // that child refers to.
            taken = child;
            parentName = node.value("name", std::string());
            children->erase(i);
            return true;
        }
        // The search goes depth first and stops at the first match, so a second object of the same
        // name would stay in the layout. The outermost node is not compared itself, since it has
        // no children list to be taken from.
        if (TakeTemplate(child, name, taken, parentName)) return true;
    }
    return false;
}

// Finds a widget and checks it twice: the cast proves the C++ type, and the kind check also turns
// away a class derived from T that reports another kind. The result is never null, because a
// failure throws with the source and the widget path.
template <class T>
T* RequireIn(Widget& root, const char* name, WidgetKind kind, const std::string& source) {
    Widget* w = root.FindByName(name);
    if (!w) throw std::runtime_error(source + ": " + root.Path() + ": missing the widget \"" + name + "\"");
    T* typed = dynamic_cast<T*>(w);
    if (!typed || w->Kind() != kind)
        throw std::runtime_error(source + ": " + w->Path() + ": must be a " + std::string(Widget::KindName(kind)));
    return typed;
}

}  // namespace

std::unique_ptr<Widget> UIAllyInfo::BuildWindow(std::string& sourceName) {
    // Falls back to the layout path itself when no file resolves, so the messages below still have
    // something to name.
    sourceName = Resources::ResolveFile(LayoutPath).value_or(std::string(LayoutPath));
    auto text = Resources::LoadText(LayoutPath);
    if (!text) throw std::runtime_error(std::string(LayoutPath) + ": layout not found");
    Json layout;
    try {
        layout = Json::parse(*text);
    } catch (const Json::exception& e) {
        throw std::runtime_error(sourceName + ": not valid JSON: " + e.what());
    }
    return BuildWindow(layout, sourceName);
}

std::unique_ptr<Widget> UIAllyInfo::BuildWindow(const Json& source, const std::string& sourceName) {
    // Works on its own copy, since taking the template out changes the layout and the caller's is
    // const.
    Json layout = source;
    Json row;
    std::string holderName;
    if (!TakeTemplate(layout, RowTemplateName, row, holderName))
        throw std::runtime_error(sourceName + ": needs the skill row template \"" + std::string(RowTemplateName) + "\"");
    // The template is already gone from the layout here, so it does not become a widget of its own
    // beside the copies.
    std::unique_ptr<Widget> window = WidgetLayout::FromJson(layout, sourceName);
    // The rows' holder may be the window's root, so the root's own name is compared before
    // searching by name.
    auto* holder = dynamic_cast<WidgetScrollArea*>(window->Name() == holderName ? window.get() : window->FindByName(holderName));
    if (!holder)
        throw std::runtime_error(sourceName + ": " + std::string(RowTemplateName) + ": its parent \"" + holderName +
                                 "\" must be a scroll area");
    auto rect = row.find("rect");
    if (rect == row.end() || !rect->is_array() || rect->size() != 4 || !(*rect)[3].is_number())
        throw std::runtime_error(sourceName + ": " + std::string(RowTemplateName) + ": needs a \"rect\" [x, y, width, height]");
    const float top = (*rect)[1].get<float>();
    // The distance from one row's top to the next. With a template at y 10 and height 100, the
    // stride is 112 and the rows start at 10, 122 and 234.
    const float stride = (*rect)[3].get<float>() + RowGap;
    const size_t count = Ally::levelRequierd.size();
    for (size_t i = 0; i < count; ++i) {
        Json copy = row;
        copy["name"] = "Skill" + std::to_string(i);
        copy["rect"][1] = top + stride * static_cast<float>(i);
        holder->AddChild(WidgetLayout::FromJson(copy, sourceName));
    }
    // The stride adds a gap after the last row too, which is taken off again. For three rows of
    // the example above that is 10 + 336 - 12 = 334, exactly the bottom of the row that starts at
    // 234.
    holder->contentSize = {holder->rect.width, top + stride * static_cast<float>(count) - RowGap};
    return window;
}

// Throws on the first widget that is missing or of the wrong kind. Instance is set last, so a
// failed construction leaves no pointer to a half-built window.
UIAllyInfo::UIAllyInfo(Widget& window, const std::string& source) : _window(&window) {
    nameText = UIShip::Label(RequireIn<WidgetText>(window, "nameText", WidgetKind::Text, source));
    levelText = UIShip::Label(RequireIn<WidgetText>(window, "levelText", WidgetKind::Text, source), "Level");
    damageText = UIShip::Label(RequireIn<WidgetText>(window, "damageText", WidgetKind::Text, source), "DPS");
    image = RequireIn<WidgetImage>(window, "image", WidgetKind::Image, source);
    scrollbar = RequireIn<WidgetScrollArea>(window, "scrollbar", WidgetKind::ScrollArea, source);
    closeButton = RequireIn<WidgetButton>(window, "closeButton", WidgetKind::Button, source);
    for (size_t i = 0; i < Ally::levelRequierd.size(); ++i) {
        const std::string name = "Skill" + std::to_string(i);
        // The scroll area must already be bound, because the rows are looked up below it rather
        // than in the whole window.
        Widget* row = scrollbar->Find(name);
        if (!row) throw std::runtime_error(source + ": " + scrollbar->Path() + ": missing the skill row \"" + name + "\"");
        UISkills.push_back(std::make_unique<UISkill>(*row, source));
    }
    _closeClick = closeButton->onClick.Subscribe(this, &UIAllyInfo::Close);
    _window->visible = false;
    Instance = this;
}

UIAllyInfo::~UIAllyInfo() {
    // A newer window may have taken over Instance by now, and it must not be cleared by the older
    // one.
    if (Instance == this) Instance = nullptr;
}

// Needs a non-null ally, which Show checks. The early return stops a repeated Show for the same
// ally from subscribing again, and Unfollow runs first so that two allies are never followed
// together.
void UIAllyInfo::Follow(Ally* newAlly) {
    if (_followedAlly == newAlly) return;
    Unfollow();
    _followedAlly = newAlly;
    _allyRefresh = newAlly->RefreshUI.Subscribe(this, &UIAllyInfo::Refresh);
    // Skills bought elsewhere, and the new skills a restart or load builds, reach the rows from here.
    _allySkills = newAlly->RefreshSkills.Subscribe(this, &UIAllyInfo::InitRows);
    _notation = MessageSystem::AttachListener(MessageType::NotationChange, MessageHandlerDelegate(this, &UIAllyInfo::RefreshMessage));
}

void UIAllyInfo::Unfollow() {
    _allyRefresh.Disconnect();
    _allySkills.Disconnect();
    _notation.Disconnect();
    _followedAlly = nullptr;
}

void UIAllyInfo::Show(Ally* newAlly) {
    if (!newAlly) return;
    // Changing allies while open goes through a full Close, so the rows unregister from the old
    // skills before they are given new ones. It must come before the assignment below, because
    // Close clears ally.
    if (IsOpen() && ally != newAlly) Close();
    ally = newAlly;
    Follow(newAlly);
    Refresh();
    InitRows();
    scrollbar->SetContentOffset({0, 0});
    _window->visible = true;
}

void UIAllyInfo::InitRows() {
    if (!ally) return;
    // The number of rows is fixed at construction, while the ally may have fewer skills. Rows past
    // the end get null: with 8 skills and 10 rows, rows 8 and 9 do.
    for (size_t i = 0; i < UISkills.size(); ++i)
        UISkills[i]->Init(i < ally->skills.size() ? ally->skills[i].get() : nullptr);
}

void UIAllyInfo::Refresh() {
    if (!ally) return;
    nameText.Word(ally->shipName);
    levelText.PostText(std::string(Const::stringSpace) + std::to_string(ally->level));
    // An ally without a sprite name leaves the image widget's current sprite as it is.
    if (!ally->imageSprite.empty()) image->sprite = ally->imageSprite;
    damageText.PreText(NumberFormatter::Format(ally->GetUIDamage()) + std::string(Const::stringSpace));
}

bool UIAllyInfo::RefreshMessage(BaseMessage*) {
    // Every amount of the open window, in the new notation.
    Refresh();
    InitRows();
    return false;
}

void UIAllyInfo::Close() {
    _window->visible = false;
    Unfollow();
    for (auto& row : UISkills) {
        // Unregistering happens while the row still has its skill pointer, which is cleared only
        // afterwards.
        row->UnRegister();
        row->skill = nullptr;  // the rows never hold on to skills a later restart may drop
    }
    ally = nullptr;
}

}  // namespace game
