/*
 * Builds the address of a store page from two platform settings and asks the platform to open it.
 * StorePage does the checking: it returns either the full address or an empty string with the
 * reason in problem. Run turns an empty address into a log entry, and fires Failed both for that
 * and when OpenURL returns false.
 */
#include "game/app/operations/ShowRateUsOperation.h"

#include "engine/core/TypeRegistration.h"
#include "engine/platform/Platform.h"

#include <algorithm>
#include <cctype>

namespace Twirlo::AppOperations {

namespace {

bool IsPackageName(const std::string& identifier)
{
    // all_of is true for an empty range, hence the separate empty test. The cast is needed because
    // isalnum is undefined for negative char values.
    return !identifier.empty() && std::all_of(identifier.begin(), identifier.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    });
}

} // namespace

std::string ShowRateUsOperation::StorePage(std::string storeAddress, const std::string& identifier,
                                           std::string& problem)
{
    // DetailsPath brings its own leading slash, so trailing ones are cut first: "host//" becomes
    // "host", while "/" shrinks to nothing and counts as not set.
    while (!storeAddress.empty() && storeAddress.back() == '/')
        storeAddress.pop_back();
    if (storeAddress.empty())
        problem = "the store address is not set (project.json: application/storeAddress)";
    else if (identifier.empty())
        problem = "the application identifier is not set (project.json: application/identifier)";
    else if (!IsPackageName(identifier))
        problem = "the application identifier \"" + identifier +
                  "\" is not a package name of letters, digits, '_' and '.'";
    else
        return storeAddress + DetailsPath + identifier;
    return {};
}

Engine::AsyncTask<> ShowRateUsOperation::Run()
{
    std::string problem;
    const std::string page =
        StorePage(Engine::Platform::StoreAddress(), Engine::Platform::Identifier(), problem);
    if (page.empty())
        LogError("Couldn't open the store page: " + problem);
    // The empty test comes first, so OpenURL is never called without a page.
    if (page.empty() || !Engine::Platform::OpenURL(page))
        Failed.Fire();
    co_return;
}

} // namespace Twirlo::AppOperations

ENGINE_REGISTER_TYPE(Twirlo::AppOperations::ShowRateUsOperation, Engine::Behaviour)
