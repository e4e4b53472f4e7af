/*
 * Builds the screen shared by the desktop input tests and logs what reaches it as strings in one
 * vector: touch phases from the pad, and Return presses from the text field through the delegate.
 * The same delegate names the view the zoomable scroll view zooms. Views and delegate hold that
 * vector by reference, so it must outlive them. The fixture builds the scene in the window the
 * base fixture gives it.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/uikit/Event.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextFieldDelegate.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "uikit/WindowFixture.h"

// A screen with one of each thing a desktop user reaches with the mouse and the keyboard, laid
// out top to bottom: a touch pad, a scroll view that scrolls down, a strip that scrolls sideways,
// a zoomable view, a text field, and a plain panel (nothing scrolls there). The views note what
// reaches them in `events`.
class InputScene {
public:
    // A view that notes each touch phase with the touch's window location.
    class TouchPad : public ui::View {
    public:
        static std::shared_ptr<TouchPad> make(std::vector<std::string>& events, const cg::Rect& frame)
        {
            // Built with new because the constructor is private, which std::make_shared cannot
            // reach. The frame is set only after construction.
            std::shared_ptr<TouchPad> pad(new TouchPad(events));
            pad->initializeWithFrame(frame);
            return pad;
        }
        void touchesBegan(const ui::TouchSet& touches, const ui::Event&) override { note("began", touches); }
        void touchesMoved(const ui::TouchSet& touches, const ui::Event&) override { note("moved", touches); }
        void touchesEnded(const ui::TouchSet& touches, const ui::Event&) override { note("ended", touches); }
        void touchesCancelled(const ui::TouchSet& touches, const ui::Event&) override { note("cancelled", touches); }

    private:
        explicit TouchPad(std::vector<std::string>& events)
            : m_events(events)
        {
        }
        void note(const char* phase, const ui::TouchSet& touches)
        {
            // Only the first touch is noted, so touches must not be empty. Window coordinates keep
            // the log the same wherever the pad sits.
            const cg::Point at = touches.front()->locationInWindow();
            m_events.push_back(fmt::format("{} {:.0f},{:.0f}", phase, at.x, at.y));
        }
        std::vector<std::string>& m_events;
    };

    class Delegate : public ui::ScrollViewDelegate, public ui::TextFieldDelegate {
    public:
        explicit Delegate(std::vector<std::string>& events)
            : m_events(events)
        {
        }
        // Held weakly, so the delegate does not keep the zoomed view alive. Once that view is
        // gone, lock yields null.
        std::shared_ptr<ui::View> viewForZoomingInScrollView(const std::shared_ptr<ui::ScrollView>&) override { return zoomed.lock(); }
        bool textFieldShouldReturn(const std::shared_ptr<ui::TextField>& field) override
        {
            m_events.push_back(fmt::format("return \"{}\"", field->text()));
            // Logs the text as it stands when Return is reported, for example return "Caf".
            return true;
        }
        std::weak_ptr<ui::View> zoomed;

    private:
        std::vector<std::string>& m_events;
    };

    // events is declared before delegate, so the vector already exists when the delegate takes its
    // reference.
    explicit InputScene(const std::shared_ptr<ui::Window>& window)
        : delegate(std::make_shared<Delegate>(events))
    {
        window->setFrame(ui::Screen::mainScreen().bounds());
        window->setBackgroundColor(cg::Color::whiteColor());
        pad = TouchPad::make(events, { 0, 20, 320, 100 });
        pad->setBackgroundColor(cg::Color::rgba(0.9, 0.9, 1, 1));
        window->addSubview(pad);

        list = ui::ScrollView::initWithFrame({ 0, 130, 320, 100 });
        // Content as wide as the frame and ten times as tall scrolls only down, at most 1000 - 100
        // = 900 points. With bouncing off, the tests expect the offset to stop at exactly 0 and
        // 900.
        list->setContentSize({ 320, 1000 });
        list->setBounces(false);
        window->addSubview(list);
        auto listContent = ui::View::initWithFrame({ 0, 0, 320, 1000 });
        list->addSubview(listContent);

        strip = ui::ScrollView::initWithFrame({ 0, 240, 320, 60 });
        // Content 1000 wide in a 320-wide frame and as tall as the frame moves only sideways, up
        // to 680 points.
        strip->setContentSize({ 1000, 60 });
        strip->setBounces(false);
        window->addSubview(strip);

        zoomable = ui::ScrollView::initWithFrame({ 0, 310, 320, 100 });
        zoomable->setMinimumZoomScale(0.5);
        zoomable->setMaximumZoomScale(4);
        zoomable->setDelegate(delegate);
        auto zoomedContent = ui::View::initWithFrame({ 0, 0, 320, 100 });
        zoomable->addSubview(zoomedContent);
        // The zoomed view fills the content exactly, so at scale 1 there is nothing to scroll.
        zoomable->setContentSize({ 320, 100 });
        delegate->zoomed = zoomedContent;
        window->addSubview(zoomable);

        // Covers window y 420 to 450, so the tests' tap at 160,435 lands in it.
        field = ui::TextField::initWithFrame({ 20, 420, 280, 30 });
        field->setBorderStyle(ui::TextBorderStyleRoundedRect);
        field->setDelegate(delegate);
        window->addSubview(field);

        // Covers y 460 to 568 with no scroll view under it, so the wheel over it moves nothing.
        panel = ui::View::initWithFrame({ 0, 460, 320, 108 });
        panel->setBackgroundColor(cg::Color::rgba(0.2, 0.6, 0.3, 1));
        window->addSubview(panel);
    }
    InputScene(const InputScene&) = delete;
    InputScene& operator=(const InputScene&) = delete;

    std::vector<std::string> events;
    std::shared_ptr<Delegate> delegate;
    std::shared_ptr<TouchPad> pad;
    std::shared_ptr<ui::ScrollView> list;
    std::shared_ptr<ui::ScrollView> strip;
    std::shared_ptr<ui::ScrollView> zoomable;
    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<ui::View> panel;
};

// The scene in a key window, laid out and drawn once.
class InputSceneFixture : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        scene = std::make_unique<InputScene>(window);
        window->makeKeyAndVisible();
        runPass();
    }

    void TearDown() override
    {
        // The scene goes first, while the window from the base fixture still exists.
        scene.reset();
        WindowFixture::TearDown();
    }

    std::unique_ptr<InputScene> scene;
};
