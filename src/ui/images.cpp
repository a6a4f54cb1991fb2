#include "ui/images.h"

#include <limits>
#include <map>
#include <memory>

#include <stb_image.h>
#include <stb_image_resize.h>

#include "log/log.h"
#include "settings/files.h"

namespace voxmere::ui {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

const std::map<std::string, std::string> pImagePaths = {
    {"images/close.png", "images/close.bmp"},
    {"images/help.png", "images/help.bmp"},
    {"images/microphone-off.png", "images/microphone-off.bmp"},
    {"images/microphone-on.png", "images/microphone-on.bmp"},
    {"images/microphone-pause.png", "images/microphone-pause.bmp"},
};

}  // namespace

std::vector<std::uint8_t> encodeBmp(const RgbaImage& image) {
    constexpr std::uint32_t fileHeaderSize = 14;
    constexpr std::uint32_t infoHeaderSize = 108;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(image.width) * image.height * 4;
    std::vector<std::uint8_t> out;
    out.reserve(fileHeaderSize + infoHeaderSize + dataSize);
    out.push_back('B');
    out.push_back('M');
    put32(out, fileHeaderSize + infoHeaderSize + dataSize);
    put32(out, 0);
    put32(out, fileHeaderSize + infoHeaderSize);
    put32(out, infoHeaderSize);
    put32(out, static_cast<std::uint32_t>(image.width));
    put32(out, static_cast<std::uint32_t>(image.height));  // positive: bottom-up rows
    put16(out, 1);                                          // planes
    put16(out, 32);                                         // bits per pixel
    put32(out, 3);                                          // BI_BITFIELDS
    put32(out, dataSize);
    put32(out, 2835);  // 72 dots per inch, in dots per metre
    put32(out, 2835);
    put32(out, 0);  // colours used
    put32(out, 0);  // important colours
    put32(out, 0x00FF0000);  // red mask
    put32(out, 0x0000FF00);  // green
    put32(out, 0x000000FF);  // blue
    put32(out, 0xFF000000);  // alpha
    put32(out, 0x73524742);  // 'sRGB'
    for (int i = 0; i < 12; ++i) put32(out, 0);  // end points and gamma, unused with sRGB
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* row = &image.pixels[static_cast<std::size_t>(y) * image.width * 4];
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = row + x * 4;
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            out.push_back(p[3]);
        }
    }
    return out;
}

RgbaImage scaleIntoSquare(const RgbaImage& source, int size) {
    RgbaImage result;
    result.width = size;
    result.height = size;
    result.pixels.assign(static_cast<std::size_t>(size) * size * 4, 0);
    if (size <= 0 || source.width <= 0 || source.height <= 0) return result;
    // With the alpha channel named, the filter weighs colours by their alpha, which is the same
    // as compositing the scaled picture over a transparent square.
    stbir_resize(source.pixels.data(), source.width, source.height, 0, result.pixels.data(), size, size, 0,
                 STBIR_TYPE_UINT8, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM,
                 STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
    return result;
}

RgbaImage flattenOnto(const RgbaImage& image, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    RgbaImage flat = image;
    const std::uint8_t background[3] = {red, green, blue};
    for (std::size_t i = 0; i + 3 < flat.pixels.size(); i += 4) {
        const int alpha = flat.pixels[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            // Rounded to the nearest level.
            flat.pixels[i + c] = static_cast<std::uint8_t>((flat.pixels[i + c] * alpha + background[c] * (255 - alpha) + 127) / 255);
        }
        flat.pixels[i + 3] = 255;
    }
    return flat;
}

MaybeError processImage(const std::filesystem::path& png, const std::filesystem::path& bmp, int size) {
    // Read as the configuration files are: a FIFO or device at the name is refused, not waited on.
    const Result<std::string> content = settings::readFile(settings::fromPath(png));
    if (!content) return makeError("failed to open input file: {}", content.error());
    if (content->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return makeError("failed to decode the image: file too large");
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(content->data()), static_cast<int>(content->size()),
                              &width, &height, &channels, 4),
        stbi_image_free);
    if (!decoded) return makeError("failed to decode the image: {}", stbi_failure_reason());
    RgbaImage source{width, height,
                     std::vector<std::uint8_t>(decoded.get(), decoded.get() + static_cast<std::size_t>(width) * height * 4)};
    const std::vector<std::uint8_t> encoded = encodeBmp(scaleIntoSquare(source, size));
    // Replaced, as the help pages are: whatever sits at the name (a link to a file elsewhere, a
    // second name of one, a FIFO) gives way to a new file and is never written through.
    if (MaybeError error = settings::replaceFileContent(
            settings::fromPath(bmp), std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()),
            settings::LinkHandling::ReplaceLink)) {
        return makeError("failed to write output file: {}", *error);
    }
    return std::nullopt;
}

Result<bool> ImageProcessor::processImages(int largeSize, int smallSize) {
    if (largeSize == largeSize_ && smallSize == smallSize_) {
        log::Info("UI: skip image processing");
        return false;
    }
    log::Info("UI: processing image files: {}, {}", largeSize, smallSize);
    for (const auto& [png, bmp] : pImagePaths) {
        const int size = png.find("microphone") != std::string::npos ? largeSize : smallSize;
        if (MaybeError error = processImage(directory_ / png, directory_ / bmp, size)) {
            return makeError("failed to process image {}: {}", png, *error);
        }
    }
    largeSize_ = largeSize;
    smallSize_ = smallSize;
    return true;
}

}  // namespace voxmere::ui
