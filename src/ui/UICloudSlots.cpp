/*
 * Runs the saved-game selection screen for one request at a time. Open stores the request, the
 * trimmed slots and the callback, and Build then fills a pool of row widgets from them. A
 * non-empty _answer marks the request as pending: choosing, creating and closing move it out
 * before calling it, so it runs once. Delete leaves the request pending, replaces the slots with
 * the list that deleteSlot returns, and builds again.
 */
#include "ui/UICloudSlots.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Resources.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetScrollArea.h"
#include "engine/WidgetText.h"
#include "lang/LanguageUpdater.h"
#include "services/PlayerName.h"

namespace game {

using namespace engine;

// One pooled row. The list owns the widgets behind these plain pointers, while the row owns the
// updaters and click connections. A row stands for a position in _slots, not for a particular
// save, so Build writes its contents anew each time.
struct UICloudSlots::Row {
    Widget* root;
    WidgetText* name;
    WidgetText* conflict;
    WidgetButton* remove;
    std::unique_ptr<LanguageUpdater> details;
    std::unique_ptr<LanguageUpdater> origin;
    std::unique_ptr<LanguageUpdater> conflictLabel;
    std::unique_ptr<LanguageUpdater> deleteLabel;
    std::vector<Connection> buttons;
};

namespace {

// Text from the slot's metadata file is another machine's: shown only when it would draw as written.
std::string Drawable(const std::string& text, size_t maxCharacters) {
    // An empty result tells the caller to use its fallback: the file name for a description, a
    // question mark for a profile or machine.
    return playername::Problem(text, maxCharacters).empty() ? text : std::string();
}

}  // namespace

UICloudSlots::UICloudSlots(Widget& root, const std::string& source) : Window(root) {
    _list = Require<WidgetScrollArea>(root, "List", WidgetKind::ScrollArea, source);
    _title = Require<WidgetText>(root, "Title", WidgetKind::Text, source);
    _empty = Require<WidgetText>(root, "EmptyText", WidgetKind::Text, source);
    _newSave = Require<WidgetButton>(root, "NewSaveButton", WidgetKind::Button, source);
    auto* close = Require<WidgetButton>(root, "closeButton", WidgetKind::Button, source);
    _buttons.push_back(close->onClick.Subscribe([this] { Close(); }));
    _buttons.push_back(_newSave->onClick.Subscribe([this] { ChooseNew(); }));
    // EmptyText appears here as well as in _empty: the updater sets its words, and Build shows or
    // hides the same widget.
    const std::pair<const char*, EnumWords> labels[] = {
        {"CloseLabel", EnumWords::CloseWindow}, {"NewSaveLabel", EnumWords::NewSave}, {"EmptyText", EnumWords::NoCloudSaves}};
    for (const auto& [name, word] : labels) {
        _labels.push_back(std::make_unique<LanguageUpdater>(Require<WidgetText>(root, name, WidgetKind::Text, source), word));
        _labels.back()->Start();
    }
    _rowSource = Resources::ResolveFile(RowLayoutPath).value_or(std::string(RowLayoutPath));
    auto text = Resources::LoadText(RowLayoutPath);
    if (!text) throw std::runtime_error(std::string(RowLayoutPath) + ": layout not found");
    _rowLayout = std::move(*text);
    // Parses one row now and checks the names Build will look up, so a broken row layout fails at
    // construction and not when the first slot is listed. The probe is thrown away, while the text
    // is kept for making the real rows.
    std::unique_ptr<Widget> probe = WidgetLayout::Parse(_rowLayout, _rowSource);
    for (const char* name : {"Name", "Details", "Origin", "Conflict", "DeleteLabel"})
        Require<WidgetText>(*probe, name, WidgetKind::Text, _rowSource);
    for (const char* name : {"PickButton", "DeleteButton"}) Require<WidgetButton>(*probe, name, WidgetKind::Button, _rowSource);
}

UICloudSlots::~UICloudSlots() {
    // Going away with a question open still answers it.
    if (_answer) Answer_(false, {});
}

void UICloudSlots::Open(const SelectionRequest& request, std::vector<SavedGameMetadata> slots, Answer answer) {
    // The earlier caller gets its answer before its request and slots are overwritten.
    if (_answer) Answer_(false, {});
    _request = request;
    // A negative limit means no limit. With a limit of 5 and 7 slots the first five stay, and a
    // limit of 0 empties the list.
    if (request.maxEntries >= 0 && slots.size() > static_cast<size_t>(request.maxEntries))
        slots.resize(static_cast<size_t>(request.maxEntries));
    _slots = std::move(slots);
    _answer = std::move(answer);
    _title->SetText(request.title);
    Build();
    Window::Show();
}

// The window closes before the callback runs, so a callback that opens this screen again does not
// see it closed straight afterwards. After a choice _answer is already empty, and closing sends no
// second answer.
void UICloudSlots::Close() {
    Window::Close();
    if (_answer) Answer_(false, {});
}

void UICloudSlots::Answer_(bool selected, const SavedGameMetadata& game) {
    // The answer may open another window or this one again: it runs once the request is forgotten.
    Answer answer = std::move(_answer);
    // A moved-from std::function has no guaranteed state, so it is emptied explicitly: Waiting and
    // the guards above rely on it being empty.
    _answer = nullptr;
    if (answer) answer(selected, game);
}

// Ignores the call when nothing is pending or the index is out of range. The callback is taken out
// before Close, which would otherwise report "not selected" first.
void UICloudSlots::Choose(size_t index) {
    if (!_answer || index >= _slots.size()) return;
    // A copy, because the callback may open the screen again and replace _slots while it still
    // reads the game.
    const SavedGameMetadata game = _slots[index];
    Answer answer = std::move(_answer);
    _answer = nullptr;
    Close();
    answer(true, game);
}

// Checks allowCreate even though the button is hidden without it, since this method can also be
// called directly. The default metadata it answers with stands for a new save.
void UICloudSlots::ChooseNew() {
    if (!_answer || !_request.allowCreate) return;
    Answer answer = std::move(_answer);
    _answer = nullptr;
    Close();
    answer(true, SavedGameMetadata{});
}

// Conflict copies are refused here, matching the hidden button in Build. The result goes into a
// separate list first, because the argument refers into _slots and must stay alive during the
// call. The limit of the request is applied again to the new list.
void UICloudSlots::Delete(size_t index) {
    if (!_request.allowDelete || !deleteSlot || index >= _slots.size() || !_slots[index].conflictOf.empty()) return;
    std::vector<SavedGameMetadata> after = deleteSlot(_slots[index]);
    if (_request.maxEntries >= 0 && after.size() > static_cast<size_t>(_request.maxEntries))
        after.resize(static_cast<size_t>(_request.maxEntries));
    _slots = std::move(after);
    Build();
}

bool UICloudSlots::NewSaveShown() const { return _newSave->visible; }

// Seconds are dropped and hours do not wrap: 3,725,000 ms is 62 whole minutes and gives "1:02",
// and 100 hours gives "100:00". Negative times count as zero and give "0:00".
std::string UICloudSlots::FormatPlayed(int64_t playedTimeMs) {
    const int64_t minutes = std::max<int64_t>(playedTimeMs, 0) / 60000;
    const int64_t m = minutes % 60;
    return std::to_string(minutes / 60) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

void UICloudSlots::Build() {
    // Rows are made as the list first needs them and kept, hidden when unused: a row's own buttons
    // (pick, delete) rebuild the list while their click is still running.
    _newSave->visible = _request.allowCreate;
    while (_rows.size() < _slots.size()) {
        const size_t i = _rows.size();
        Widget* row = _list->AddChild(WidgetLayout::Parse(_rowLayout, _rowSource));
        row->SetName("Slot" + std::to_string(i));
        // The position depends on the row's number alone, so it is set once. With a height of 90
        // and a gap of 10, the rows start at 10, 110 and 210.
        row->rect.y = RowGap + static_cast<float>(i) * (row->rect.height + RowGap);
        auto r = std::make_unique<Row>();
        r->root = row;
        r->name = Require<WidgetText>(*row, "Name", WidgetKind::Text, _rowSource);
        r->conflict = Require<WidgetText>(*row, "Conflict", WidgetKind::Text, _rowSource);
        r->remove = Require<WidgetButton>(*row, "DeleteButton", WidgetKind::Button, _rowSource);
        r->details = std::make_unique<LanguageUpdater>(Require<WidgetText>(*row, "Details", WidgetKind::Text, _rowSource),
                                                       EnumWords::SlotDetails);
        r->origin = std::make_unique<LanguageUpdater>(Require<WidgetText>(*row, "Origin", WidgetKind::Text, _rowSource),
                                                      EnumWords::SlotOrigin);
        r->conflictLabel = std::make_unique<LanguageUpdater>(r->conflict, EnumWords::ConflictCopy);
        r->deleteLabel = std::make_unique<LanguageUpdater>(Require<WidgetText>(*row, "DeleteLabel", WidgetKind::Text, _rowSource),
                                                           EnumWords::DeleteSave);
        for (auto* label : {r->details.get(), r->origin.get(), r->conflictLabel.get(), r->deleteLabel.get()}) label->Start();
        auto* pick = Require<WidgetButton>(*row, "PickButton", WidgetKind::Button, _rowSource);
        // The index is captured by value and stays right because rows are neither removed nor
        // reordered. Both handlers check it against the current slots.
        r->buttons.push_back(pick->onClick.Subscribe([this, i] { Choose(i); }));
        r->buttons.push_back(r->remove->onClick.Subscribe([this, i] { Delete(i); }));
        _rows.push_back(std::move(r));
    }
    // Ends up one gap below the last visible row. The used rows come first in the pool, so the
    // hidden ones after them do not add to the height; with no slots the content is a single gap.
    float bottom = RowGap;
    for (size_t i = 0; i < _rows.size(); ++i) {
        Row& r = *_rows[i];
        r.root->visible = i < _slots.size();
        if (!r.root->visible) continue;
        bottom = r.root->rect.y + r.root->rect.height + RowGap;
        const SavedGameMetadata& slot = _slots[i];
        const std::string description = Drawable(slot.description, playername::MaxDescriptionCharacters);
        r.name->SetText(description.empty() ? slot.fileName : description);
        // When the metadata could not be read, the details line changes its wording and the origin
        // line is hidden further down. Pooled rows may have shown another slot before, so both
        // states are set every time.
        r.details->Word(slot.metadataRead ? EnumWords::SlotDetails : EnumWords::SlotUnreadable);
        r.details->SetValue(0, std::to_string(slot.level));
        r.details->SetValue(1, FormatPlayed(slot.playedTimeMs));
        const std::string profile = Drawable(slot.profile, playername::MaxNameCharacters);
        const std::string machine = Drawable(slot.machine, playername::MaxMachineCharacters);
        r.origin->SetValue(0, profile.empty() ? "?" : profile);
        r.origin->SetValue(1, machine.empty() ? "?" : machine);
        r.origin->text->visible = slot.metadataRead;
        r.conflict->visible = !slot.conflictOf.empty();
        r.remove->visible = _request.allowDelete && slot.conflictOf.empty();
    }
    _list->contentSize = {_list->rect.width, bottom};
    // Each rebuild returns to the top, also after a deletion.
    _list->SetContentOffset({0, 0});
    _empty->visible = _slots.empty();
}

}  // namespace game
