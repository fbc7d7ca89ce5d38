#pragma once
// The enemy roster as content: built from the template folders under resources/Enemy by the build
// (one list per group folder, in sorted order), and checked before play, because a roster whose zones
// cannot be filled would make the zone draw repeat forever.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EnemyList.h"

namespace engine {
class NodeTemplate;
}

namespace game {

class EnemyRoster {
public:
    // List 0 holds the extra-gold ships; elements 1 to 4 of it are drawn.
    static constexpr int minExtraGoldEntries = 5;

    // One list per folder of resourceDir/Enemy, each holding "Enemy/<folder>/<model>" for every
    // <model>.json in it. Folders and files are taken in byte-wise sorted order (not the order the file
    // system lists them, which differs between machines), so "0_..." folders and files come first.
    // Hidden entries are skipped. Throws std::runtime_error when resourceDir/Enemy is not a folder.
    static std::vector<EnemyList> BuildEnemyList(const std::string& resourceDir);

    // Checks one roster path; throws std::runtime_error saying what is wrong with it.
    using TemplateCheck = std::function<void(const std::string& path)>;

    // Throws std::runtime_error naming the list and entry when the roster cannot be played with
    // enemiesPerLevel enemies a level: no zone list, a short extra-gold list, a zone without a boss or
    // without ordinary ships, too few distinct ordinary ships to fill a zone, or (when checkTemplate is
    // given) a path it rejects.
    static void ValidateRoster(const std::vector<EnemyList>& roster, int enemiesPerLevel,
                               const TemplateCheck& checkTemplate = {});

    // Leaves out of the roster every entry the check rejects, so that the game can play on without it:
    // an ordinary or extra-gold ship is left out alone, a zone whose boss is rejected is left out whole
    // (a zone is played from its boss). Returns one message per entry left out, saying why. Whether
    // what remains can still be played is for ValidateRoster to say.
    static std::vector<std::string> RemoveRejected(std::vector<EnemyList>& roster, const TemplateCheck& check);

    // The template behind a roster path, loaded through the resource roots; throws when there is none
    // or it has no "Enemy" component (naming the file). Suits ValidateRoster as the check.
    static std::shared_ptr<engine::NodeTemplate> LoadEnemyTemplate(const std::string& path);
};

}  // namespace game
