// Builds the roster resource Config/EnemyList from the enemy template folders:
//   CreateEnemyList <resourcesDir> <outputFile>
// Every template is loaded and its look parsed, so a broken model fails the build instead of the game.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "core/Const.h"
#include "core/EnemyRoster.h"
#include "core/JsonHelper.h"
#include "engine/NodeTemplate.h"
#include "engine/Resources.h"
#include "shipmesh/ShipLook.h"

namespace fs = std::filesystem;

namespace {

// Written beside the target and renamed over it, so an interrupted build never leaves half a roster.
void WriteFile(const fs::path& output, const std::string& text) {
    if (output.has_parent_path()) fs::create_directories(output.parent_path());
    fs::path temporary = output;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) throw std::runtime_error("cannot write \"" + temporary.string() + "\"");
    }
    fs::rename(temporary, output);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: CreateEnemyList <resourcesDir> <outputFile>\n";
        return 1;
    }
    const std::string resourcesDir = argv[1];
    const fs::path output = argv[2];
    try {
        engine::Resources::ClearRoots();
        engine::Resources::AddRoot(resourcesDir);
        auto roster = game::EnemyRoster::BuildEnemyList(resourcesDir);
        game::EnemyRoster::ValidateRoster(roster, game::Const::enemiesPerLevel, [](const std::string& path) {
            game::ShipLook::FromTemplate(*game::EnemyRoster::LoadEnemyTemplate(path));
        });
        WriteFile(output, game::JsonHelper::ToJson(roster, true) + "\n");
        size_t models = 0;
        for (const auto& list : roster) models += list.list.size();
        std::cout << "CreateEnemyList: " << roster.size() << " lists, " << models << " models -> " << output.string()
                  << "\n";
    } catch (const std::exception& e) {
        std::cerr << "CreateEnemyList: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
