#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Forward.h"

// One of the user's tone files for the tone library: the name shown for it, its full device
// path, its estimated duration as text and its first embedded picture. Filled once by its
// constructor, which reads the file twice (duration, artwork) on the calling thread; the
// artwork's pictures are decoded when the image is first asked for (when its row is drawn),
// since decoding a picture costs many times what reading the file does. Main thread only.
class CHMRingtone {
public:
    // Never fails: a file that can't be read still gives its title and path.
    static std::shared_ptr<CHMRingtone> initWithFilePath(std::string_view path);

    // The last path component with every exact ".m4r" removed.
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& path() const { return m_path; }
    void setPath(std::string path) { m_path = std::move(path); }
    // Seconds with at most two fraction digits, no unit; none when the file gives no duration.
    const std::optional<std::string>& duration() const { return m_duration; }
    void setDuration(std::optional<std::string> duration) { m_duration = std::move(duration); }
    // None when the file carries no picture; the record uses no placeholder. The first call
    // decodes the pictures read with the record (and logs them as the artwork reader does).
    const cg::ImagePtr& image() const;
    void setImage(cg::ImagePtr image);

    // Reads the estimated duration of the file at path() into duration().
    void updateDuration();

    // The artwork pictures of the file, in the order of its common metadata.
    static std::vector<cg::ImagePtr> artworksForFileAtURL(const ns::URL& url);

    // The same pictures, read after the asset has loaded its common metadata asynchronously;
    // `block` (when given) runs on the thread on which the loading ended. Nothing is logged.
    static void artworksForFileAtPath(std::string_view path, std::function<void(std::vector<cg::ImagePtr>)> block);

protected:
    CHMRingtone() = default;

private:
    std::string m_title;
    std::string m_path;
    std::optional<std::string> m_duration;
    mutable std::optional<std::vector<ns::Bytes>> m_artworkData; // the pictures' bytes until decoded
    mutable cg::ImagePtr m_image;
};
