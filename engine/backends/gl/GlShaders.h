// The renderer's shaders. They are written as GLSL 3.30 core but use only what GLSL ES 3.00 can express
// too (explicit attribute and output locations, texture(), gl_VertexID, precision statements, no
// desktop-only built-ins), so the phone and web ports need only a different #version line.
#pragma once

namespace Engine::Backends::Shaders {

/// The vertical background gradient: a full-screen triangle from gl_VertexID.
extern const char* const BackgroundVertex;
extern const char* const BackgroundFragment;

/// The finished frame drawn onto the screen: a textured quad over the whole target (two triangles, which a
/// software renderer recognises as a plain copy), filtered when the screen's size differs.
extern const char* const PresentVertex;
extern const char* const PresentFragment;

/// Quads in pixels of the frame, and the edge filter drawn with them (GlEdgeFilter.h).
extern const char* const PixelQuadVertex;
extern const char* const EdgeFilterFragment;

/// Meshes, one instance per renderer: soft wrapped key light, hemisphere fill, a gentle rim and a small
/// highlight, plus emission. An instance whose Emission.a is 0 is drawn unlit.
extern const char* const LitVertex;
extern const char* const LitFragment;

/// Sprites and particles: world-space quads; particles are soft discs cut from their quad.
extern const char* const BillboardVertex;
extern const char* const BillboardFragment;

/// Screen-space overlays (DrawList2D): rounded rectangles from a signed distance, textures and glyphs.
extern const char* const OverlayVertex;
extern const char* const OverlayFragment;

} // namespace Engine::Backends::Shaders
