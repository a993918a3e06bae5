/*
 * GLSL source text for the renderer's programs, kept as vertex and fragment strings that are
 * compiled and linked in pairs. Within a pair, the outputs of the first string must match the
 * inputs of the second in name and type, and flat qualifiers have to agree. C++ code reaches
 * uniforms by name through GlProgram::Uniform, which throws when a uniform is missing or unused,
 * so a rename here also needs one there. Vertex attributes are tied to buffers by their explicit
 * location numbers instead. The background and present stages read no attributes: they build
 * positions from gl_VertexID, so an empty vertex array is enough.
 */
#include "engine/backends/gl/GlShaders.h"

namespace Engine::Backends::Shaders {

// Vertices 0, 1 and 2 land at clip positions (-1, -1), (3, -1) and (-1, 3), and clipping cuts the
// triangle to the screen. v_Height reaches 2 at the far vertex, which makes it run exactly from 0
// at the bottom edge to 1 at the top edge of the visible part. BackgroundPass must draw three
// vertices.
const char* const BackgroundVertex = R"(#version 330 core
out float v_Height;
void main()
{
    // (0, 0), (2, 0), (0, 2): one triangle that covers the screen.
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_Height = corner.y;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const BackgroundFragment = R"(#version 330 core
precision highp float;
in float v_Height;
uniform vec4 u_Bottom;
uniform vec4 u_Top;
layout(location = 0) out vec4 o_Color;
void main()
{
    float t = clamp(v_Height, 0.0, 1.0);
    vec4 color = mix(u_Bottom, u_Top, t * t * (3.0 - 2.0 * t));
    // A step of triangular 8-bit noise keeps the wide, gentle gradient free of bands.
    float a = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
    float b = fract(sin(dot(gl_FragCoord.xy, vec2(39.3468, 11.135))) * 24634.6345);
    o_Color = vec4(color.rgb + (a + b - 1.0) / 255.0, color.a);
}
)";

// The six corners match the six vertices PresentPass draws; a larger gl_VertexID would index past
// the array. Texture and clip corners correspond directly, (0, 0) to (-1, -1) and (1, 1) to (1,
// 1), so the frame is not flipped.
const char* const PresentVertex = R"(#version 330 core
out vec2 v_TexCoord;
const vec2 Corners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0),
                                vec2(0.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));
void main()
{
    v_TexCoord = Corners[gl_VertexID];
    gl_Position = vec4(v_TexCoord * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Sampling is decided outside the shader: PresentPass sets the texture's filter to nearest for
// equal sizes and to linear otherwise. Alpha is copied along with the colour, and with blending
// disabled there it replaces what the target held.
const char* const PresentFragment = R"(#version 330 core
precision highp float;
in vec2 v_TexCoord;
uniform sampler2D u_Frame;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = texture(u_Frame, v_TexCoord);
}
)";

// Each row's dot product with p yields one world coordinate; the fourth row is taken as (0, 0, 0,
// 1). Normals need the cofactors because uneven scaling tilts them: with a scale of (2, 1, 1), the
// normal (1, 1, 0) becomes (1, 2, 0), still perpendicular to the stretched surface direction (2,
// -1, 0). A mirrored model has a negative determinant, and the sign turns its normals back
// outwards.
const char* const LitVertex = R"(#version 330 core
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec4 a_ModelRow0; // the model matrix's top three rows
layout(location = 3) in vec4 a_ModelRow1;
layout(location = 4) in vec4 a_ModelRow2;
layout(location = 5) in vec4 a_Color;
layout(location = 6) in vec4 a_Emission;
uniform mat4 u_ViewProjection;
out vec3 v_WorldPosition;
out vec3 v_Normal;
flat out vec4 v_Color; // one per instance: no interpolation to set up per triangle
flat out vec4 v_Emission;
void main()
{
    vec4 p = vec4(a_Position, 1.0);
    vec3 world = vec3(dot(a_ModelRow0, p), dot(a_ModelRow1, p), dot(a_ModelRow2, p));
    v_WorldPosition = world;
    // The normal matrix (the inverse transpose) is the cofactor matrix over the determinant; only the
    // determinant's sign matters, since the normal is normalised per pixel.
    vec3 m0 = vec3(a_ModelRow0.x, a_ModelRow1.x, a_ModelRow2.x);
    vec3 m1 = vec3(a_ModelRow0.y, a_ModelRow1.y, a_ModelRow2.y);
    vec3 m2 = vec3(a_ModelRow0.z, a_ModelRow1.z, a_ModelRow2.z);
    vec3 c0 = cross(m1, m2);
    mat3 cofactors = mat3(c0, cross(m2, m0), cross(m0, m1));
    v_Normal = (cofactors * a_Normal) * sign(dot(m0, c0));
    v_Color = a_Color;
    v_Emission = a_Emission;
    gl_Position = u_ViewProjection * vec4(world, 1.0);
}
)";

const char* const LitFragment = R"(#version 330 core
precision highp float;
in vec3 v_WorldPosition;
in vec3 v_Normal;
flat in vec4 v_Color;
flat in vec4 v_Emission;
uniform vec3 u_CameraPosition;
uniform vec3 u_LightDirection; // unit, towards the light
uniform vec3 u_LightColor;
uniform vec3 u_SkyColor;
uniform vec3 u_GroundColor;
uniform vec3 u_RimColor;
layout(location = 0) out vec4 o_Color;
void main()
{
    vec3 albedo = v_Color.rgb;
    if (v_Emission.a < 0.5)
    {
        o_Color = vec4(albedo + v_Emission.rgb, v_Color.a);
        return;
    }
    vec3 n = normalize(v_Normal);
    if (!gl_FrontFacing)
        n = -n;
    vec3 v = normalize(u_CameraPosition - v_WorldPosition);
    float facing = dot(n, u_LightDirection);
    float wrapped = facing * 0.5 + 0.5; // half-Lambert: the shadow side still shows its form
    vec3 fill = mix(u_GroundColor, u_SkyColor, n.y * 0.5 + 0.5);
    vec3 lit = albedo * (fill + u_LightColor * wrapped * wrapped);
    vec3 h = normalize(u_LightDirection + v);
    // Whole powers by multiplication: pow() is an exponential and a logarithm, which a software
    // renderer works out per pixel with long polynomials.
    float s1 = max(dot(n, h), 0.0);
    float s8 = s1 * s1;
    s8 *= s8;
    s8 *= s8;
    float s16 = s8 * s8;
    float highlight = s16 * s16 * s16 * s8 * 0.22 * smoothstep(0.0, 0.2, facing); // s1 to the 56th
    float r1 = 1.0 - max(dot(n, v), 0.0);
    float rim = r1 * r1 * r1 * 0.3;
    vec3 color = lit + u_LightColor * highlight + u_RimColor * rim + v_Emission.rgb;
    o_Color = vec4(color, v_Color.a);
}
)";

// Positions arrive in world space, so a quad's size and orientation are already settled in the
// vertex data. v_Disc is interpolated and then tested against 0.5, so the corners of one quad must
// share a value or the quad would be part disc, part texture.
const char* const BillboardVertex = R"(#version 330 core
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec2 a_Uv;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in float a_Disc;
uniform mat4 u_ViewProjection;
out vec2 v_Uv;
out vec4 v_Color;
out float v_Disc;
void main()
{
    v_Uv = a_Uv;
    v_Color = a_Color;
    v_Disc = a_Disc;
    gl_Position = u_ViewProjection * vec4(a_Position, 1.0);
}
)";

// A disc ignores the texture mode. Its alpha is full up to 0.6 of the radius, half at 0.8 and zero
// from 1.0, which removes the quad's corners. Coverage textures keep the vertex colour and scale
// only alpha, by their red channel. The discard limit is about one 8-bit step; discarded pixels
// write neither colour nor depth.
const char* const BillboardFragment = R"(#version 330 core
precision highp float;
in vec2 v_Uv;
in vec4 v_Color;
in float v_Disc;
uniform sampler2D u_Texture;
uniform int u_TextureMode; // 0 none, 1 colour, 2 coverage
layout(location = 0) out vec4 o_Color;
void main()
{
    vec4 color = v_Color;
    if (v_Disc > 0.5)
        color.a *= 1.0 - smoothstep(0.6, 1.0, length(v_Uv * 2.0 - 1.0));
    else if (u_TextureMode == 1)
        color *= texture(u_Texture, v_Uv);
    else if (u_TextureMode == 2)
        color.a *= texture(u_Texture, v_Uv).r;
    if (color.a < 0.004)
        discard;
    o_Color = color;
}
)";

// Only the matrix differs between screen and world canvases. a_Local is interpolated to give each
// pixel its offset from the rectangle's centre, so it must use the same units as a_HalfSize and
// a_Radius, which should be equal at all corners of a shape.
const char* const OverlayVertex = R"(#version 330 core
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_Uv;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_Local;
layout(location = 4) in vec2 a_HalfSize;
layout(location = 5) in float a_Radius;
uniform mat4 u_PlaneToClip; // the overlay's plane (screen pixels, or a world canvas's units) to clip space
out vec2 v_Uv;
out vec4 v_Color;
out vec2 v_Local;
out vec2 v_HalfSize;
out float v_Radius;
void main()
{
    v_Uv = a_Uv;
    v_Color = a_Color;
    v_Local = a_Local;
    v_HalfSize = a_HalfSize;
    v_Radius = a_Radius;
    gl_Position = u_PlaneToClip * vec4(a_Position, 0.0, 1.0);
}
)";

// Coverage falls from 1 to 0 as the distance goes from -0.5 to 0.5, giving a soft border one unit
// wide. For a half size of (50, 20) and radius 8, the point (50, 0) has distance 0 and coverage
// 0.5, while the corner (50, 20) lies about 3.3 outside and is discarded. A radius beyond the
// shorter half side is reduced to it, giving round ends. Radius 0 skips this step, leaving plain
// rectangles and glyphs unsoftened.
const char* const OverlayFragment = R"(#version 330 core
precision highp float;
in vec2 v_Uv;
in vec4 v_Color;
in vec2 v_Local;
in vec2 v_HalfSize;
in float v_Radius;
uniform sampler2D u_Texture;
uniform int u_TextureMode; // 0 none, 1 colour, 2 coverage
layout(location = 0) out vec4 o_Color;

// Signed distance in pixels from p (relative to the centre) to a rectangle with rounded corners.
float RoundedRectDistance(vec2 p, vec2 halfSize, float radius)
{
    radius = min(radius, min(halfSize.x, halfSize.y));
    vec2 q = abs(p) - halfSize + radius;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

void main()
{
    vec4 color = v_Color;
    if (u_TextureMode == 1)
        color *= texture(u_Texture, v_Uv);
    else if (u_TextureMode == 2)
        color.a *= texture(u_Texture, v_Uv).r;
    if (v_Radius > 0.0)
        color.a *= clamp(0.5 - RoundedRectDistance(v_Local, v_HalfSize, v_Radius), 0.0, 1.0);
    if (color.a < 0.004)
        discard;
    o_Color = color;
}
)";

// With a frame 1280 pixels wide, pixel 640 maps to clip x = 0. The viewport must therefore span
// the whole frame even when the quads cover only parts of it. No texture coordinate is passed on,
// since the edge filter works from gl_FragCoord.
const char* const PixelQuadVertex = R"(#version 330 core
layout(location = 0) in vec2 a_Pixel;
uniform vec2 u_Texel; // one pixel, in texture coordinates
void main()
{
    gl_Position = vec4(a_Pixel * u_Texel * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const EdgeFilterFragment = R"(#version 330 core
precision highp float;
uniform sampler2D u_Frame;
uniform vec2 u_Texel; // one pixel, in texture coordinates
layout(location = 0) out vec4 o_Color;

// Colours are compared as vectors, not by brightness alone: two colours of about one brightness (a warm
// step against a pale sky) still make an edge.
vec3 At(vec2 uv)
{
    return texture(u_Frame, uv).rgb;
}

// A pixel as it is, clamped to the frame like the filtered reads: the test of every pixel for an edge
// needs no filtering, which on a software renderer costs four reads for one.
vec3 Pixel(ivec2 p)
{
    return texelFetch(u_Frame, clamp(p, ivec2(0), textureSize(u_Frame, 0) - 1), 0).rgb;
}

void main()
{
    vec2 uv = gl_FragCoord.xy * u_Texel;
    ivec2 here = ivec2(gl_FragCoord.xy);
    vec4 centre = texelFetch(u_Frame, here, 0);
    vec3 m = centre.rgb;
    vec3 n = Pixel(here + ivec2(0, 1));
    vec3 s = Pixel(here - ivec2(0, 1));
    vec3 e = Pixel(here + ivec2(1, 0));
    vec3 w = Pixel(here - ivec2(1, 0));
    float dn = distance(n, m);
    float ds = distance(s, m);
    float de = distance(e, m);
    float dw = distance(w, m);
    float contrast = max(max(dn, ds), max(de, dw));
    // Flat areas and soft shading keep their pixels: the frame was copied here before this pass.
    if (contrast < 0.05)
        discard;

    // The edge is level when colour changes more across rows than across columns. It lies between this
    // pixel and the neighbour that differs most from it, on the side `across` points to.
    bool level = length(n + s - 2.0 * m) >= length(e + w - 2.0 * m);
    bool towardsAfter = level ? dn >= ds : de >= dw;
    vec3 neighbour = level ? (towardsAfter ? n : s) : (towardsAfter ? e : w);
    vec2 across = (level ? vec2(0.0, u_Texel.y) : vec2(u_Texel.x, 0.0)) * (towardsAfter ? 1.0 : -1.0);
    vec2 along = level ? vec2(u_Texel.x, 0.0) : vec2(0.0, u_Texel.y);
    vec3 edgeColor = 0.5 * (m + neighbour);
    vec3 towardsThis = m - neighbour;
    float step = 0.25 * dot(towardsThis, towardsThis);

    // Walk along the edge both ways, half a pixel across (where filtering mixes the two sides), until the
    // mix moves towards one side: the edge's ends. The strides grow, so long edges are measured too.
    vec2 edge = uv + 0.5 * across;
    float offsets[8] = float[8](1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0);
    float backDistance = 24.0;
    float forthDistance = 24.0;
    float backEnd = 0.0;
    float forthEnd = 0.0;
    for (int i = 0; i < 8; ++i)
    {
        // How far the mix has moved towards this pixel's colour (negative: towards the neighbour's).
        float back = dot(At(edge - along * offsets[i]) - edgeColor, towardsThis);
        float forth = dot(At(edge + along * offsets[i]) - edgeColor, towardsThis);
        if (backDistance > 20.0 && abs(back) >= step)
        {
            backDistance = offsets[i];
            backEnd = back;
        }
        if (forthDistance > 20.0 && abs(forth) >= step)
        {
            forthDistance = offsets[i];
            forthEnd = forth;
        }
        if (max(backDistance, forthDistance) < 20.0)
            break; // both ends found: the further reads would change nothing
    }
    // Along a stair-stepped edge the true boundary crosses this pixel where the nearer end turns to the
    // neighbour's side: there the neighbour's colour covers part of this pixel, the more the nearer.
    float nearest = min(backDistance, forthDistance);
    float endMove = backDistance < forthDistance ? backEnd : forthEnd;
    float edgeBlend = endMove < 0.0 ? 0.5 - nearest / (backDistance + forthDistance) : 0.0;

    // Thin features (a pixel unlike all its neighbours) are softened by how much they stand out.
    float standOut = clamp(distance(0.25 * (n + s + e + w), m) / contrast, 0.0, 1.0);
    float thinBlend = 0.6 * standOut * standOut * (3.0 - 2.0 * standOut);

    float blend = max(edgeBlend, thinBlend);
    o_Color = vec4(At(uv + across * blend), centre.a);
}
)";

} // namespace Engine::Backends::Shaders
