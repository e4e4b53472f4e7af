#include "BrowserVC/CVWebView.h"

#include "BrowserVC/UIWebView+UserAgent.h"
#include "platform/uikit/ClassRegistry.h"
#include "platform/web/PolicyDecisionListener.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The media types that are never shown, compared exactly.
constexpr std::array<std::string_view, 3> kMediaTypes { "video/mp4", "audio/mp3", "audio/mpeg" };

bool isMediaType(const std::optional<std::string>& type)
{
    return type && std::find(kMediaTypes.begin(), kMediaTypes.end(), *type) != kMediaTypes.end();
}

}

std::shared_ptr<CVWebView> CVWebView::initWithFrame(const cg::Rect& frame)
{
    auto view = std::shared_ptr<CVWebView>(new CVWebView());
    view->initializeWithFrame(frame);
    return view;
}

std::shared_ptr<CVWebView> CVWebView::initWithCoder(const ui::Coder& coder)
{
    auto view = std::shared_ptr<CVWebView>(new CVWebView());
    view->initializeWithCoder(coder);
    return view;
}

void CVWebView::registerClass()
{
    ui::registerViewClass<CVWebView>("CVWebView");
}

void CVWebView::loadRequest(const net::URLRequest& request)
{
    m_appRequestCall = true;
    web::WebView::loadRequest(request);
}

void CVWebView::reload()
{
    m_appRequestCall = true;
    web::WebView::reload();
}

void CVWebView::goBack()
{
    m_appRequestCall = true;
    web::WebView::goBack();
}

void CVWebView::goForward()
{
    m_appRequestCall = true;
    web::WebView::goForward();
}

void CVWebView::webViewDecidePolicyForMIMETypeRequestFrameDecisionListener(
    const std::optional<std::string>& type, const net::URLRequest& request, const web::WebFrame&,
    const std::shared_ptr<web::PolicyDecisionListener>& listener)
{
    auto media = std::dynamic_pointer_cast<CVWebViewMediaDelegate>(delegate());
    if (media) {
        media->setDownloadURL(std::nullopt);
        media->setDownloadMimeType(std::nullopt);
    }
    if (!isMediaType(type)) {
        listener->use();
        return;
    }
    listener->ignore();
    if (!media)
        return;
    media->setString(
        request.URL() ? std::optional<std::string>(request.URL()->absoluteString()) : std::nullopt);
    media->setDownloadURL(request.URL());
    media->setDownloadMimeType(type);
    media->showMenuForVideo(true);
}

void CVWebView::setUserAgent(const std::string& agent)
{
    setCustomUserAgent(agent);
}

void CVWebView::setDesktopAgent()
{
    setUserAgent(kDesktopAgent);
}

void CVWebView::setDefaultAgent()
{
    setUserAgent(UIWebViewUserAgent::markedUserAgent());
}
