#pragma once
// The content check behind "starwake --check-content": every file the game loads, read through the
// loaders the game itself uses and held to the checks the game makes before play, so that content the
// check passes is content the game can play and draw. Every error names the file and the field or entry.
#include <string>
#include <vector>

namespace game {

class ContentCheck {
public:
    // What the game holds each enemy template of its roster to before play: it loads through the asset
    // cache, has its Enemy component and a ship look the front end can draw. Throws naming the file and
    // the field.
    static void EnemyTemplate(const std::string& path);
    // The ship look "Allies/Ally<shipIndex>" the scene gives an ally: it exists and can be drawn.
    static void AllyLook(int shipIndex);

    struct Report {
        std::vector<std::string> errors;
        std::string checked;  // what was checked, in words
    };
    // Checks all the game's content under the resource roots; resourceDir is the content folder the
    // enemy roster is built from. Carries on past a failure, so that one run reports every error.
    static Report Run(const std::string& resourceDir);
};

}  // namespace game
