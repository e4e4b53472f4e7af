/*
 * A two-thumb range control over a value scale from m_minValue to m_maxValue. It draws a
 * full-width bar, a range image between the thumbs, and a progress image inside that range.
 * offsetOf maps values to whole points. Pan gestures turn point movement back into values through
 * the clamping setters. Each layout places the views and publishes the thumb centres under the
 * "leftThumbPosition" and "rightThumbPosition" keys, which valueForKey also serves. Both
 * initialisers end in setup, which needs shared_from_this, so a control must be created through
 * its factories.
 */
#include "Editor/SpanrailWithProgress/SpanrailWithProgress.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/ClassRegistry.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/NibBindings.h"
#include "platform/uikit/PanGestureRecognizer.h"

namespace {

constexpr double kBarHeight = 30.0;
constexpr double kBarRise = 5.0; // the bars' top edge lies this far above the vertical middle

// A fraction of a width in whole points: computed in double, narrowed to single precision and
// floored; not-a-number counts as 0.
double wholePoints(double fraction, double width)
{
    // Example: fraction 0.25 over a 301-point width gives 75.25, floored to 75. When min equals
    // max, the fraction is 0/0 and the result reads as 0.
    double points = static_cast<double>(std::floor(static_cast<float>(fraction * width)));
    return std::isnan(points) ? 0.0 : points;
}

}

std::shared_ptr<SpanrailWithProgress> SpanrailWithProgress::initWithFrame(const cg::Rect& frame)
{
    // The shared pointer must own the control before setup runs, because setup calls
    // shared_from_this.
    auto control = std::shared_ptr<SpanrailWithProgress>(new SpanrailWithProgress());
    control->initializeWithFrame(frame);
    return control;
}

std::shared_ptr<SpanrailWithProgress> SpanrailWithProgress::initWithCoder(const ui::Coder& coder)
{
    auto control = std::shared_ptr<SpanrailWithProgress>(new SpanrailWithProgress());
    control->initializeWithCoder(coder);
    return control;
}

void SpanrailWithProgress::registerClass()
{
    ui::registerViewClass<SpanrailWithProgress>("SpanrailWithProgress");
}

void SpanrailWithProgress::initializeWithFrame(const cg::Rect& frame)
{
    ui::Control::initializeWithFrame(frame);
    setup();
}

void SpanrailWithProgress::initializeWithCoder(const ui::Coder& coder)
{
    ui::Control::initializeWithCoder(coder);
    setup();
}

void SpanrailWithProgress::declareBindings(ui::NibBindings& bindings)
{
    ui::Control::declareBindings(bindings);
    using Setter = void (SpanrailWithProgress::*)(std::shared_ptr<ui::ImageView>);
    // The casts pick the overloads that take an image view, not the ones that take an image.
    bindings.outlet("slider", static_cast<Setter>(&SpanrailWithProgress::setSlider));
    bindings.outlet("rangeImage", static_cast<Setter>(&SpanrailWithProgress::setRangeImage));
    bindings.outlet("progressImage", static_cast<Setter>(&SpanrailWithProgress::setProgressImage));
}

std::shared_ptr<ui::ImageView> SpanrailWithProgress::makeThumb(ui::ImagePtr image)
{
    // Each thumb is 12 points wider than its image and twice the image width tall. Centre content
    // mode keeps the image from being stretched. Interaction is enabled so that the pan recognizer
    // added in setup can receive touches.
    auto thumb = ui::ImageView::initWithFrame({ 0, 0, m_thumbSize + 12, 2 * m_thumbSize });
    thumb->setImage(std::move(image));
    thumb->setUserInteractionEnabled(true);
    thumb->setContentMode(ui::ViewContentModeCenter);
    addSubview(thumb);
    return thumb;
}

void SpanrailWithProgress::setup()
{
    // Both initialisers lead here; a decoding initialiser that builds on the frame one must
    // not set the control up twice.
    if (m_isSetUp)
        return;
    m_isSetUp = true;

    // A maximum still at 0 becomes 100, so an unset scale reads 0 to 100 when the minimum is 0.
    if (m_maxValue == 0.0)
        m_maxValue = 100.0;
    m_leftValue = m_minValue;
    m_rightValue = m_maxValue;

    // Outlets decoded before setup are added to the view here.
    for (auto* view : { &m_slider, &m_rangeImage, &m_progressImage }) {
        if (*view)
            addSubview(*view);
    }

    auto thumbImage = cg::Image::imageNamed("sliderButton");
    // The thumb size is the image's width, or 0 when the image is missing. Every offset depends on
    // this through usableWidth.
    m_thumbSize = thumbImage ? thumbImage->size().width : 0.0;

    auto self = std::static_pointer_cast<SpanrailWithProgress>(shared_from_this());
    m_leftThumb = makeThumb(thumbImage);
    m_leftThumb->addGestureRecognizer(ui::PanGestureRecognizer::initWithTarget(self, &SpanrailWithProgress::handleLeftPan));
    m_rightThumb = makeThumb(thumbImage);
    m_rightThumb->addGestureRecognizer(ui::PanGestureRecognizer::initWithTarget(self, &SpanrailWithProgress::handleRightPan));

    // This publishes the thumbs' first centres, still where makeThumb placed them, before any
    // layout.
    setLeftThumbPosition(m_leftThumb->center());
    setRightThumbPosition(m_rightThumb->center());

    // Example: width 320 and thumb size 20 give a usable width of 300. The leftmost point is x 10
    // and the rightmost is x 310.
    double halfHeight = frame().size.height / 2;
    setLeftMostPosition({ m_thumbSize / 2 + offsetOf(m_minValue), halfHeight });
    setRightMostPosition({ m_thumbSize / 2 + offsetOf(m_maxValue), halfHeight });

    ns::logf("leftThumb: {:f}", m_leftThumb->center().x);
    ns::logf("rightThumb: {:f}", m_rightThumb->center().x);
}

double SpanrailWithProgress::usableWidth() const
{
    return frame().size.width - m_thumbSize;
}

double SpanrailWithProgress::offsetOf(double value) const
{
    // With a scale of 0 to 100 and a usable width of 300, a value of 25 lies 75 points from the
    // left end.
    return wholePoints((value - m_minValue) / (m_maxValue - m_minValue), usableWidth());
}

void SpanrailWithProgress::layoutSubviews()
{
    ui::Control::layoutSubviews();
    double half = m_thumbSize / 2;
    double middle = frame().size.height / 2;
    double left = offsetOf(m_leftValue);
    double right = offsetOf(m_rightValue);

    // The bar starts half a thumb in and spans the usable width. It is 30 tall, with its top 5
    // points above the middle.
    if (m_slider)
        m_slider->setFrame({ half, middle - kBarRise, usableWidth(), kBarHeight });
    if (m_rangeImage && showRange())
        m_rangeImage->setFrame({ half + left, middle - kBarRise, right - left, kBarHeight });
    if (m_progressImage && showProgress()) {
        // The progress width is measured within the range, not the whole bar. With left 20, right
        // 60 and progress 40, the progress bar fills half of the range's width.
        double progress = wholePoints((m_currentProgressValue - m_leftValue) / (m_rightValue - m_leftValue), right - left);
        m_progressImage->setFrame({ half + left, middle - kBarRise, progress, kBarHeight });
    }
    m_leftThumb->setCenter({ half + left, middle });
    m_rightThumb->setCenter({ half + right, middle });

    // Observers read the thumbs' positions from these keys after every layout.
    setLeftThumbPosition(m_leftThumb->center());
    setRightThumbPosition(m_rightThumb->center());
}

// A thumb that comes within the minimum range of the other pushes it along, up to the end of the
// scale, and then stops short of it. The other thumb is moved here, not through its own setter:
// thumbs that already stand closer than the range (it was raised after they were placed) would
// otherwise push each other back and forth without end.
void SpanrailWithProgress::setLeftValue(double value)
{
    value = std::max(value, m_minValue);
    // Example: a scale of 0 to 100 with minRange 10 and right at 50. Setting left to 45 pushes
    // right to 55, and left stays 45. With right already at 100, setting left to 95 stops it at
    // 90.
    if (value > m_rightValue - m_minRange) {
        if (m_rightValue < m_maxValue)
            m_rightValue = std::min(value + m_minRange, m_maxValue);
        value = std::max(std::min(value, m_rightValue - m_minRange), m_minValue);
    }
    m_leftValue = value;
    setNeedsLayout();
}

void SpanrailWithProgress::setRightValue(double value)
{
    value = std::min(value, m_maxValue);
    // Same rule mirrored: with left at 0 and minRange 10, a right value of 5 rises to 10.
    if (value < m_leftValue + m_minRange) {
        if (m_leftValue > m_minValue)
            m_leftValue = std::max(value - m_minRange, m_minValue);
        value = std::min(std::max(value, m_leftValue + m_minRange), m_maxValue);
    }
    m_rightValue = value;
    setNeedsLayout();
}

void SpanrailWithProgress::setMinValue(double value)
{
    // Thumbs below the new minimum are pulled up to it. Their minimum range is not re-applied
    // here.
    m_minValue = value;
    if (m_leftValue < value)
        m_leftValue = value;
    if (m_rightValue < value)
        m_rightValue = value;
    setNeedsLayout();
}

void SpanrailWithProgress::setMaxValue(double value)
{
    // Thumbs above the new maximum are pulled down to it.
    m_maxValue = value;
    if (m_leftValue > value)
        m_leftValue = value;
    if (m_rightValue > value)
        m_rightValue = value;
    setNeedsLayout();
}

void SpanrailWithProgress::setCurrentProgressValue(double value)
{
    // Between the two ends of the scale, whichever way round they were set.
    m_currentProgressValue = std::clamp(value, std::min(m_minValue, m_maxValue), std::max(m_minValue, m_maxValue));
    setNeedsLayout();
}

// A view that is absent reads as not hidden, so its bar counts as shown.
bool SpanrailWithProgress::showThumbs() const { return !(m_leftThumb && m_leftThumb->isHidden()); }
bool SpanrailWithProgress::showRange() const { return !(m_rangeImage && m_rangeImage->isHidden()); }
bool SpanrailWithProgress::showProgress() const { return !(m_progressImage && m_progressImage->isHidden()); }

void SpanrailWithProgress::setShowThumbs(bool show)
{
    // Both thumbs are dereferenced, so this must be called only after setup has created them.
    m_leftThumb->setHidden(!show);
    m_rightThumb->setHidden(!show);
}

void SpanrailWithProgress::setShowRange(bool show)
{
    if (m_rangeImage)
        m_rangeImage->setHidden(!show);
}

void SpanrailWithProgress::setShowProgress(bool show)
{
    if (m_progressImage)
        m_progressImage->setHidden(!show);
}

void SpanrailWithProgress::setSliderImage(ui::ImagePtr image)
{
    if (m_slider)
        m_slider->setImage(std::move(image));
}

void SpanrailWithProgress::setRangeImage(ui::ImagePtr image)
{
    if (m_rangeImage)
        m_rangeImage->setImage(std::move(image));
}

void SpanrailWithProgress::setDisplayMode(std::int32_t mode)
{
    auto progressBar = [this](const char* name) {
        if (!m_progressImage)
            return;
        auto image = cg::Image::imageNamed(name);
        m_progressImage->setImage(image ? image->stretchableImageWithLeftCapWidth(5, 4) : nullptr);
    };
    // Mode 0 shows only the progress image, mode 1 shows the thumbs and range, and mode 2 shows
    // all three. Any other mode only triggers a re-layout. Cap widths 5 and 4 keep the bar's ends
    // from stretching.
    switch (mode) {
    case 0:
        setShowThumbs(false);
        setShowRange(false);
        setShowProgress(true);
        progressBar("Spanrail.bundle/SpanrailRed.png");
        break;
    case 1:
        setShowThumbs(true);
        setShowRange(true);
        setShowProgress(false);
        break;
    case 2:
        setShowThumbs(true);
        setShowRange(true);
        setShowProgress(true);
        progressBar("Spanrail.bundle/progress.png");
        break;
    default:
        break;
    }
    setNeedsLayout();
}

void SpanrailWithProgress::applyTranslation(const std::shared_ptr<ui::PanGestureRecognizer>& recognizer, bool left)
{
    if (!recognizer)
        return;
    auto state = recognizer->state();
    // Only the began and changed states move a thumb; an ended pan changes nothing.
    if (state != ui::GestureRecognizerStateBegan && state != ui::GestureRecognizerStateChanged)
        return;
    auto self = std::static_pointer_cast<const ui::View>(shared_from_this());
    double x = recognizer->translationInView(self).x;
    // Points become value units. With a scale of 0 to 100 and a usable width of 300, a 30-point
    // drag changes the value by 10.
    double change = (m_maxValue - m_minValue) * (x / usableWidth());
    if (left)
        setLeftValue(m_leftValue + change);
    else
        setRightValue(m_rightValue + change);
    // Resetting the translation makes the next call report only the movement since this one, so
    // drags add up step by step.
    recognizer->setTranslation({ 0, 0 }, self);
    sendActionsForControlEvents(ui::ControlEventValueChanged);
}

void SpanrailWithProgress::handleLeftPan(const std::shared_ptr<ui::PanGestureRecognizer>& recognizer)
{
    applyTranslation(recognizer, true);
}

void SpanrailWithProgress::handleRightPan(const std::shared_ptr<ui::PanGestureRecognizer>& recognizer)
{
    applyTranslation(recognizer, false);
}

void SpanrailWithProgress::setLeftThumbPosition(cg::Point position)
{
    // The field is changed under its key, which is the key the editor observes.
    changeValueForKey("leftThumbPosition", m_leftThumbPosition, position);
}

void SpanrailWithProgress::setRightThumbPosition(cg::Point position)
{
    changeValueForKey("rightThumbPosition", m_rightThumbPosition, position);
}

void SpanrailWithProgress::setLeftMostPosition(cg::Point position)
{
    changeValueForKey("leftMostPosition", m_leftMostPosition, position);
}

void SpanrailWithProgress::setRightMostPosition(cg::Point position)
{
    changeValueForKey("rightMostPosition", m_rightMostPosition, position);
}

// Only the four position keys are answered here; every other key goes to the base control.
std::any SpanrailWithProgress::valueForKey(const std::string& key) const
{
    if (key == "leftThumbPosition")
        return m_leftThumbPosition;
    if (key == "rightThumbPosition")
        return m_rightThumbPosition;
    if (key == "leftMostPosition")
        return m_leftMostPosition;
    if (key == "rightMostPosition")
        return m_rightMostPosition;
    return ui::Control::valueForKey(key);
}
