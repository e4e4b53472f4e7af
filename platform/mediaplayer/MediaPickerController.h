#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/mediaplayer/MediaItem.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

namespace ui {
class BarButtonItem;
class Label;
class NavigationBar;
class NavigationItem;
}

namespace mp {

class MediaPickerControllerDelegate;

// The media-library picker, presented modally: a bar titled "Songs" with the prompt above it
// and "Cancel", over a list of the library's items of the chosen media types (title, artist
// below it). A tap on a song picks it; with multiple picking, taps check and uncheck songs and
// "Done" picks the checked ones. The delegate hears of the pick or the cancellation and
// dismisses the picker; the picker answers once, and ignores the user after that.
// The items are read from the default media library when the view loads. Main thread only.
class MediaPickerController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // Any audio.
    static std::shared_ptr<MediaPickerController> init();
    // `mediaTypes` is a mask of MediaType.
    static std::shared_ptr<MediaPickerController> initWithMediaTypes(unsigned mediaTypes);

    std::string className() const override { return "MPMediaPickerController"; }

    unsigned mediaTypes() const { return m_mediaTypes; }

    std::shared_ptr<MediaPickerControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MediaPickerControllerDelegate>& delegate) { m_delegate = delegate; }

    // Off by default. Set before the view loads.
    bool allowsPickingMultipleItems() const { return m_allowsPickingMultipleItems; }
    void setAllowsPickingMultipleItems(bool allows) { m_allowsPickingMultipleItems = allows; }

    // The line above the bar's title; none by default.
    const std::optional<std::string>& prompt() const { return m_prompt; }
    void setPrompt(std::optional<std::string> prompt);

    // The listed items (once the view has loaded), and the screen's parts.
    const std::vector<std::shared_ptr<MediaItem>>& items() const { return m_items; }
    const std::shared_ptr<ui::NavigationBar>& navigationBar() const { return m_bar; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_table; }

    void loadView() override;
    void viewDidLayoutSubviews() override;

    long tableViewNumberOfRowsInSection(const std::shared_ptr<ui::TableView>& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
        const ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView, const ui::IndexPath& indexPath) override;

protected:
    explicit MediaPickerController(unsigned mediaTypes);

private:
    void didPressCancel();
    void didPressDone();
    void pick(std::vector<std::shared_ptr<MediaItem>> items);
    void updateDoneButton();

    const unsigned m_mediaTypes;
    std::weak_ptr<MediaPickerControllerDelegate> m_delegate;
    bool m_allowsPickingMultipleItems = false;
    std::optional<std::string> m_prompt;
    bool m_finished = false;

    std::vector<std::shared_ptr<MediaItem>> m_items;
    std::set<long> m_checkedRows; // multiple picking: rows checked so far

    std::shared_ptr<ui::NavigationBar> m_bar;
    std::shared_ptr<ui::NavigationItem> m_item;
    std::shared_ptr<ui::BarButtonItem> m_doneItem;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::Label> m_emptyLabel;
};

}
