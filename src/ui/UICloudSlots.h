#pragma once
// The game's own saved-game selection screen: the cloud slots with their level, played time, the
// profile and machine that wrote them, and the copies a sync tool left beside a slot marked as such.
// "New save" shows when the request allows creating, a delete button on each slot when it allows
// deleting. It answers the request exactly once: with the slot picked (an empty file name for a new
// save), or not selected when it is closed (close button or back key).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "services/ServicesPlatform.h"
#include "ui/Window.h"

namespace engine {
class WidgetButton;
class WidgetScrollArea;
class WidgetText;
}  // namespace engine

namespace game {

class LanguageUpdater;

class UICloudSlots : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/CloudSlots";
    static constexpr std::string_view RowLayoutPath = "UI/CloudSlotRow";
    static constexpr float RowGap = 10;

    using Answer = std::function<void(bool selected, const SavedGameMetadata& game)>;

    UICloudSlots(engine::Widget& root, const std::string& sourceName);
    ~UICloudSlots() override;

    // Deletes a slot and gives the list as it is afterwards; the delete buttons need it.
    std::function<std::vector<SavedGameMetadata>(const SavedGameMetadata&)> deleteSlot;

    // Shows the request's title and at most its maxEntries slots; an open request still waiting is
    // answered "not selected" first.
    void Open(const SelectionRequest& request, std::vector<SavedGameMetadata> slots, Answer answer);
    void Close() override;
    // The screen's buttons.
    void Choose(size_t index);
    void ChooseNew();
    void Delete(size_t index);

    const std::vector<SavedGameMetadata>& Slots() const { return _slots; }
    bool NewSaveShown() const;
    bool Waiting() const { return static_cast<bool>(_answer); }
    // "h:mm" of a played time.
    static std::string FormatPlayed(int64_t playedTimeMs);

private:
    struct Row;
    void Build();
    void Answer_(bool selected, const SavedGameMetadata& game);

    engine::WidgetScrollArea* _list = nullptr;
    engine::WidgetText* _title = nullptr;
    engine::WidgetText* _empty = nullptr;
    engine::WidgetButton* _newSave = nullptr;
    std::string _rowSource;
    std::string _rowLayout;
    SelectionRequest _request;
    std::vector<SavedGameMetadata> _slots;
    Answer _answer;
    std::vector<std::unique_ptr<Row>> _rows;
    std::vector<std::unique_ptr<LanguageUpdater>> _labels;
    std::vector<engine::Connection> _buttons;
};

}  // namespace game
