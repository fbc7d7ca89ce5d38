/*
 * Loads the game's content part by part and gathers what goes wrong as a list of messages. Run
 * wraps its parts in a helper that turns a thrown exception into one entry of the report, so a
 * broken part does not stop the next. Parts made of many items, such as the roster and the allies,
 * use the helper again for each item. The template and look checks throw on failure, so they also
 * work outside Run.
 */
#include "scene/ContentCheck.h"

#include <algorithm>
#include <optional>

#include <functional>
#include <stdexcept>

#include "bonuses/TimedBonusController.h"
#include "common/TemplateList.h"
#include "core/Const.h"
#include "core/EnemyRoster.h"
#include "core/JsonHelper.h"
#include "engine/NodeTemplate.h"
#include "engine/Resources.h"
#include "lang/LanguageSet.h"
#include "lang/LanguageSetImport.h"
#include "presentation/SkyGenerator.h"
#include "scene/GameScene.h"
#include "shipmesh/ShipLook.h"
#include "ships/GameConfigSerializer.h"
#include "synth/SoundSynth.h"
#include "ui/UIAchievementToast.h"
#include "ui/UIShop.h"
#include "ui/Window.h"
#include "ui/TutorialObjects.h"
#include "ui/UIController.h"
#include "ui/UIPrompt.h"
#include "ui/UIPowerUps.h"

namespace game {

void ContentCheck::EnemyTemplate(const std::string& path) {
    auto shipTemplate = TemplateList::Load<engine::NodeTemplate>(path);
    if (!shipTemplate) throw std::runtime_error("no template \"" + path + "\" in the resources");
    if (!shipTemplate->ComponentData("Enemy"))
        throw std::runtime_error(shipTemplate->Source() + ": the template has no \"Enemy\" component");
    // Called for its exceptions alone; the look it builds is dropped.
    ShipLook::FromTemplate(*shipTemplate);
}

void ContentCheck::AllyLook(int shipIndex) {
    const std::string path = "Allies/Ally" + std::to_string(shipIndex);
    auto look = TemplateList::Load<engine::NodeTemplate>(path);
    if (!look) throw std::runtime_error("no ship look \"" + path + "\" in the resources for the ally of shipIndex " + std::to_string(shipIndex));
    ShipLook::FromTemplate(*look);
}

ContentCheck::Report ContentCheck::Run(const std::string& resourceDir) {
    Report report;
    // Runs the part at once, so capturing locals by reference is fine, also when calls are nested:
    // the inner one records its error and the outer part carries on. Only exceptions derived from
    // std::exception are caught.
    auto attempt = [&](const std::function<void()>& part) {
        try {
            part();
        } catch (const std::exception& e) {
            report.errors.push_back(e.what());
        }
    };

    // Declared outside the part so that the summary can still use them. If the roster cannot be
    // built, both stay 0.
    size_t lists = 0, models = 0;
    attempt([&] {
        const std::vector<EnemyList> roster = EnemyRoster::BuildEnemyList(resourceDir);
        lists = roster.size();
        for (size_t i = 0; i < roster.size(); ++i) {
            for (size_t j = 0; j < roster[i].list.size(); ++j) {
                ++models;
                attempt([&] {
                    try {
                        EnemyTemplate(roster[i].list[j]);
                    } catch (const std::exception& e) {
                        // Rethrown with its place in the roster, because a template's own message
                        // does not tell which entry asked for it. Both numbers count from 0.
                        throw std::runtime_error("Enemy roster: list " + std::to_string(i) + " entry " + std::to_string(j) + ": " + e.what());
                    }
                });
            }
        }
        // Still reached when single templates failed, since those errors were caught inside the
        // loop. If this throws, the comparison with Config/EnemyList below is skipped.
        EnemyRoster::ValidateRoster(roster, Const::enemiesPerLevel);
        auto shipped = engine::Resources::LoadText("Config/EnemyList");
        if (!shipped) throw std::runtime_error("Config/EnemyList is missing: build the game first");
        std::vector<std::string> built, listed;
        // Both rosters are flattened to one sequence of paths before comparing. A changed, missing
        // or reordered path makes them differ, while the point where one list ends and the next
        // begins does not count.
        for (const auto& list : roster) built.insert(built.end(), list.list.begin(), list.list.end());
        for (const auto& list : JsonHelper::FromJson<EnemyList>(*shipped)) listed.insert(listed.end(), list.list.begin(), list.list.end());
        if (built != listed) throw std::runtime_error("Config/EnemyList is stale: rebuild the game");
    });
    attempt([] {
        // With a language table in place the layouts' words are bound, so a word that is no key fails.
        std::optional<LanguageSet> words;
        // A table already in place is left alone. The temporary one is declared before the HUD, so
        // it is destroyed after it and outlasts the widgets that use it.
        if (!LanguageSet::Instance()) words.emplace();
        UIController hud;  // throws naming the layout and the widget on anything missing
        UIPowerUps::CheckLayouts(hud.Root(), engine::Resources::ResolveFile(UIController::LayoutPath)
                                                 .value_or(std::string(UIController::LayoutPath)));
    });
    attempt([&] {
        // The tutorial's machine (its states, triggers, keys and indices) and the controls it names.
        UIController hud;
        // Works on a HUD of its own, as the previous part's is gone by now. Declared after that
        // HUD, the tutorial is also destroyed before it.
        TutorialObjects tutorial(hud.Root(), &hud.Prompt().Root());
        // The problems come back as a list, so one pass can report several; a throw would end at
        // the first.
        for (std::string& problem : tutorial.CheckPaths()) report.errors.push_back(std::move(problem));
    });
    attempt([] {
        // The diamond shop's entry, bound as the shop binds it (the HUD above holds the daily panel).
        std::string source;
        std::unique_ptr<engine::Widget> entry = Window::LoadLayout(UIShop::LayoutPath, source);
        UIShop check(*entry, source);
    });
    attempt([] { SoundSynth::Load(); });  // the sound definitions, every clip and track recipe checked
    attempt([] {
        AchievementsController::ReadIdentifiers();
        const std::vector<std::string> clips = SoundSynth::ClipNames();
        // The toast names its clip in code, so a clip renamed in the sound definitions would
        // otherwise go unnoticed here.
        if (std::find(clips.begin(), clips.end(), UIAchievementToast::Sound) == clips.end())
            throw std::runtime_error("Sounds/Sounds: no clip \"" + std::string(UIAchievementToast::Sound) + "\" for the achievement toast");
    });
    attempt([&] {
        GameConfigSerializer::Load();
        // Load must come first, as this loop walks the allyConfig it fills; if it throws, no ally
        // look is checked. Each ally has its own attempt, so one bad look does not hide the next.
        for (const AllyConfig& ally : GameConfigSerializer::allyConfig) attempt([&] { AllyLook(ally.shipIndex); });
    });
    attempt([] { ShipLook::Load("Player/PlayerShip"); });
    attempt([] {
        auto bonus = TemplateList::Load<engine::NodeTemplate>(TimedBonusController::TemplatePath);
        if (!bonus) throw std::runtime_error(std::string(TimedBonusController::TemplatePath) + ": the timed bonus's template is missing");
        if (!bonus->ComponentData("TimedBonus"))
            throw std::runtime_error(bonus->Source() + ": the timed bonus's template has no \"TimedBonus\" component");
    });
    attempt([] {
        const std::vector<SkyDescription> skies = LoadSkies();
        // More skies than zones pass; only too few are an error.
        if (skies.size() < static_cast<size_t>(GameScene::SkyboxCount))
            throw std::runtime_error(engine::Resources::ResolveFile("Skies/Skies").value_or("Skies/Skies") + ": \"skies\" holds " +
                                     std::to_string(skies.size()) + " skies; the game shows one in each of its " +
                                     std::to_string(GameScene::SkyboxCount) + " zones");
    });
    for (std::string& error : LanguageSetImport::CheckResource()) report.errors.push_back(std::move(error));
    // Describes what was attempted, not what passed, so it reads the same beside a list of errors.
    // The ally figure is the constant AllyCount, not a count of looks loaded.
    report.checked = std::to_string(lists) + " enemy lists, " + std::to_string(models) +
                     " enemy models with their looks, the HUD layout, the tutorial, the shop entry, the sound definitions, the ally configuration and " +
                     std::to_string(GameConfigSerializer::AllyCount) + " ally looks, the player's ship, the timed bonus, the skies, the language table, the achievements' identifiers";
    return report;
}

}  // namespace game
