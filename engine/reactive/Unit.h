#pragma once

namespace Engine {

/// The payload of a stream that carries none.
struct Unit
{
    friend constexpr bool operator==(Unit, Unit) noexcept { return true; }
};

} // namespace Engine
