// corvchime_imagegen <bundle-dir>: draws every picture that the application names into the
// bundle folder. Exits with 1 when a picture can't be written.

#include <cstdio>
#include <filesystem>

#include "Resources/generator/Artwork.h"
#include "Resources/generator/Canvas.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvchime_imagegen <bundle-dir>\n");
        return 2;
    }
    std::filesystem::path bundle = argv[1];
    int failures = 0;
    for (const auto& artwork : imagegen::allArtwork()) {
        imagegen::Canvas canvas(artwork.width, artwork.height);
        artwork.draw(canvas.cr(), artwork.width, artwork.height);
        auto path = bundle / artwork.fileName;
        if (!canvas.writePNG(path)) {
            std::fprintf(stderr, "corvchime_imagegen: can't write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
