// MColorSchemes and the picture systems on the round flow's services: each change rule over a sequence of
// level loads, the forced scheme, recolouring and restoring shared materials, a missing config, the picture
// components' messages; and the editing rules of a ColorScheme asset.
#include "engine/core/AssetDatabase.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "game/app/Events.h"
#include "game/gameplay/components/CColorSchemePicture.h"
#include "game/managers/MColorSchemes.h"
#include "game/managers/configs/ConfigValidation.h"
#include "tests/game/app/GameFlowFixture.h"

#include <nlohmann/json.hpp>
#include <vector>

using namespace GameFlowTest;
using Twirlo::Events;
using Twirlo::AppManagers::MColorSchemes;
using Twirlo::Configs::ColorSchemes;

namespace {

// Both colours repeat the hex values StartSchemes writes for the two materials, #FF0000 and
// #00FF00, and the tests compare them exactly, so a change in one place needs the same change in
// the other.
constexpr glm::vec4 AuthoredA{1, 0, 0, 1}; // materials/A.json
constexpr glm::vec4 AuthoredB{0, 1, 0, 1}; // materials/B.json

// Fixture for the tests that run the whole flow. StartSchemes has to come first, since the other
// helpers reach into the running app, and a test then moves the scheme along with LoadLevel and
// reads the outcome through Current, ColorOf or the components themselves.
class Schemes : public GameFlow
{
protected:
    /// Starts the flow's services with MColorSchemes on `config` (ColorSchemesConfig fields, or "null" for
    /// no config) and the two picture systems, over schemes of two test materials: ColorScheme1 colours A
    /// and B, ColorScheme2 only B, ColorScheme3 has no entry. Pictures: an image with colours and a sprite
    /// renderer with sprites for the first two schemes, and two objects with neither.
    void StartSchemes(const std::string& config)
    {
        // Pure red and pure green appear in neither scheme below, so a colour read back later
        // tells at once whether the material is authored or recoloured.
        Assets.Write("materials/A.json",
                     R"({"type": "Engine::Material", "fields": {"Colors": {"_Color": "#FF0000"}}})");
        Assets.Write("materials/B.json",
                     R"({"type": "Engine::Material", "fields": {"Colors": {"_Color": "#00FF00"}}})");
        Assets.Write("configs/S1.json", R"({"type": "Twirlo::Configs::ColorScheme", "fields": {
            "ColoredMaterialsList": ["materials/A.json", "materials/B.json"],
            "SchemeColors": [{"MaterialName": "A", "TargetMaterial": "materials/A.json", "ShemeColor": "#0000FF"},
                             {"MaterialName": "B", "TargetMaterial": "materials/B.json", "ShemeColor": "#FFFF00"}]}})");
        // Material A is left out on purpose: going from S1 to S2 shows whether a material the new
        // scheme doesn't mention gets its own colour back.
        Assets.Write("configs/S2.json", R"({"type": "Twirlo::Configs::ColorScheme", "fields": {
            "ColoredMaterialsList": ["materials/B.json"],
            "SchemeColors": [{"MaterialName": "B", "TargetMaterial": "materials/B.json", "ShemeColor": "#FF00FF"}]}})");
        // Each sprite is 1 wide and i high, so the height of the texture on show is enough to tell
        // which sprite was chosen: 1 for P1, 2 for P2.
        for (int i = 1; i <= 3; ++i)
            Assets.Write("configs/P" + std::to_string(i) + ".json",
                         R"({"type": "Engine::Sprite", "fields": {"Resolution": [1, )" + std::to_string(i) +
                             "]}}");
        // The text "null" parses to a JSON null, not an object. The check below matters because
        // indexing a null value with a key would silently turn it into an object and add the
        // schemes to it.
        nlohmann::json fields = nlohmann::json::parse(config);
        if (fields.is_object())
            fields["MaterialsSchemes"] = {{"ColorScheme1", "configs/S1.json"},
                                          {"ColorScheme2", "configs/S2.json"}};
        Assets.Write("configs/Schemes.json",
                     R"({"type": "Twirlo::Configs::ColorSchemesConfig", "fields": )" + fields.dump() + "}");
        // For "null" the manager's field gets a JSON null, so the config file written just above
        // exists but nothing refers to it.
        const std::string reference = config == "null" ? "null" : R"({"asset": "configs/Schemes.json"})";
        // The text begins with a comma because it continues a JSON list of objects, and it must be
        // complete before Start builds the scene from it.
        ExtraObjects = R"(,
            {"name": "ColorSchemes", "behaviours": [
                {"type": "Twirlo::AppManagers::MColorSchemes", "fields": {"_schemesConfig": )" +
                       reference + R"(}},
                {"type": "Twirlo::Systems::CSColorSchemePictureColor"},
                {"type": "Twirlo::Systems::CSColorSchemePictureSprite"}]},
            {"name": "Img", "layer": "UI", "behaviours": [{"type": "Engine::RectTransform"}, {"type": "Engine::Image"},
                {"type": "Twirlo::Components::CColorSchemePictureColor", "fields": {"SchemesColors": {
                    "ColorScheme1": "#112233", "ColorScheme2": "#445566"}}}]},
            {"name": "Spr", "behaviours": [{"type": "Engine::SpriteRenderer"},
                {"type": "Twirlo::Components::CColorSchemePictureSprite", "fields": {"SchemesSprites": {
                    "ColorScheme1": "configs/P1.json", "ColorScheme2": "configs/P2.json"}}}]},
            {"name": "Plain", "behaviours": [{"type": "Twirlo::Components::CColorSchemePictureColor"}]},
            {"name": "PlainSprite", "behaviours": [{"type": "Twirlo::Components::CColorSchemePictureSprite"}]})";
        Start(false);
        Frames(3); // the pictures' entities reach their systems
    }

    // Gives null when the manager never registered, as happens without a config. Current
    // dereferences the result unchecked, so tests assert that Manager is not null before they call
    // it.
    MColorSchemes* Manager() { return Managers::Resolve<MColorSchemes>(); }
    ColorSchemes Current() { return Manager()->CurrentColorScheme().Value(); }
    /// Sets the progress index and loads its level, as a launch does.
    void LoadLevel(int level)
    {
        // The index is set before the load begins because the scheme is chosen from it while the
        // level loads.
        Data().Level = level;
        auto load = World().LoadLevel();
        // The frames must run for the load to finish, with 5 seconds as the limit. A failed ASSERT
        // leaves only this helper, so the calling test carries on with its next line.
        ASSERT_TRUE(App->RunUntil([&load] { return load.IsCompleted(); }, 5.0));
        load.Result();
    }
    glm::vec4 ColorOf(const char* material)
    {
        // Reads the material through the app's own asset database by path, which gives the shared
        // object that the manager recolours, not a fresh copy from disk.
        return App->Assets()
            .LoadConfig<Engine::Material>(std::string("materials/") + material + ".json")
            ->GetColor("_Color");
    }
    template <class T>
    T* Only()
    {
        // Takes the first match without checking for others, so tests that depend on which object
        // it is also compare the owner's name. Null means that none was found.
        const auto found = App->GetWorld().FindObjectsOfType<T>(true);
        return found.empty() ? nullptr : found.front();
    }
};

} // namespace

TEST_F(Schemes, WithLevelProgressionEachIntervalOfLevelsHasItsScheme)
{
    // The scheme index is the level divided by 5, wrapping after three schemes: level 7 gives 1,
    // ColorScheme2, and level 15 gives 3, which wraps to ColorScheme1.
    StartSchemes(R"({"ChangeLogic": "ChangeWithLevelProgression", "Interval": 5})");
    ASSERT_NE(Manager(), nullptr);
    EXPECT_EQ(Current(), ColorSchemes::ColorScheme1) << "the stored level 0 chooses the start-up scheme";
    const ColorSchemes expected[] = {ColorSchemes::ColorScheme1, ColorSchemes::ColorScheme2,
                                     ColorSchemes::ColorScheme3, ColorSchemes::ColorScheme1};
    // Twenty levels make four blocks of five, enough to see the wrap, and 19 / 5 = 3 is the last
    // index of the expected array.
    for (int level = 0; level < 20; ++level)
    {
        LoadLevel(level);
        EXPECT_EQ(Current(), expected[level / 5]) << "level " << level;
    }
}

TEST_F(Schemes, AForcedSchemeHoldsFromStartUpWhateverTheRule)
{
    // The random rule is paired with the forced scheme because it would change the scheme at every
    // load if it were still obeyed.
    StartSchemes(
        R"({"ForceSpecificScheme": true, "ForcedScheme": "ColorScheme3", "ChangeLogic": "RandomEveryLevel"})");
    ASSERT_NE(Manager(), nullptr);
    for (int level = 0; level < 10; ++level)
    {
        EXPECT_EQ(Current(), ColorSchemes::ColorScheme3) << "before load " << level;
        LoadLevel(level);
    }
    // The loop looks only before each load, so this covers the state after the last one.
    EXPECT_EQ(Current(), ColorSchemes::ColorScheme3);
}

TEST_F(Schemes, RandomEveryLevelNeverGivesTwoLevelsInARowTheSameScheme)
{
    StartSchemes(R"({"ChangeLogic": "RandomEveryLevel"})");
    ASSERT_NE(Manager(), nullptr);
    // The list starts with the start-up scheme, so the first load is also held to the rule of no
    // repeats.
    std::vector<ColorSchemes> seen{Current()};
    for (int load = 0; load < 40; ++load)
    {
        // The level stays 0 throughout, so a change can come only from the load itself, not from
        // the index.
        LoadLevel(0);
        EXPECT_NE(Current(), seen.back()) << "load " << load;
        seen.push_back(Current());
    }
    // Missing a scheme would mean swapping between the other two for all 40 loads. If both
    // alternatives are equally likely each time, that has a chance of about 1 in 2^39, so the
    // check is steady despite the randomness.
    for (const ColorSchemes s :
         {ColorSchemes::ColorScheme1, ColorSchemes::ColorScheme2, ColorSchemes::ColorScheme3})
        EXPECT_NE(std::find(seen.begin(), seen.end(), s), seen.end()) << "every scheme comes up";
}

TEST_F(Schemes, RandomAfterEveryOtherWinChangesAtTheLoadAfterTheSecondWinNotAfterALoss)
{
    StartSchemes(R"({"ChangeLogic": "RandomEveryXCompletedLevels", "Interval": 2})");
    ASSERT_NE(Manager(), nullptr);
    struct Round
    {
        bool Won;
        bool Changes; // at the next level load
    };
    // The loss in the second round neither counts nor resets: the wins in rounds one and three
    // make two, so the third load changes the scheme. Counting then starts again, past another
    // loss, and rounds five and six bring the next change.
    const Round rounds[] = {{true, false},  {false, false}, {true, true},
                            {false, false}, {true, false},  {true, true}};
    for (const Round& r : rounds)
    {
        const ColorSchemes before = Current();
        Events::RoundFinished.Fire(r.Won);
        EXPECT_EQ(Current(), before) << "nothing changes before the level loads";
        LoadLevel(0);
        // The new scheme is random, so only the fact of a change is compared. This relies on the
        // pick never being the scheme already in use.
        EXPECT_EQ(Current() != before, r.Changes) << (r.Won ? "win" : "loss");
    }
}

TEST_F(Schemes, MaterialsTakeTheSchemesColoursAndGetTheirOwnBackWhenLeftOutOrOnDisable)
{
    StartSchemes(R"({"ChangeLogic": "ChangeWithLevelProgression", "Interval": 1})");
    ASSERT_NE(Manager(), nullptr);
    struct Step
    {
        int Level;
        glm::vec4 A, B;
    };
    // With an interval of 1 the level is the scheme index, and level 3 wraps to ColorScheme1.
    // Ending there leaves both materials recoloured, so disabling the manager afterwards has
    // something to restore.
    const Step steps[] = {
        {0, {0, 0, 1, 1}, {1, 1, 0, 1}}, // ColorScheme1 colours both
        {1, AuthoredA, {1, 0, 1, 1}},    // ColorScheme2 leaves A out: A is authored again
        {2, AuthoredA, AuthoredB},       // ColorScheme3 has no entry: both authored
        {3, {0, 0, 1, 1}, {1, 1, 0, 1}},
    };
    for (const Step& s : steps)
    {
        LoadLevel(s.Level);
        EXPECT_EQ(ColorOf("A"), s.A) << "level " << s.Level;
        EXPECT_EQ(ColorOf("B"), s.B) << "level " << s.Level;
    }
    Manager()->SetEnabled(false);
    EXPECT_EQ(ColorOf("A"), AuthoredA);
    EXPECT_EQ(ColorOf("B"), AuthoredB);
}

TEST_F(Schemes, PicturesFollowTheSchemeAndSayWhatTheyLack)
{
    StartSchemes(R"({"ChangeLogic": "ChangeWithLevelProgression", "Interval": 1})");
    ASSERT_NE(Manager(), nullptr);
    EXPECT_TRUE(
        Logs.Contains("[CColorSchemePictureColor]: Plain carries neither a UI image nor a sprite renderer"));
    EXPECT_TRUE(Logs.Contains(
        "[CColorSchemePictureSprite]: PlainSprite carries neither a UI image nor a sprite renderer"));
    ASSERT_NE(Only<Twirlo::Components::CColorSchemePictureSprite>(), nullptr);
    EXPECT_EQ(Only<Twirlo::Components::CColorSchemePictureSprite>()->GetSceneObject().Name(), "Spr");
    ASSERT_NE(Only<Engine::SpriteRenderer>(), nullptr);
    auto* plain = Only<Twirlo::Components::CColorSchemePictureColor>();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetSceneObject().Name(), "Img") << "the component without a target is gone";
    Engine::Image& image = *Only<Engine::Image>();
    Engine::SpriteRenderer& sprite = *Only<Engine::SpriteRenderer>();
    // Gives 0 when there is no texture, which matches neither sprite's height, so a missing sprite
    // fails the comparison instead of crashing.
    const auto spriteHeight = [&sprite] { return sprite.GetTexture() ? sprite.GetTexture()->Height() : 0; };

    EXPECT_EQ(image.Color, glm::vec4(0x11, 0x22, 0x33, 0xFF) / 255.0f) << "the current scheme at once";
    EXPECT_EQ(spriteHeight(), 1);
    LoadLevel(1);
    EXPECT_EQ(image.Color, glm::vec4(0x44, 0x55, 0x66, 0xFF) / 255.0f);
    EXPECT_EQ(spriteHeight(), 2);
    // Counted just before the load, so errors from start-up, such as those about the objects
    // without a target, don't enter into the sum.
    const std::size_t errors = Logs.Count(Engine::LogLevel::Error);
    LoadLevel(2);
    EXPECT_EQ(image.Color, glm::vec4(0x44, 0x55, 0x66, 0xFF) / 255.0f) << "no entry: it keeps what it showed";
    EXPECT_EQ(spriteHeight(), 2);
    // One error comes from the colour system and one from the sprite system, since neither picture
    // has an entry for ColorScheme3.
    EXPECT_EQ(Logs.Count(Engine::LogLevel::Error), errors + 2);
    EXPECT_TRUE(Logs.Contains(
        "[CSColorSchemePictureColor]: Img doesn't have color entry for 'ColorScheme3' color scheme."));
    EXPECT_TRUE(Logs.Contains(
        "[CSColorSchemePictureSprite]: Spr doesn't have sprite entry for 'ColorScheme3' color scheme."));
}

TEST_F(Schemes, WithoutItsConfigTheManagerSaysSoAndNeverRegisters)
{
    StartSchemes("null");
    EXPECT_EQ(Manager(), nullptr);
    EXPECT_TRUE(Logs.Contains("[ColorSchemesManager]: color schemes config is not stated"));
    EXPECT_EQ(ColorOf("A"), AuthoredA);
}

// ------------------------------------------------------------------------------------ editing rules

TEST(ColorSchemeRules, TheListsAreKeptInStepInTheirOrder)
{
    struct Case
    {
        const char* Name;
        const char* Fields;
        std::vector<std::string> Materials; // the list afterwards, by material name
        std::vector<std::string> Colors;    // SchemeColors' targets afterwards
        // How many changes Validate reports, which is not the number of entries touched: dropping
        // two nulls counts as 1, and so does cutting four colour entries down to one.
        std::size_t Changes;
    };
    // In the last case the entry for A goes because A isn't listed, the null target goes, and the
    // second B goes as a repeat, which leaves one B. The material list decides throughout, and the
    // colour entries are fitted to it.
    const Case cases[] = {
        {"consistent lists stay",
         R"("ColoredMaterialsList": ["materials/A.json"],
            "SchemeColors": [{"TargetMaterial": "materials/A.json"}])",
         {"A"},
         {"A"},
         0},
        {"empty entries leave the list",
         R"("ColoredMaterialsList": [null, "materials/A.json", null],
            "SchemeColors": [{"TargetMaterial": "materials/A.json"}])",
         {"A"},
         {"A"},
         1},
        {"a listed material without an entry gets one",
         R"("ColoredMaterialsList": ["materials/A.json", "materials/B.json"],
            "SchemeColors": [{"TargetMaterial": "materials/A.json"}])",
         {"A", "B"},
         {"A", "B"},
         1},
        {"entries for unlisted materials and repeats go",
         R"("ColoredMaterialsList": ["materials/B.json"],
            "SchemeColors": [{"TargetMaterial": "materials/A.json"}, {"TargetMaterial": "materials/B.json"},
                             {"TargetMaterial": null}, {"TargetMaterial": "materials/B.json"}])",
         {"B"},
         {"B"},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Each case gets its own files and database, because Validate edits the loaded scheme in
        // place and a shared one would carry the edits into the next case.
        GameAssets assets;
        assets.Write("materials/A.json", R"({"type": "Engine::Material"})");
        assets.Write("materials/B.json", R"({"type": "Engine::Material"})");
        assets.Write("configs/S.json",
                     std::string(R"({"type": "Twirlo::Configs::ColorScheme", "fields": {)") + c.Fields +
                         "}}");
        Engine::AssetDatabase database(assets.Root());
        auto& scheme = *database.LoadConfig<Twirlo::Configs::ColorScheme>("configs/S.json");
        const auto changes = Twirlo::Configs::Validate(static_cast<Engine::ConfigAsset&>(scheme));
        std::vector<std::string> materials, colors;
        for (const auto* m : scheme.ColoredMaterialsList)
            materials.push_back(m->Name());
        // A null target is written as "null", so one that survived would show up in the comparison
        // below instead of being dereferenced.
        for (const auto& e : scheme.SchemeColors)
            colors.push_back(e.TargetMaterial ? e.TargetMaterial->Name() : "null");
        EXPECT_EQ(materials, c.Materials);
        EXPECT_EQ(colors, c.Colors);
        EXPECT_EQ(changes.size(), c.Changes);
        // Only the case that adds an entry ends with two materials. Its entry for B was not in the
        // JSON, so the name can only have come from Validate.
        if (c.Materials.size() == 2)
        {
            EXPECT_EQ(scheme.SchemeColors[1].MaterialName, "B") << "a new entry is named after its material";
        }
        // A second run over the corrected scheme must report nothing, which shows that the rules
        // don't keep undoing or repeating their own edits.
        EXPECT_TRUE(Twirlo::Configs::Validate(static_cast<Engine::ConfigAsset&>(scheme)).empty())
            << "settled";
    }
}
