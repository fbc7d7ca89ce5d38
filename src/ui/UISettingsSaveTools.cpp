/*
 * Moves the running game's save to and from one text file beside the store's own file, and opens
 * that folder on the desktop. The constructor binds the captions and buttons; each button's method
 * works out its path afresh, does the work and reports through Say on the status label. The path
 * comes from the game controller's save store, and an empty path, meaning no controller or store,
 * becomes a failure sentence before any file is touched.
 */
#include "ui/UISettingsSaveTools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/GameController.h"
#include "core/SaveStore.h"
#include "engine/DurableFile.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetText.h"

extern char** environ;

namespace game {

using namespace engine;

UISettingsSaveTools::UISettingsSaveTools(Widget& root, const std::string& source) : Window(root), openFolder(&OpenWithDesktop) {
    _labels.Bind(root, "Title", EnumWords::SaveTools, source);
    _labels.Bind(root, "CloseLabel", EnumWords::SettingsBack, source);
    _labels.Bind(root, "ExportLabel", EnumWords::ExportSave, source);
    _labels.Bind(root, "ImportLabel", EnumWords::ImportSave, source);
    _labels.Bind(root, "OpenFolderLabel", EnumWords::OpenSaveFolder, source);
    _file = &_labels.Bind(root, "FileText", EnumWords::SaveFilePath, source);
    // Borrows the file caption's key only to have one; the label stays hidden until Say gives it a
    // word and a value.
    _status = &_labels.Bind(root, "StatusText", EnumWords::SaveFilePath, source);
    _status->text->visible = false;
    auto button = [&](const char* name, auto action) {
        auto* b = Require<WidgetButton>(root, name, WidgetKind::Button, source);
        _connections.push_back(b->onClick.Subscribe(action));
    };
    button("ExportButton", [this] { Export(); });
    button("ImportButton", [this] { Import(); });
    button("OpenFolderButton", [this] { OpenFolder(); });
    button("closeButton", [this] { Close(); });
}

// Takes the directory part of the store's path: "/a/b/save" gives "/a/b". A bare file name gives
// an empty string, which callers treat like having no store.
std::string UISettingsSaveTools::SaveFolder() {
    const GameController* gc = GameController::Instance;
    const SaveStore* store = gc ? gc->saveStore() : nullptr;
    if (!store) return {};
    return std::filesystem::path(store->Path()).parent_path().string();
}

std::string UISettingsSaveTools::ExportFile() {
    const std::string folder = SaveFolder();
    return folder.empty() ? std::string() : (std::filesystem::path(folder) / ExportFileName).string();
}

// The path is looked up at each opening, and the last visit's answer is hidden before the window
// appears.
void UISettingsSaveTools::Show() {
    const std::string file = ExportFile();
    _file->SetValue(0, file);
    _file->text->visible = !file.empty();
    _status->text->visible = false;
    Window::Show();
}

void UISettingsSaveTools::Say(EnumWords word, const std::string& value) {
    _status->Word(word);
    _status->SetValue(0, value);
    _status->text->visible = true;
}

bool UISettingsSaveTools::Export() {
    GameController* gc = GameController::Instance;
    const std::string file = ExportFile();
    std::string line, error;
    // The tests run in order and stop at the first failure, so no file is written unless the save
    // was produced. Either step leaves its reason in error for the status line. The added line
    // break is trimmed again by Import.
    if (!gc || file.empty()) error = "this game has no save folder";
    else if (gc->ExportSave(line, error) && durable::WriteAtomically(file, line + "\n", error)) {
        Say(EnumWords::SaveExported, file);
        return true;
    }
    Say(EnumWords::SaveToolsFailed, error);
    return false;
}

bool UISettingsSaveTools::Import() {
    GameController* gc = GameController::Instance;
    const std::string file = ExportFile();
    std::string text, error;
    bool notRegular = false;
    if (!gc || file.empty()) {
        error = "this game has no save folder";
    } else if (durable::ReadRegularFile(file, MaxImportBytes, "an exported save", text, error, notRegular)) {
        // The file holds one line; an editor may have added spaces or a line break around it.
        const size_t first = text.find_first_not_of(" \t\r\n");
        const size_t last = text.find_last_not_of(" \t\r\n");
        // Keeps what lies between the first and last characters that are not blank: for "  ABC\n"
        // first is 2 and last is 4, so three characters. Without the npos case, substr would throw
        // on an empty or blank file; now ImportSave gets an empty text and decides.
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        if (gc->ImportSave(text, error)) {
            Say(EnumWords::SaveImported, std::to_string(gc->level));
            return true;
        }
    }
    Say(EnumWords::SaveToolsFailed, error);
    return false;
}

bool UISettingsSaveTools::OpenFolder() {
    const std::string folder = SaveFolder();
    if (folder.empty()) {
        Say(EnumWords::SaveToolsFailed, "this game has no save folder");
        return false;
    }
    // Calling an empty std::function would throw, so an unset opener counts as ENOENT and gets the
    // same answer as a desktop without one.
    const int failure = openFolder ? openFolder(folder) : ENOENT;
    if (failure == 0) Say(EnumWords::FolderOpening, folder);
    else if (failure == ENOENT) Say(EnumWords::NoFolderOpener, folder);
    else Say(EnumWords::SaveToolsFailed, "xdg-open: " + std::string(std::strerror(failure)));
    return failure == 0;
}

int UISettingsSaveTools::OpenWithDesktop(const std::string& folder) {
    std::string program = "xdg-open";
    // The argument list wants char* and ends with a null pointer. Spawning does not write to the
    // strings, so the const_cast leaves folder unchanged.
    std::vector<char*> args{program.data(), const_cast<char*>(folder.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets /dev/null for all three streams, so it neither reads the game's input nor
    // prints into its output.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = -1;
    // Searches PATH for the program and returns the error number directly, not through errno. Zero
    // means only that the child was started.
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return rc;
    // The file manager may take its time: the child is reaped off the game's thread.
    std::thread([pid] {
        // An ended child stays a zombie until waited for. The pid is captured by value because
        // this function returns first, and a wait broken by a signal is tried again.
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

}  // namespace game
