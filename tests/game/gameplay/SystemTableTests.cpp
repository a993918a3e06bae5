// The game's systems as declared: the automatic ones in their creation order with their components, and the
// colour-scheme picture systems, which only a scene creates (the shipped main scene places both).
#include "framework/ecs/SystemDeclarations.h"
#include "game/gameplay/components/CTutorActivationZone.h"
#include "game/gameplay/systems/CSColorSchemePicture.h"
#include "game/gameplay/systems/ESTutorial.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using Vantor::Core::ECS::SystemDeclarations;

// The list is compared as a whole, names and order together, so adding, removing, renaming or
// reordering an automatic system fails here until the table is changed with it.
TEST(SystemTable, AutomaticSystemsAreCreatedInTheTablesOrderAndThePictureSystemsOnlyWherePlaced)
{
    std::vector<std::string> automatic;
    for (const Engine::TypeInfo* type : SystemDeclarations::AutomaticSystems())
        automatic.push_back(type->QualifiedName);
    // Only ESTutorial's place breaks the alphabetical order: it comes after the ESTwirlo systems,
    // so sorting this list would make the test fail.
    const std::vector<std::string> table{"Twirlo::Systems::ESLinksOnCollisionPulsation",
                                         "Twirlo::Systems::ESPickUpCoins",
                                         "Twirlo::Systems::ESPickUpLinks",
                                         "Twirlo::Systems::ESTwirloExplosion",
                                         "Twirlo::Systems::ESTwirloLinksCount",
                                         "Twirlo::Systems::ESTwirloLinksPosAndRot",
                                         "Twirlo::Systems::ESTwirloMovement",
                                         "Twirlo::Systems::ESTutorial"};
    EXPECT_EQ(automatic, table);

    const SystemDeclarations tutorial = SystemDeclarations::Of(typeid(Twirlo::Systems::ESTutorial));
    // The vector is compared whole, so a second required component on the tutorial system would
    // fail as surely as a missing one.
    EXPECT_EQ(tutorial.RequiredComponents,
              std::vector<std::type_index>{typeid(Twirlo::Components::CTutorActivationZone)});
    // Neither picture system appears in the table above; this loop checks the declarations
    // themselves, where each must have automatic registration off and name no required component
    // of its own.
    for (const std::type_index picture :
         {std::type_index(typeid(Twirlo::Systems::CSColorSchemePictureColor)),
          std::type_index(typeid(Twirlo::Systems::CSColorSchemePictureSprite))})
    {
        const SystemDeclarations d = SystemDeclarations::Of(picture);
        EXPECT_FALSE(d.RegisterAutomatically);
        EXPECT_TRUE(d.RequiredComponents.empty()) << "the component class comes with OnComponentSystem";
    }
}
