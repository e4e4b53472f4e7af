#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/Point.h"
#include "platform/uikit/Control.h"
#include "platform/uikit/Image.h"

namespace ui {
class ImageView;
class PanGestureRecognizer;
}

// The editor's two-thumb range slider. It keeps a left and a right value on a scale
// (0 to 100 unless set), at least `minRange` apart, draws a track, a bar between the thumbs and
// an optional progress bar, and publishes the centres of its thumbs as the observable
// properties "leftThumbPosition" and "rightThumbPosition" on every layout pass, left first.
//
// The track, range bar and progress bar are outlets that the interface file may supply (as
// subviews of the control); an absent one is simply not drawn. The thumbs are made here and lie
// above the bars, the right one on top.
class SpanrailWithProgress : public ui::Control {
public:
    static std::shared_ptr<SpanrailWithProgress> initWithFrame(const cg::Rect& frame);
    static std::shared_ptr<SpanrailWithProgress> initWithCoder(const ui::Coder& coder);

    // Registers the class under its name for interface files.
    static void registerClass();

    // Values.
    double leftValue() const { return m_leftValue; }
    double rightValue() const { return m_rightValue; }
    void setLeftValue(double value);
    void setRightValue(double value);
    double minValue() const { return m_minValue; }
    void setMinValue(double value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    double currentProgressValue() const { return m_currentProgressValue; }
    void setCurrentProgressValue(double value);
    double minRange() const { return m_minRange; }
    void setMinRange(double range) { m_minRange = range; }
    double maxRange() const { return m_maxRange; }
    void setMaxRange(double range) { m_maxRange = range; }

    // Visibility of the thumbs, the range bar and the progress bar (their views' hidden flags).
    bool showThumbs() const;
    void setShowThumbs(bool show);
    bool showRange() const;
    void setShowRange(bool show);
    bool showProgress() const;
    void setShowProgress(bool show);

    // 0: progress only (red bar); 1: thumbs and range; 2: thumbs, range and progress.
    void setDisplayMode(std::int32_t mode);

    void setSliderImage(ui::ImagePtr image);
    void setRangeImage(ui::ImagePtr image);

    // Outlets.
    const std::shared_ptr<ui::ImageView>& slider() const { return m_slider; }
    void setSlider(std::shared_ptr<ui::ImageView> view) { m_slider = std::move(view); }
    const std::shared_ptr<ui::ImageView>& rangeImage() const { return m_rangeImage; }
    void setRangeImage(std::shared_ptr<ui::ImageView> view) { m_rangeImage = std::move(view); }
    const std::shared_ptr<ui::ImageView>& progressImage() const { return m_progressImage; }
    void setProgressImage(std::shared_ptr<ui::ImageView> view) { m_progressImage = std::move(view); }
    const std::shared_ptr<ui::ImageView>& leftThumb() const { return m_leftThumb; }
    const std::shared_ptr<ui::ImageView>& rightThumb() const { return m_rightThumb; }

    // Thumb centres in the control's coordinates; each write notifies observers.
    cg::Point leftThumbPosition() const { return m_leftThumbPosition; }
    void setLeftThumbPosition(cg::Point position);
    cg::Point rightThumbPosition() const { return m_rightThumbPosition; }
    void setRightThumbPosition(cg::Point position);
    // Where a thumb centre at the scale's ends lies, fixed at set-up.
    cg::Point leftMostPosition() const { return m_leftMostPosition; }
    void setLeftMostPosition(cg::Point position);
    cg::Point rightMostPosition() const { return m_rightMostPosition; }
    void setRightMostPosition(cg::Point position);

    double SPANRAIL_THUMB_SIZE() const { return m_thumbSize; }
    void setSPANRAIL_THUMB_SIZE(double size) { m_thumbSize = size; }

    void handleLeftPan(const std::shared_ptr<ui::PanGestureRecognizer>& recognizer);
    void handleRightPan(const std::shared_ptr<ui::PanGestureRecognizer>& recognizer);

    void layoutSubviews() override;
    std::any valueForKey(const std::string& key) const override;
    void declareBindings(ui::NibBindings& bindings) override;

protected:
    SpanrailWithProgress() = default;
    void initializeWithFrame(const cg::Rect& frame) override;
    void initializeWithCoder(const ui::Coder& coder) override;

private:
    void setup();
    std::shared_ptr<ui::ImageView> makeThumb(ui::ImagePtr image);
    // Whole points of the usable width from the scale's start to `value`.
    double offsetOf(double value) const;
    double usableWidth() const;
    void applyTranslation(const std::shared_ptr<ui::PanGestureRecognizer>& recognizer, bool left);

    std::shared_ptr<ui::ImageView> m_slider;
    std::shared_ptr<ui::ImageView> m_progressImage;
    std::shared_ptr<ui::ImageView> m_rangeImage;
    std::shared_ptr<ui::ImageView> m_leftThumb;
    std::shared_ptr<ui::ImageView> m_rightThumb;
    double m_minValue = 0.0;
    double m_maxValue = 0.0;
    double m_currentProgressValue = 0.0;
    double m_leftValue = 0.0;
    double m_rightValue = 0.0;
    double m_thumbSize = 0.0;
    double m_minRange = 0.0;
    double m_maxRange = 0.0;
    cg::Point m_leftThumbPosition;
    cg::Point m_rightThumbPosition;
    cg::Point m_leftMostPosition;
    cg::Point m_rightMostPosition;
    bool m_isSetUp = false;
};
