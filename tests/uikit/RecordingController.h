/*
 * Records each view lifecycle and rotation callback as a line in a shared log, prefixed with the
 * controller's name, so a test can compare the order of events across several screens. Status-bar
 * style and autorotation answers come from two public fields that a test sets directly, and every
 * orientation is reported as supported. The constructor is private, so instances come from make,
 * which binds them to a log vector that the caller must keep alive longer than the controller.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/uikit/ViewController.h"

// A screen for tests that records its life ("name will appear (animated)", ...).
class RecordingController : public ui::ViewController {
public:
    static std::shared_ptr<RecordingController> make(std::vector<std::string>& log, std::string name)
    {
        return std::shared_ptr<RecordingController>(new RecordingController(log, std::move(name)));
    }

    std::string className() const override { return "RecordingController"; }
    void viewDidLoad() override { m_log.push_back(m_name + " did load"); }
    void viewWillAppear(bool animated) override { note("will appear", animated); }
    void viewDidAppear(bool animated) override { note("did appear", animated); }
    void viewWillDisappear(bool animated) override { note("will disappear", animated); }
    void viewDidDisappear(bool animated) override { note("did disappear", animated); }
    ui::StatusBarStyle preferredStatusBarStyle() const override { return statusBarStyle; }
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) const override { return acceptsAllOrientations; }
    ui::InterfaceOrientationMask supportedInterfaceOrientations() const override { return ui::InterfaceOrientationMaskAll; }
    void willRotateToInterfaceOrientation(ui::InterfaceOrientation, double) override { m_log.push_back(m_name + " will rotate"); }
    void willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation, double) override { m_log.push_back(m_name + " will animate rotation"); }
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation) override { m_log.push_back(m_name + " did rotate"); }

    ui::StatusBarStyle statusBarStyle = ui::StatusBarStyleDefault;
    bool acceptsAllOrientations = false;

private:
    RecordingController(std::vector<std::string>& log, std::string name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    // Example: name "A", what "will appear" and animated true give "A will appear (animated)".
    // With animated false the suffix is left off.
    void note(const char* what, bool animated) { m_log.push_back(m_name + " " + what + (animated ? " (animated)" : "")); }

    std::vector<std::string>& m_log;
    std::string m_name;
};
