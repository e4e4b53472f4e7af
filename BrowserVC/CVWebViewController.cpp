#include "BrowserVC/CVWebViewController.h"

#include "App/AppSettings.h"
#include "App/BrowserRoute.h"
#include "BrowserVC/BarProgressOverlay+DownloadProgress.h"
#include "BrowserVC/RotatedPageFrame.h"
#include "BrowserVC/SiteRules.h"
#include "BrowserVC/URLUtilities.h"
#include "Editor/MP3DownloadedNotification.h"
#include "platform/components/AddressBarView.h"
#include "platform/components/BarProgressOverlay.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OutputStream.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/StringTable.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/net/DownloadOperation.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/ActivityIndicatorView.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/NibBindings.h"
#include "platform/uikit/ScrollView.h"

#include <fmt/format.h>

namespace {

using C = CVWebViewController;

constexpr const char* kNibName = "CVWebViewController";
constexpr const char* kScreenName = "CHMBrowserViewController";
constexpr const char* kHomePageKey = "CDL_HOME_PAGE";
constexpr const char* kDemoPath = "/CorvDL.php";

constexpr const char* kMediaSheetTitle = "Options...\n";
constexpr const char* kCancelKey = "Cancel";
constexpr const char* kMakeToneTitle = "Make Tone";

constexpr const char* kDownloadsFolder = "/var/mobile/Downloads";
// The type of a download named from `string` alone: no type the platform knows, so no extension.
constexpr const char* kUnknownMimeType = "Unknow";
constexpr const char* kDownloadingText = "Downloading MP3...";

constexpr const char* kAddressPlaceholder = "Enter Url";
constexpr const char* kHeaderCancelTitle = "Cancel";
constexpr double kAddressBarX = 32;
constexpr double kAddressBarY = 6;
constexpr double kAddressBarHeight = 31;
constexpr double kEditingAddressBarX = 10;
constexpr double kCancelWidth = 50;

constexpr const char* kBookmarkTitle = "Add To Favorites";
constexpr const char* kBookmarkMessage = "Enter a name for this bookmark";
constexpr const char* kBookmarkAdd = "Add";

constexpr const char* kNoticeText = "Download Started!";
constexpr double kNoticeWidth = 200;
constexpr double kNoticeHeight = 60;

constexpr ui::AutoresizingMask kFlexibleMargins = ui::ViewAutoresizingFlexibleLeftMargin
    | ui::ViewAutoresizingFlexibleRightMargin | ui::ViewAutoresizingFlexibleTopMargin
    | ui::ViewAutoresizingFlexibleBottomMargin; // 45
constexpr ui::AutoresizingMask kRightAnchored = ui::ViewAutoresizingFlexibleLeftMargin
    | ui::ViewAutoresizingFlexibleTopMargin | ui::ViewAutoresizingFlexibleBottomMargin; // 41
constexpr ui::AutoresizingMask kLeftAnchored = ui::ViewAutoresizingFlexibleRightMargin
    | ui::ViewAutoresizingFlexibleTopMargin | ui::ViewAutoresizingFlexibleBottomMargin; // 44

net::URLRequest requestForAddress(const std::string& address)
{
    return net::URLRequest::requestWithURL(ns::URL::URLWithString(address));
}

void setButtonImages(
    ui::Button& button, const char* normal, const char* highlighted, const char* disabled = nullptr)
{
    button.setImage(cg::Image::imageNamed(normal), ui::ControlStateNormal);
    button.setImage(cg::Image::imageNamed(highlighted), ui::ControlStateHighlighted);
    if (disabled)
        button.setImage(cg::Image::imageNamed(disabled), ui::ControlStateDisabled);
}

}

std::shared_ptr<CVWebViewController> CVWebViewController::initWithUrl(const std::string& url)
{
    auto screen = std::shared_ptr<CVWebViewController>(new CVWebViewController(std::string(kNibName)));
    screen->m_initialUrl = decodeFromPercentEscapeString(ensureHasHTTPPrefix(url));
    return screen;
}

CVWebViewController::~CVWebViewController()
{
    if (m_theWeb) {
        m_theWeb->setDelegate(nullptr);
        m_theWeb->stopLoading();
    }
}

void CVWebViewController::registerBrowserRoute()
{
    CVWebView::registerClass();
    BrowserRoute::setFactory([](const std::string& page) { return initWithUrl(page); });
}

std::string CVWebViewController::homePage()
{
    const ns::Value stored = ns::UserDefaults::standard().objectForKey(kHomePageKey);
    const std::string* page = stored.asString();
    return ensureHasHTTPPrefix(page ? *page : AppSettings::browserStartPage());
}

std::shared_ptr<CVWebViewController> CVWebViewController::sharedInstance()
{
    // Kept for the process, as the one browser that every caller shares.
    static const auto* const shared = new std::shared_ptr<CVWebViewController>(initWithUrl(homePage()));
    return *shared;
}

void CVWebViewController::declareBindings(ui::NibBindings& bindings)
{
    services::TrackedViewController::declareBindings(bindings);
    using C = CVWebViewController;
    bindings.outlet("theWeb", &C::setTheWeb)
        .outlet("loadingPage", &C::setLoadingPage)
        .outlet("controlsViewBg", &C::setControlsViewBg)
        .outlet("dlEmbedButton", &C::setDlEmbedButton)
        .action("goToHomePage", &C::goToHomePage)
        .action("loadUrl", &C::loadUrl)
        .action("showDemo", &C::showDemo)
        .action("addToFavoritesPressed", &C::addToFavoritesPressed);
}

// MARK: View life cycle

void CVWebViewController::viewDidLoad()
{
    services::TrackedViewController::viewDidLoad();
    setEdgesForExtendedLayout(ui::RectEdgeNone);
    view()->setBackgroundColor(cg::Color::colorWithPatternImage(cg::Image::imageNamed("Default.png")));

    if (m_theWeb) {
        m_theWeb->setScalesPageToFit(true);
        m_theWeb->setTag(kWebViewTag);
        for (const auto& subview : m_theWeb->subviews()) {
            if (auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(subview)) {
                m_currentScrollView = scrollView;
                scrollView->setDelegate(sharedAs<CVWebViewController>());
            }
        }
    }

    setupAddressBar();
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->addSubview(m_headerView);
        navigation->navigationBar()->setBackgroundColor(cg::Color::white(0.957));
    }

    if (m_controlsViewBg) {
        m_controlsViewBg->setTag(kControlsBackgroundTag);
        m_controlsViewBg->setCornerRadius(5);
    }
    if (m_dlEmbedButton)
        m_dlEmbedButton->addTarget(sharedAs<CVWebViewController>(),
            &CVWebViewController::downloadEmbededVideo, ui::ControlEventTouchUpInside);
    navigationItem()->setHidesBackButton(true, true);
}

void CVWebViewController::viewWillAppear(bool animated)
{
    services::TrackedViewController::viewWillAppear(animated);
    if (m_initialUrl) {
        if (m_theWeb)
            m_theWeb->loadRequest(requestForAddress(*m_initialUrl));
        m_initialUrl.reset();
        if (m_loadingPage)
            m_loadingPage->startAnimating();
    }
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, false);
        navigation->setToolbarHidden(true, false);
    }
    if (m_loadingPage) {
        const cg::Rect bounds = view()->bounds();
        const double side = m_loadingPage->frame().size.width;
        m_loadingPage->setFrame(
            { (bounds.size.width - side) * 0.5, (bounds.size.height - side) * 0.5, side, side });
        m_loadingPage->setAutoresizingMask(kFlexibleMargins);
    }
}

void CVWebViewController::viewDidAppear(bool animated)
{
    setScreenName(std::string(kScreenName));
    services::TrackedViewController::viewDidAppear(animated);
    if (auto navigation = navigationController())
        navigation->setToolbarHidden(true);
}

// MARK: The page view

bool CVWebViewController::webViewShouldStartLoadWithRequestNavigationType(
    const std::shared_ptr<web::WebView>&, const net::URLRequest& request,
    web::WebViewNavigationType navigationType)
{
    if (m_addressBar
        && (navigationType < web::WebViewNavigationTypeOther || (m_theWeb && m_theWeb->appRequestCall())))
        m_addressBar->setText(request.URL() ? request.URL()->absoluteString() : std::string());
    if (m_theWeb)
        m_theWeb->setAppRequestCall(false);
    toggleBackButton();
    return true;
}

void CVWebViewController::webViewDidStartLoad(const std::shared_ptr<web::WebView>&)
{
    ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(true);
}

void CVWebViewController::webViewDidFinishLoad(const std::shared_ptr<web::WebView>&)
{
    ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(false);
    if (m_loadingPage && m_loadingPage->isAnimating())
        m_loadingPage->stopAnimating();
    offerLectureStream();
    toggleBackButton();
}

void CVWebViewController::webViewDidFailLoadWithError(const std::shared_ptr<web::WebView>&, const ns::Error&)
{
    retryVideoAddress();
}

// MARK: The header

void CVWebViewController::setupAddressBar()
{
    auto navigation = navigationController();
    const double width
        = navigation ? navigation->navigationBar()->frame().size.width : view()->bounds().size.width;

    m_headerView = ui::View::initWithFrame({ 0, 0, width, kHeaderHeight });
    m_headerView->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth);
    m_headerView->setBackgroundColor(cg::Color::rgba(0.86, 0.87, 0.87, 1));
    m_headerView->setHidden(false);

    m_addressBar = components::AddressBarView::initWithFrame(
        { kAddressBarX, kAddressBarY, width - 100, kAddressBarHeight });
    m_addressBar->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth);
    m_addressBar->setPlaceholder(kAddressPlaceholder);
    m_addressBar->setKeyboardType(ui::KeyboardTypeURL);
    m_addressBar->setKeyboardAppearance(ui::KeyboardAppearanceDark);
    m_addressBar->setDelegate(sharedAs<CVWebViewController>());
    std::weak_ptr<CVWebViewController> weakSelf = sharedAs<CVWebViewController>();
    m_addressBar->setOnReload([weakSelf] {
        if (auto self = weakSelf.lock(); self && self->m_theWeb)
            self->m_theWeb->reload();
    });

    auto close = makeHeaderButton({ 0, 5, 32, 32 }, kCloseButtonTag, kLeftAnchored);
    setButtonImages(*close, "toolbar_light_tools.png", "toolbar_light_tools_pressed.png");
    whenTapped(*close, [](C& screen) { screen.dismissModalViewControllerAnimated(true); });

    auto cancel = makeHeaderButton({ width - 55, 6, kCancelWidth, 31 }, kCancelButtonTag, kRightAnchored);
    cancel->setTitle(std::string(kHeaderCancelTitle), ui::ControlStateNormal);
    cancel->setTitleColor(cg::Color::grayColor(), ui::ControlStateNormal);
    cancel->titleLabel()->setFont(cg::Font::boldSystemFontOfSize(14));
    cancel->setAlpha(0);
    whenTapped(*cancel, [](C& screen) { screen.m_addressBar->resignFirstResponder(); });

    auto back = makeHeaderButton({ width - 64, 5, 32, 32 }, kBackButtonTag, kRightAnchored);
    setButtonImages(
        *back, "toolbar_light_back.png", "toolbar_light_back_pressed.png", "toolbar_light_back_disabled.png");
    whenTapped(*back, [](C& screen) { screen.goBack(); });

    auto forward = makeHeaderButton({ width - 36, 5, 32, 32 }, kForwardButtonTag, kRightAnchored);
    setButtonImages(*forward, "toolbar_light_forward.png", "toolbar_light_forward_pressed.png",
        "toolbar_light_forward_disabled.png");
    forward->setEnabled(false);
    whenTapped(*forward, [](C& screen) {
        if (screen.m_theWeb)
            screen.m_theWeb->goForward();
    });

    m_headerView->addSubview(m_addressBar);
    m_headerView->addSubview(close);
    m_headerView->addSubview(cancel);
    m_headerView->addSubview(back);
    m_headerView->addSubview(forward);
}

void CVWebViewController::whenTapped(ui::Button& button, std::function<void(CVWebViewController&)> action)
{
    std::weak_ptr<CVWebViewController> weakSelf = sharedAs<CVWebViewController>();
    button.addAction(
        [weakSelf, action = std::move(action)](const std::shared_ptr<ns::Object>&) {
            if (auto self = weakSelf.lock())
                action(*self);
        },
        ui::ControlEventTouchUpInside);
}

std::shared_ptr<ui::Button> CVWebViewController::makeHeaderButton(
    const cg::Rect& frame, long tag, ui::AutoresizingMask mask)
{
    auto button = ui::Button::buttonWithType(ui::ButtonTypeCustom);
    button->setFrame(frame);
    button->setTag(tag);
    button->setAutoresizingMask(mask);
    return button;
}

void CVWebViewController::setEditingHeader(bool editing)
{
    auto navigation = navigationController();
    const double width
        = navigation ? navigation->navigationBar()->frame().size.width : m_headerView->bounds().size.width;
    ui::View::beginAnimations(editing ? "toolsOff" : "animateAdBannerOff");
    for (long tag : { kCloseButtonTag, kBackButtonTag, kForwardButtonTag }) {
        if (auto button = m_headerView->viewWithTag(tag))
            button->setAlpha(editing ? 0 : 1);
    }
    auto cancel = m_headerView->viewWithTag(kCancelButtonTag);
    if (editing) {
        const cg::Rect bar = m_addressBar->frame();
        m_addressBar->setFrame({ kEditingAddressBarX, bar.origin.y, width - (cancel->frame().size.width + 20),
            bar.size.height });
    } else {
        m_addressBar->setFrame({ kAddressBarX, kAddressBarY, width - 100, kAddressBarHeight });
    }
    cancel->setAlpha(editing ? 1 : 0);
    ui::View::commitAnimations();
}

bool CVWebViewController::textFieldShouldBeginEditing(const std::shared_ptr<ui::TextField>&)
{
    setEditingHeader(true);
    return true;
}

bool CVWebViewController::textFieldShouldReturn(const std::shared_ptr<ui::TextField>& textField)
{
    // Typed escapes go out as typed; text that is no URL gives a request without one.
    if (m_theWeb)
        m_theWeb->loadRequest(requestForAddress(ensureHasHTTPPrefix(textField->text())));
    textField->resignFirstResponder();
    toggleBackButton();
    return true;
}

bool CVWebViewController::textFieldShouldEndEditing(const std::shared_ptr<ui::TextField>&)
{
    setEditingHeader(false);
    toggleBackButton();
    return true;
}

void CVWebViewController::textFieldDidEndEditing(const std::shared_ptr<ui::TextField>&)
{
    toggleBackButton();
}

void CVWebViewController::toggleBackButton()
{
    if (!m_headerView || !m_theWeb)
        return;
    if (auto back = std::dynamic_pointer_cast<ui::Control>(m_headerView->viewWithTag(kBackButtonTag)))
        back->setEnabled(m_theWeb->canGoBack());
    if (auto forward = std::dynamic_pointer_cast<ui::Control>(m_headerView->viewWithTag(kForwardButtonTag)))
        forward->setEnabled(m_theWeb->canGoForward());
}

void CVWebViewController::goBack()
{
    if (m_theWeb)
        m_theWeb->goBack();
    toggleBackButton();
}

// MARK: Rotation

void CVWebViewController::willAnimateRotationToInterfaceOrientation(
    ui::InterfaceOrientation orientation, double duration)
{
    services::TrackedViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    arrangeViewsAfterRotation();
}

void CVWebViewController::arrangeViewsAfterRotation()
{
    auto navigation = navigationController();
    if (!m_theWeb || !navigation)
        return;
    m_theWeb->setFrame(
        RotatedPageFrame::pageFrame(m_theWeb->frame(), navigation->navigationBar()->frame().size.height));
}

// MARK: The media sheet

void CVWebViewController::showMenuForVideo(bool)
{
    auto sheet = ui::ActionSheet::initWithTitle(kMediaSheetTitle, sharedAs<CVWebViewController>(),
        ns::localizedString(kCancelKey), std::nullopt, { kMakeToneTitle });
    sheet->showInView(view());
}

void CVWebViewController::actionSheetClickedButtonAtIndex(
    const std::shared_ptr<ui::ActionSheet>& actionSheet, long buttonIndex)
{
    if (actionSheet->buttonTitleAtIndex(buttonIndex) != kMakeToneTitle)
        return;
    if (m_theWeb)
        m_theWeb->stopLoading();
    ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(false);
    downloadButtonPressed();
    m_string.reset();
}

// MARK: Downloads

void CVWebViewController::downloadButtonPressed()
{
    addDownloadWithDirectory(kDownloadsFolder);
}

void CVWebViewController::addDownloadWithDirectory(const std::string& folder)
{
    // Only for its suggested file name: the server's response plays no part in it.
    const auto naming = m_downloadURL && m_downloadMimeType
        ? net::URLResponse::initWithURLMIMETypeExpectedContentLengthTextEncodingName(
            m_downloadURL, m_downloadMimeType, -1, std::nullopt)
        : net::URLResponse::initWithURLMIMETypeExpectedContentLengthTextEncodingName(
            m_string ? ns::URL::URLWithString(*m_string) : std::nullopt, std::string(kUnknownMimeType), -1,
            std::nullopt);

    auto overlay = components::BarProgressOverlay::showHUDAddedTo(view(), true);
    overlay->setLabelText(kDownloadingText);
    overlay->setMode(components::BarProgressOverlayMode::DeterminateHorizontalBar);
    overlay->show(true);

    const std::string path = ns::stringByAppendingPathComponent(folder, naming->suggestedFilename());
    auto operation = net::DownloadOperation::initWithRequest(net::URLRequest::requestWithURL(naming->URL()));
    operation->setOutputStream(ns::OutputStream::outputStreamToFileAtPath(path, false));
    // The hide waits for a later pass, so that the notification's observers have run by then.
    auto hideLater = [](const std::shared_ptr<components::BarProgressOverlay>& hud) {
        ns::dispatchAsyncMain([hud] { hud->hide(false); });
    };
    operation->setCompletionBlockWithSuccessFailure(
        [self = sharedAs<CVWebViewController>(), overlay, path, hideLater](
            const std::shared_ptr<net::DownloadOperation>&, const std::shared_ptr<net::HTTPURLResponse>&) {
            ns::logf("Successfully downloaded file to {}", path);
            hideLater(overlay);
            self->showMakerWithPath(ns::URL::fileURLWithPath(path));
        },
        [overlay, hideLater](const std::shared_ptr<net::DownloadOperation>&, const ns::Error& error) {
            ns::logf("Error: {}", error.description());
            hideLater(overlay);
        });
    BarProgressOverlayDownloadProgress::setProgressWithDownloadProgressOfOperation(overlay, operation, false);
    operation->start();
}

void CVWebViewController::showMakerWithPath(const ns::URL& fileURL)
{
    ns::NotificationCenter::defaultCenter().postNotificationName(
        std::string(MP3_DOWNLOADED_NOTIFICATION), std::any(fileURL));
}

// MARK: Site rules

std::optional<std::string> CVWebViewController::currentAddress() const
{
    const auto& request = m_theWeb ? m_theWeb->request() : std::nullopt;
    if (!request || !request->URL())
        return std::nullopt;
    return request->URL()->absoluteString();
}

void CVWebViewController::offerLectureStream()
{
    const auto settings = SiteRuleSettings::current();
    const auto address = currentAddress();
    if (!address || !SiteRules::isLecturePlayPage(*address, settings))
        return;
    auto link = SiteRules::lectureStreamLink(
        m_theWeb->stringByEvaluatingJavaScriptFromString(web::WebView::kDocumentHTMLScript), settings);
    if (!link)
        return;
    m_string = std::move(link);
    showMenuForVideo(true);
}

void CVWebViewController::retryVideoAddress()
{
    const auto address = currentAddress();
    if (!address)
        return;
    auto retry = SiteRules::videoRetryAddress(*address, SiteRuleSettings::current());
    // The engine may go on reporting the ".mp4" address after its retry has failed too.
    if (!retry || !m_retriedVideoAddresses.insert(*address).second)
        return;
    m_string = *retry;
    m_theWeb->stopLoading();
    m_theWeb->loadRequest(requestForAddress(*m_string));
}

// MARK: Operations for the interface file

void CVWebViewController::loadAddress(const std::string& address)
{
    if (m_theWeb)
        m_theWeb->loadRequest(requestForAddress(address));
}

void CVWebViewController::goToHomePage()
{
    loadAddress(homePage());
}

void CVWebViewController::loadUrl()
{
    if (m_initialUrl)
        loadAddress(*m_initialUrl);
    else if (m_theWeb)
        m_theWeb->loadRequest(net::URLRequest::requestWithURL(std::nullopt));
}

void CVWebViewController::showDemo()
{
    loadAddress(std::string(AppSettings::kPublisherServer) + kDemoPath);
}

void CVWebViewController::addToFavoritesPressed()
{
    auto alert = ui::AlertView::initWithTitle(std::string(kBookmarkTitle), std::string(kBookmarkMessage),
        sharedAs<CVWebViewController>(), std::string(kHeaderCancelTitle), { kBookmarkAdd });
    alert->setAlertViewStyle(ui::AlertViewStylePlainTextInput);
    alert->show();
}

void CVWebViewController::alertViewWillDismissWithButtonIndex(
    const std::shared_ptr<ui::AlertView>& alertView, long buttonIndex)
{
    if (alertView->buttonTitleAtIndex(buttonIndex) != kBookmarkAdd)
        return;
    auto field = alertView->textFieldAtIndex(0);
    const std::string name = field ? field->text() : std::string();
    const std::string address = currentAddress().value_or(std::string());
    // Bookmarks are not kept: the one made is only said in the log.
    ns::logf("Bookmark \"{}\": {}", name, address);
}

void CVWebViewController::downloadEmbededVideo(const std::shared_ptr<ns::Object>& sender)
{
    auto button = std::dynamic_pointer_cast<ui::View>(sender);
    auto holder = button && button->superview() ? button->superview()->superview() : nullptr;
    if (!holder)
        return;
    const cg::Size size = holder->bounds().size;
    auto notice = ui::View::initWithFrame({ (size.width - kNoticeWidth) * 0.5,
        (size.height - kNoticeHeight) * 0.5, kNoticeWidth, kNoticeHeight });
    notice->setOpaque(false);
    notice->setCornerRadius(5);
    notice->setBackgroundColor(cg::Color::blackColor().colorWithAlphaComponent(0.8));
    notice->setTag(kDownloadNoticeTag);
    notice->setAutoresizingMask(kFlexibleMargins);

    auto closeBox = ui::Button::buttonWithType(ui::ButtonTypeCustom);
    closeBox->setFrame({ -10, -10, 44, 44 });
    if (auto image = cg::Image::imageNamed("closebox.png"))
        closeBox->setBackgroundImage(image->stretchableImageWithLeftCapWidth(44, 44), ui::ControlStateNormal);
    closeBox->addTarget(sharedAs<CVWebViewController>(), &CVWebViewController::removeDownloadNotice,
        ui::ControlEventTouchUpInside);
    notice->addSubview(closeBox);

    auto label = ui::Label::initWithFrame({ 3, 3, 194, 50 });
    label->setBackgroundColor(cg::Color::clearColor());
    label->setTextColor(cg::Color::whiteColor());
    label->setTextAlignment(ui::TextAlignmentCenter);
    label->setLineBreakMode(ui::LineBreakByWordWrapping);
    label->setFont(cg::Font::systemFontOfSize(14));
    label->setNumberOfLines(0);
    label->setText(std::string(kNoticeText));
    notice->addSubview(label);

    holder->addSubview(notice);
}

void CVWebViewController::removeDownloadNotice(const std::shared_ptr<ns::Object>& sender)
{
    if (auto button = std::dynamic_pointer_cast<ui::View>(sender); button && button->superview())
        button->superview()->removeFromSuperview();
}
