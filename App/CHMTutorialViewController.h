#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/ViewController.h"

namespace ui {
class ScrollView;
class View;
}

// The instructions screen, titled "Instructions": its root view is a scroll view (from the
// interface file "CHMTutorialViewController") into which the instructions' content view goes,
// scrollable over its whole height. It shows the navigation bar. No screen opens it yet.
// Main thread only.
class CHMTutorialViewController : public ui::ViewController {
public:
    static std::shared_ptr<CHMTutorialViewController> initWithNibName(std::optional<std::string> nibName,
        std::optional<std::filesystem::path> bundleFolder = std::nullopt);

    std::string className() const override { return "CHMTutorialViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The instructions, a top-level object of the interface file (held weakly).
    std::shared_ptr<ui::View> contentView() const { return m_contentView.lock(); }
    void setContentView(const std::weak_ptr<ui::View>& view) { m_contentView = view; }

    void declareBindings(ui::NibBindings& bindings) override;

protected:
    using ui::ViewController::ViewController;

private:
    std::weak_ptr<ui::View> m_contentView;
};
