#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/media/MetadataItem.h"
#include "support/AudioFixtures.h"

namespace records {

// The locale variables of the environment for ScopedLocaleEnvironment.
using Environment = std::map<std::string, std::string>;

// A tone spec with some fields changed: spec([](auto& s) { s.pictures = 2; }).
template<typename Edit>
fixtures::ToneSpec spec(Edit edit)
{
    fixtures::ToneSpec s;
    edit(s);
    return s;
}

inline std::shared_ptr<av::MetadataItem> item(std::string keySpace, ns::Value key, ns::Value value, std::optional<std::string> locale = {})
{
    return av::MetadataItem::itemWithProperties({ std::move(keySpace), std::move(key), std::move(value), std::move(locale), {}, {} });
}

// An ID3 picture item's value: the picture's bytes under "data".
inline ns::Value id3Picture(const ns::Bytes& bytes)
{
    return ns::Value(ns::Dictionary { { "data", ns::Value(bytes) }, { "MIMEType", ns::Value("image/png") } });
}

// A WAV file of exactly `seconds` (8 kHz mono, so every length in hundredths is whole frames).
inline fixtures::ToneSpec wavTone(double seconds)
{
    return spec([&](auto& s) {
        s.format = fixtures::AudioFormat::WAV;
        s.duration = seconds;
        s.sampleRate = 8000;
        s.channels = 1;
    });
}

// The primary colour of an image's centre pixel ("red", "green", "blue"), or "other": decoding
// may move a channel by a step or two.
inline std::string centreColour(const cg::ImagePtr& image)
{
    auto colour = image->colorAtPixel(image->pixelWidth() / 2, image->pixelHeight() / 2);
    auto on = [](double c) { return c > 0.9; };
    auto off = [](double c) { return c < 0.1; };
    double r = colour.redComponent(), g = colour.greenComponent(), b = colour.blueComponent();
    if (on(r) && off(g) && off(b))
        return "red";
    if (off(r) && on(g) && off(b))
        return "green";
    if (off(r) && off(g) && on(b))
        return "blue";
    return "other";
}

// Writes a tone at a device path; false when it could not be made.
inline bool makeDeviceTone(const std::string& devicePath, const fixtures::ToneSpec& spec)
{
    auto host = ns::DeviceRoot::hostPath(devicePath);
    return host && fixtures::makeTone(*host, spec);
}

}
