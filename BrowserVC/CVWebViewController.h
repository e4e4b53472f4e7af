#pragma once

#include "BrowserVC/CVWebView.h"
#include "platform/foundation/URL.h"
#include "platform/services/TrackedViewController.h"
#include "platform/uikit/ActionSheetDelegate.h"
#include "platform/uikit/AlertViewDelegate.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/TextFieldDelegate.h"
#include "platform/web/WebViewDelegate.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace components {
class AddressBarView;
}
namespace ns {
class Object;
}
namespace ui {
class ActivityIndicatorView;
class Button;
}

// The in-app browser, presented in a navigation controller of its own (laid out by the interface
// file "CVWebViewController", which makes the page view `theWeb` and the spinner `loadingPage`
// and makes this screen the page view's delegate). A header over the navigation bar holds the
// close button, the address bar with its reload button, a Cancel button while the address is
// edited, and back and forward. The first appearance loads the page the screen was made with.
//
// The address bar shows what the program asks to load and where the user goes (links, forms,
// history, reloads); what a page or an embedded frame loads by itself leaves it alone. A media
// response (see CVWebView) is not shown: its address and type are kept and the media sheet
// "Options...\n" offers "Make Tone", which downloads it into /var/mobile/Downloads under a bar and
// hands the file to the editor through MP3_DOWNLOADED_NOTIFICATION. Two sites whose media no media
// response carries have rules of their own (see SiteRules). The screen reports
// "CHMBrowserViewController" on each appearance. Main thread only.
class CVWebViewController : public services::TrackedViewController,
                            public ui::ActionSheetDelegate,
                            public web::WebViewDelegate,
                            public ui::AlertViewDelegate,
                            public ui::TextFieldDelegate,
                            public ui::ScrollViewDelegate,
                            public CVWebViewMediaDelegate {
public:
    static constexpr long kWebViewTag = 999;
    static constexpr long kControlsBackgroundTag = 112233;
    static constexpr long kCloseButtonTag = 4444;
    static constexpr long kCancelButtonTag = 3333;
    static constexpr long kBackButtonTag = 7777;
    static constexpr long kForwardButtonTag = 9999;
    static constexpr long kDownloadNoticeTag = 12345;
    static constexpr double kHeaderHeight = 44;

    // The screen for an address: the "http://" rule, then its percent escapes decoded (none, and
    // so no first page, when they are not UTF-8).
    static std::shared_ptr<CVWebViewController> initWithUrl(const std::string& url);
    ~CVWebViewController() override;

    // Registers the browser (and its web view's class) behind the launch screen's "Web" source.
    static void registerBrowserRoute();

    // CDL_HOME_PAGE from the user defaults, else the built-in start page; with the "http://" rule.
    static std::string homePage();
    // One browser on the home page, made on the first call and kept for the process.
    static std::shared_ptr<CVWebViewController> sharedInstance();

    std::string className() const override { return "CVWebViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool canBecomeFirstResponder() const override { return true; }

    // The page view's delegate.
    bool webViewShouldStartLoadWithRequestNavigationType(const std::shared_ptr<web::WebView>& webView,
        const net::URLRequest& request, web::WebViewNavigationType navigationType) override;
    void webViewDidStartLoad(const std::shared_ptr<web::WebView>& webView) override;
    // A finished load of a lecture play page offers its stream link.
    void webViewDidFinishLoad(const std::shared_ptr<web::WebView>& webView) override;
    // A failed load of a video host's ".mp4" address loads it again as ".mp4.php", once per
    // address. Other failures are ignored.
    void webViewDidFailLoadWithError(
        const std::shared_ptr<web::WebView>& webView, const ns::Error& error) override;

    // The address bar's delegate: editing shows Cancel in place of the other buttons; return
    // loads the text as typed after the "http://" rule.
    bool textFieldShouldBeginEditing(const std::shared_ptr<ui::TextField>& textField) override;
    bool textFieldShouldReturn(const std::shared_ptr<ui::TextField>& textField) override;
    bool textFieldShouldEndEditing(const std::shared_ptr<ui::TextField>& textField) override;
    void textFieldDidEndEditing(const std::shared_ptr<ui::TextField>& textField) override;

    // The header over the navigation bar.
    void setupAddressBar();
    // Back and forward enabled exactly when the page view can go that way.
    void toggleBackButton();
    // The back button's action.
    void goBack();

    // Rotation: every orientation; the page's frame follows the navigation bar's height.
    ui::InterfaceOrientationMask supportedInterfaceOrientations() const override
    {
        return ui::InterfaceOrientationMaskAll;
    }
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) const override { return true; }
    void willAnimateRotationToInterfaceOrientation(
        ui::InterfaceOrientation orientation, double duration) override;
    void arrangeViewsAfterRotation();

    // The media sheet: "Options...\n" with "Make Tone" and the string table's "Cancel".
    void showMenuForVideo(bool video) override;
    // Its answer, by the button's title: "Make Tone" stops the page's load, downloads and clears
    // `string`.
    void actionSheetClickedButtonAtIndex(
        const std::shared_ptr<ui::ActionSheet>& actionSheet, long buttonIndex) override;
    // A download into /var/mobile/Downloads.
    void downloadButtonPressed();
    // Downloads the media response of downloadURL and downloadMimeType (else the address in
    // `string`) into the folder, under the name the platform suggests for them, replacing a file
    // of that name, under a bar overlay that fills while the length is known. Success posts the
    // notification before the overlay hides; a failure is only logged.
    void addDownloadWithDirectory(const std::string& folder);
    // Posts MP3_DOWNLOADED_NOTIFICATION with the downloaded file's URL.
    void showMakerWithPath(const ns::URL& fileURL);

    // Operations the interface file may wire to controls.
    void goToHomePage();
    void loadUrl();
    void showDemo();
    // The bookmark prompt "Add To Favorites"; "Add" gathers the typed name and the page's address.
    void addToFavoritesPressed();
    void alertViewWillDismissWithButtonIndex(
        const std::shared_ptr<ui::AlertView>& alertView, long buttonIndex) override;
    // A "Download Started!" notice over the sender's grandparent view, closed by its close box.
    // It downloads nothing.
    void downloadEmbededVideo(const std::shared_ptr<ns::Object>& sender);
    void removeDownloadNotice(const std::shared_ptr<ns::Object>& sender);

    // Fields.
    const std::shared_ptr<CVWebView>& theWeb() const { return m_theWeb; }
    void setTheWeb(const std::shared_ptr<CVWebView>& webView) { m_theWeb = webView; }
    const std::shared_ptr<ui::ActivityIndicatorView>& loadingPage() const { return m_loadingPage; }
    void setLoadingPage(const std::shared_ptr<ui::ActivityIndicatorView>& spinner)
    {
        m_loadingPage = spinner;
    }
    const std::shared_ptr<ui::View>& controlsViewBg() const { return m_controlsViewBg; }
    void setControlsViewBg(const std::shared_ptr<ui::View>& view) { m_controlsViewBg = view; }
    const std::shared_ptr<ui::Button>& dlEmbedButton() const { return m_dlEmbedButton; }
    void setDlEmbedButton(const std::shared_ptr<ui::Button>& button) { m_dlEmbedButton = button; }

    const std::optional<std::string>& initialUrl() const { return m_initialUrl; }
    void setInitialUrl(std::optional<std::string> url) { m_initialUrl = std::move(url); }
    // The address offered for "Make Tone".
    const std::optional<std::string>& string() const { return m_string; }
    void setString(std::optional<std::string> string) override { m_string = std::move(string); }
    // The last response decided, when it was media.
    const std::optional<ns::URL>& downloadURL() const { return m_downloadURL; }
    void setDownloadURL(std::optional<ns::URL> url) override { m_downloadURL = std::move(url); }
    const std::optional<std::string>& downloadMimeType() const { return m_downloadMimeType; }
    void setDownloadMimeType(std::optional<std::string> type) override
    {
        m_downloadMimeType = std::move(type);
    }

    const std::shared_ptr<ui::View>& headerView() const { return m_headerView; }
    const std::shared_ptr<components::AddressBarView>& addressBar() const { return m_addressBar; }
    const std::shared_ptr<ui::ScrollView>& currentScrollView() const { return m_currentScrollView; }

    void declareBindings(ui::NibBindings& bindings) override;

protected:
    using services::TrackedViewController::TrackedViewController;

private:
    void loadAddress(const std::string& address);
    std::shared_ptr<ui::Button> makeHeaderButton(const cg::Rect& frame, long tag, ui::AutoresizingMask mask);
    // The button's touch-up-inside runs the action on this screen while it lives.
    void whenTapped(ui::Button& button, std::function<void(CVWebViewController&)> action);
    void setEditingHeader(bool editing);
    // The address of the page view's current request, if any.
    std::optional<std::string> currentAddress() const;
    void offerLectureStream();
    void retryVideoAddress();

    std::shared_ptr<CVWebView> m_theWeb;
    std::shared_ptr<ui::ActivityIndicatorView> m_loadingPage;
    std::shared_ptr<ui::View> m_controlsViewBg;
    std::shared_ptr<ui::Button> m_dlEmbedButton;
    std::optional<std::string> m_initialUrl;
    std::optional<std::string> m_string;
    std::optional<ns::URL> m_downloadURL;
    std::optional<std::string> m_downloadMimeType;
    std::shared_ptr<ui::View> m_headerView;
    std::shared_ptr<components::AddressBarView> m_addressBar;
    std::shared_ptr<ui::ScrollView> m_currentScrollView;
    std::set<std::string> m_retriedVideoAddresses; // a retry that fails again is not retried
};
