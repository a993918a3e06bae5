/*
 * Turns a rendered RGBA frame into a PNG: the frame's size and the target folder are checked
 * first, then the rows are copied in reverse order without their alpha, and stb_image_write
 * encodes the copy.
 */
#include "engine/backends/stb/StbPngWriter.h"

#include <stb_image_write.h>
#include <stdexcept>
#include <vector>

namespace Engine::Backends {

void WritePng(const std::filesystem::path& path, const FramePixels& pixels)
{
    // A negative size becomes 0 here, so the cast cannot wrap to a huge count.
    const auto width = static_cast<std::size_t>(std::max(pixels.Width, 0));
    const auto height = static_cast<std::size_t>(std::max(pixels.Height, 0));
    if (width == 0 || height == 0 || pixels.Rgba.size() != width * height * 4)
        throw std::runtime_error("couldn't write the screenshot " + path.string() +
                                 ": no frame was rendered");
    const std::filesystem::path folder = path.parent_path();
    // With an error code a failed lookup gives false instead of a filesystem_error.
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        throw std::runtime_error("couldn't write the screenshot " + path.string() + ": the folder " +
                                 folder.string() + " does not exist");

    // The frame's rows run bottom-up; a PNG's run top-down.
    std::vector<unsigned char> rgb(width * height * 3);
    for (std::size_t y = 0; y < height; ++y)
    {
        // With a height of 3, PNG row 0 comes from frame row 2.
        const unsigned char* from = pixels.Rgba.data() + (height - 1 - y) * width * 4;
        unsigned char* to = rgb.data() + y * width * 3;
        for (std::size_t x = 0; x < width; ++x)
            for (std::size_t c = 0; c < 3; ++c)
                to[x * 3 + c] = from[x * 4 + c];
    }
    if (!stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 3, rgb.data(),
                        static_cast<int>(width * 3)))
        throw std::runtime_error("couldn't write the screenshot " + path.string());
}

} // namespace Engine::Backends
