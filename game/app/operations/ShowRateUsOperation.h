// ShowRateUsOperation: opens the game's page in the app store, where the player can rate it (the settings
// panel's rate button).
//
//   {"type": "Twirlo::AppOperations::ShowRateUsOperation"}   (beside Vantor's Operations behaviour)
//
// The page is the store's address (Engine::Platform::StoreAddress, a build setting) followed by
// "/store/apps/details?id=" and the application's package identifier (Engine::Platform::Identifier), and is
// opened with Engine::Platform::OpenURL. A missing address or identifier, or an identifier that is not a
// package name (letters, digits, '_' and '.'), is logged and nothing is opened. Failed fires whenever
// nothing was opened (that, or a platform that could not start a handler for the page).
#pragma once

#include "engine/reactive/EventChannel.h"
#include "framework/core/operations/OperationBase.h"

#include <string>

namespace Twirlo::AppOperations {

class ShowRateUsOperation final : public Vantor::Core::OperationsCore::OperationBase<>
{
public:
    static constexpr const char* DetailsPath = "/store/apps/details?id=";

    Engine::AsyncTask<> Run() override;

    /// Fired by a run that could not open the store page.
    Engine::EventChannel<> Failed;

    /// The store page of `identifier` at `storeAddress`; empty, with `problem` set, when there is none.
    static std::string StorePage(std::string storeAddress, const std::string& identifier,
                                 std::string& problem);
};

} // namespace Twirlo::AppOperations
