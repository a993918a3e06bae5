// Scene: a named set of scene objects loaded and unloaded together.
//
// The World always has a persistent scene, whose objects survive scene loads, and an active scene, which
// a scene load replaces.
#pragma once

#include <cstdint>
#include <string>

namespace Engine {

class Scene
{
public:
    Scene(std::string name, std::uint32_t id, bool persistent)
        : _name(std::move(name)), _id(id), _persistent(persistent)
    {
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const noexcept { return _name; }
    std::uint32_t Id() const noexcept { return _id; }
    bool IsPersistent() const noexcept { return _persistent; }

private:
    std::string _name;
    std::uint32_t _id;
    bool _persistent;
};

} // namespace Engine
