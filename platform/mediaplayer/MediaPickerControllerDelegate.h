#pragma once

#include <memory>

namespace mp {

class MediaItemCollection;
class MediaPickerController;

// What a media picker tells its delegate (held weakly). The picker never dismisses itself while
// it has a delegate: the delegate does, in both operations. Without a delegate the picker
// dismisses itself when the user is done.
class MediaPickerControllerDelegate {
public:
    virtual ~MediaPickerControllerDelegate() = default;

    // The user picked the items: one item, or with multiple picking the checked items in the
    // order listed.
    virtual void mediaPickerDidPickMediaItems(const std::shared_ptr<MediaPickerController>& mediaPicker,
        const std::shared_ptr<MediaItemCollection>& mediaItemCollection)
        = 0;
    // The user cancelled.
    virtual void mediaPickerDidCancel(const std::shared_ptr<MediaPickerController>& mediaPicker) = 0;
};

}
