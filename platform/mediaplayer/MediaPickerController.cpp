#include "platform/mediaplayer/MediaPickerController.h"

#include <algorithm>

#include "platform/graphics/Font.h"
#include "platform/mediaplayer/MediaItemCollection.h"
#include "platform/mediaplayer/MediaLibrary.h"
#include "platform/mediaplayer/MediaPickerControllerDelegate.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Screen.h"

namespace mp {

namespace {

constexpr double kStatusBarHeight = 20;
constexpr const char* kTitle = "Songs";
constexpr const char* kCellIdentifier = "MediaItemCell";
constexpr const char* kUntitled = "Untitled";
constexpr const char* kUnknownArtist = "Unknown Artist";
constexpr const char* kNoSongs = "No Songs";

}

std::shared_ptr<MediaPickerController> MediaPickerController::init()
{
    return initWithMediaTypes(MediaTypeAnyAudio);
}

std::shared_ptr<MediaPickerController> MediaPickerController::initWithMediaTypes(unsigned mediaTypes)
{
    return std::shared_ptr<MediaPickerController>(new MediaPickerController(mediaTypes));
}

MediaPickerController::MediaPickerController(unsigned mediaTypes)
    : m_mediaTypes(mediaTypes)
{
}

void MediaPickerController::setPrompt(std::optional<std::string> prompt)
{
    m_prompt = std::move(prompt);
    if (m_item)
        m_item->setPrompt(m_prompt);
}

void MediaPickerController::loadView()
{
    auto self = sharedAs<MediaPickerController>();
    const auto bounds = ui::Screen::mainScreen().bounds();

    auto root = ui::View::initWithFrame(bounds);
    root->setBackgroundColor(cg::Color::whiteColor());
    root->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);

    m_item = ui::NavigationItem::initWithTitle(kTitle);
    m_item->setPrompt(m_prompt);
    auto cancel = ui::BarButtonItem::initWithTitle("Cancel", ui::BarButtonItemStylePlain, self, &MediaPickerController::didPressCancel);
    if (m_allowsPickingMultipleItems) {
        m_doneItem = ui::BarButtonItem::initWithTitle("Done", ui::BarButtonItemStyleDone, self, &MediaPickerController::didPressDone);
        m_item->setLeftBarButtonItem(cancel);
        m_item->setRightBarButtonItem(m_doneItem);
    } else {
        m_item->setRightBarButtonItem(cancel);
    }
    m_bar = ui::NavigationBar::init();
    m_bar->setItems({ m_item });
    root->addSubview(m_bar);

    m_items = MediaLibrary::defaultLibrary()->items(m_mediaTypes);
    m_table = ui::TableView::initWithFrame(bounds, ui::TableViewStylePlain);
    m_table->setDataSource(self);
    m_table->setDelegate(self);
    root->addSubview(m_table);

    m_emptyLabel = ui::Label::init();
    m_emptyLabel->setText(kNoSongs);
    m_emptyLabel->setFont(cg::Font::boldSystemFontOfSize(20));
    m_emptyLabel->setTextColor(cg::Color::grayColor());
    m_emptyLabel->setTextAlignment(ui::TextAlignmentCenter);
    m_emptyLabel->setHidden(!m_items.empty());
    root->addSubview(m_emptyLabel);

    setView(root);
    updateDoneButton();
}

void MediaPickerController::viewDidLayoutSubviews()
{
    const auto bounds = view()->bounds();
    const double barHeight = m_bar->heightForOrientation(interfaceOrientation());
    m_bar->setFrame({ 0, kStatusBarHeight, bounds.size.width, barHeight });
    const double top = kStatusBarHeight + barHeight;
    const cg::Rect content { 0, top, bounds.size.width, std::max(0.0, bounds.size.height - top) };
    m_table->setFrame(content);
    m_emptyLabel->setFrame(content);
}

// MARK: Table

long MediaPickerController::tableViewNumberOfRowsInSection(const std::shared_ptr<ui::TableView>&, long)
{
    return static_cast<long>(m_items.size());
}

std::shared_ptr<ui::TableViewCell> MediaPickerController::tableViewCellForRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView,
    const ui::IndexPath& indexPath)
{
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = ui::TableViewCell::initWithStyle(ui::TableViewCellStyleSubtitle, std::string(kCellIdentifier));
    const auto row = indexPath.row();
    if (row < 0 || row >= static_cast<long>(m_items.size()))
        return cell;
    const auto& item = m_items[static_cast<std::size_t>(row)];
    cell->textLabel()->setText(item->title().value_or(kUntitled));
    cell->detailTextLabel()->setText(item->artist().value_or(kUnknownArtist));
    cell->setAccessoryType(m_checkedRows.contains(row) ? ui::TableViewCellAccessoryCheckmark : ui::TableViewCellAccessoryNone);
    return cell;
}

void MediaPickerController::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<ui::TableView>& tableView, const ui::IndexPath& indexPath)
{
    const auto row = indexPath.row();
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (m_finished || row < 0 || row >= static_cast<long>(m_items.size()))
        return;
    if (!m_allowsPickingMultipleItems) {
        pick({ m_items[static_cast<std::size_t>(row)] });
        return;
    }
    if (!m_checkedRows.erase(row))
        m_checkedRows.insert(row);
    if (auto cell = tableView->cellForRowAtIndexPath(indexPath))
        cell->setAccessoryType(m_checkedRows.contains(row) ? ui::TableViewCellAccessoryCheckmark : ui::TableViewCellAccessoryNone);
    updateDoneButton();
}

// MARK: Answers

void MediaPickerController::didPressCancel()
{
    if (m_finished)
        return;
    m_finished = true;
    auto self = sharedAs<MediaPickerController>();
    if (auto delegate = m_delegate.lock())
        delegate->mediaPickerDidCancel(self);
    else
        dismissViewControllerAnimated(true);
}

void MediaPickerController::didPressDone()
{
    if (m_finished || m_checkedRows.empty())
        return;
    std::vector<std::shared_ptr<MediaItem>> picked;
    for (long row : m_checkedRows)
        picked.push_back(m_items[static_cast<std::size_t>(row)]);
    pick(std::move(picked));
}

void MediaPickerController::pick(std::vector<std::shared_ptr<MediaItem>> items)
{
    m_finished = true;
    updateDoneButton();
    auto self = sharedAs<MediaPickerController>();
    if (auto delegate = m_delegate.lock())
        delegate->mediaPickerDidPickMediaItems(self, MediaItemCollection::initWithItems(std::move(items)));
    else
        dismissViewControllerAnimated(true);
}

void MediaPickerController::updateDoneButton()
{
    if (m_doneItem)
        m_doneItem->setEnabled(!m_finished && !m_checkedRows.empty());
}

}
