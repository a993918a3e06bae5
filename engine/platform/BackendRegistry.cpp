/*
 * Holds one table of backend entries, shared by the whole process, and words the message for an
 * absent one.
 */
#include "engine/platform/BackendRegistry.h"

namespace Engine {
namespace {

constinit BackendRegistry::Entries installed;

} // namespace

BackendRegistry::Entries& BackendRegistry::Installed() noexcept
{
    return installed;
}

std::string BackendRegistry::Missing(const char* what, const char* library, const char* install)
{
    return std::string("no ") + what + " backend is installed: link " + library + " and call " + install;
}

} // namespace Engine
