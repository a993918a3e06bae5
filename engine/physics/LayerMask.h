// LayerMask: a set of physics layers, one bit per layer 0..31.
//
// A collider's layer is its scene object's Layer(). Queries take a mask and see only colliders whose layer
// bit is set. Names come from the current application's project settings ("layers" in project.json):
//
//   const LayerMask ground = LayerMask::GetMask({"Ground", "Obstacle"});
//   const int finish = LayerMask::NameToLayer("FinishStep"); // -1 when the project has no such layer
//
// An unknown name gives -1 (NameToLayer) or no bit (GetMask) and logs one warning per name per application;
// resolving names with no running Application throws std::logic_error.
// As a field, a mask is written as a whole number (the bits), a layer name, or an array of layer names:
//   "GroundMask": ["Ground", "Obstacle"]
#pragma once

#include "engine/core/FieldCodec.h"

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace Engine {

class LayerMask
{
public:
    static constexpr int LayerCount = 32;

    constexpr LayerMask() noexcept = default;
    constexpr explicit LayerMask(std::uint32_t bits) noexcept : _bits(bits) {}

    static constexpr LayerMask Everything() noexcept { return LayerMask(~std::uint32_t{0}); }
    static constexpr LayerMask Nothing() noexcept { return LayerMask(); }
    /// The mask of one layer; no bit for a layer outside 0..31.
    static constexpr LayerMask Of(int layer) noexcept
    {
        return InRange(layer) ? LayerMask(std::uint32_t{1} << layer) : LayerMask();
    }

    /// The mask of the named layers; unknown names add no bit (and are warned about once).
    static LayerMask GetMask(std::initializer_list<std::string_view> names);
    /// The layer with that name, or -1 (warned about once) when the project has none.
    static int NameToLayer(std::string_view name);
    /// The name of `layer`; empty when it has none.
    static std::string LayerToName(int layer);

    constexpr std::uint32_t Value() const noexcept { return _bits; }
    constexpr bool Contains(int layer) const noexcept { return InRange(layer) && (_bits >> layer & 1u) != 0; }

    friend constexpr LayerMask operator|(LayerMask a, LayerMask b) noexcept
    {
        return LayerMask(a._bits | b._bits);
    }
    friend constexpr LayerMask operator&(LayerMask a, LayerMask b) noexcept
    {
        return LayerMask(a._bits & b._bits);
    }
    friend constexpr LayerMask operator~(LayerMask a) noexcept { return LayerMask(~a._bits); }
    friend constexpr bool operator==(LayerMask, LayerMask) noexcept = default;

private:
    static constexpr bool InRange(int layer) noexcept { return layer >= 0 && layer < LayerCount; }

    std::uint32_t _bits = 0;
};

template <>
struct FieldCodec<LayerMask>
{
    static void Read(const nlohmann::json& value, LayerMask& out, LoadContext& context);
};

} // namespace Engine
