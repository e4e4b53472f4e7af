/*
 * Declares the enums, flag sets, bar metrics, animation durations and notification names that the
 * interface classes share. Flag sets are unsigned bit enums paired with an unsigned alias, so
 * values combined with | keep a named type. Plain choices are int enums with explicit numbers, so
 * a decoded integer or a decoded name's position maps straight onto them.
 */
#pragma once

// The user interface layer's constants, with the platform's numeric values so that flags read
// from interface files or written as numbers (a mask of 45, a control event of 64) mean the same.

namespace ui {

// Control events: flags, combined with |.
using ControlEvents = unsigned;
// Touch events use bits 0–8, value changes use bit 12, and editing events use bits 16–19; no flag
// is defined for bits 9–11 or 13–15.
enum ControlEvent : unsigned {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDownRepeat = 1u << 1,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchDragEnter = 1u << 4,
    ControlEventTouchDragExit = 1u << 5,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    ControlEventEditingDidBegin = 1u << 16,
    ControlEventEditingChanged = 1u << 17,
    ControlEventEditingDidEnd = 1u << 18,
    ControlEventEditingDidEndOnExit = 1u << 19,
    // 0xFFF covers bits 0–11: every touch event above, but not ValueChanged, which is bit 12
    // (0x1000).
    ControlEventAllTouchEvents = 0x00000FFFu,
    // 0xF0000 covers bits 16–19, exactly the four editing events.
    ControlEventAllEditingEvents = 0x000F0000u,
    // The top two nibbles are reserved: bits 24–27 here and bits 28–31 on the next line.
    ControlEventApplicationReserved = 0x0F000000u,
    ControlEventSystemReserved = 0xF0000000u,
    ControlEventAllEvents = 0xFFFFFFFFu,
};

// Control states: flags, combined with |.
using ControlState = unsigned;
enum ControlStateFlag : unsigned {
    // Normal is 0, the absence of every flag, so state & ControlStateNormal is always 0; test for
    // Normal with == instead.
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
};

// How a view follows its superview's size: flags, combined with |.
using AutoresizingMask = unsigned;
// Bits 0–2 cover the horizontal axis and bits 3–5 the vertical. View::initializeWithCoder sets bit
// n for the name at index n of its name list, so that list must keep this order.
enum ViewAutoresizing : unsigned {
    ViewAutoresizingNone = 0,
    ViewAutoresizingFlexibleLeftMargin = 1u << 0,
    ViewAutoresizingFlexibleWidth = 1u << 1,
    ViewAutoresizingFlexibleRightMargin = 1u << 2,
    ViewAutoresizingFlexibleTopMargin = 1u << 3,
    ViewAutoresizingFlexibleHeight = 1u << 4,
    ViewAutoresizingFlexibleBottomMargin = 1u << 5,
};

// In View.cpp only Redraw is consulted: with Redraw, a change of bounds size also requests
// display.
enum ViewContentMode : int {
    ViewContentModeScaleToFill = 0,
    ViewContentModeScaleAspectFit = 1,
    ViewContentModeScaleAspectFill = 2,
    ViewContentModeRedraw = 3,
    ViewContentModeCenter = 4,
    ViewContentModeTop = 5,
    ViewContentModeBottom = 6,
    ViewContentModeLeft = 7,
    ViewContentModeRight = 8,
    ViewContentModeTopLeft = 9,
    ViewContentModeTopRight = 10,
    ViewContentModeBottomLeft = 11,
    ViewContentModeBottomRight = 12,
};

enum StatusBarStyle : int {
    StatusBarStyleDefault = 0,
    StatusBarStyleLightContent = 1,
    StatusBarStyleBlackOpaque = 2,
};

enum ModalPresentationStyle : int {
    ModalPresentationFullScreen = 0,
    ModalPresentationPageSheet = 1,
    ModalPresentationFormSheet = 2,
    ModalPresentationCurrentContext = 3,
};

// Values 1–4 also serve as shift amounts for the orientation masks below, so Unknown (0) has no
// mask bit.
enum InterfaceOrientation : int {
    InterfaceOrientationUnknown = 0,
    InterfaceOrientationPortrait = 1,
    InterfaceOrientationPortraitUpsideDown = 2,
    InterfaceOrientationLandscapeRight = 3,
    InterfaceOrientationLandscapeLeft = 4,
};

// Sets of orientations: flags, combined with |.
using InterfaceOrientationMask = unsigned;
enum InterfaceOrientationMaskFlag : unsigned {
    InterfaceOrientationMaskPortrait = 1u << InterfaceOrientationPortrait,
    InterfaceOrientationMaskLandscapeLeft = 1u << InterfaceOrientationLandscapeLeft,
    InterfaceOrientationMaskLandscapeRight = 1u << InterfaceOrientationLandscapeRight,
    InterfaceOrientationMaskPortraitUpsideDown = 1u << InterfaceOrientationPortraitUpsideDown,
    InterfaceOrientationMaskLandscape = (1u << InterfaceOrientationLandscapeLeft) | (1u << InterfaceOrientationLandscapeRight),
    // 30 = 2 | 4 | 8 | 16: all four orientations.
    InterfaceOrientationMaskAll = 30,
    // 26 = 2 | 8 | 16: portrait and both landscapes, without upside-down's 4.
    InterfaceOrientationMaskAllButUpsideDown = 26,
};

// Unknown and both portrait orientations give false.
constexpr bool isLandscape(InterfaceOrientation o)
{
    return o == InterfaceOrientationLandscapeLeft || o == InterfaceOrientationLandscapeRight;
}

enum ButtonType : int {
    ButtonTypeCustom = 0,
    ButtonTypeRoundedRect = 1,
    // RoundedRect and System share the value 1, so they cannot both appear as cases in one switch,
    // and a decoded 1 is both.
    ButtonTypeSystem = 1,
    ButtonTypeDetailDisclosure = 2,
    ButtonTypeInfoLight = 3,
    ButtonTypeInfoDark = 4,
    ButtonTypeContactAdd = 5,
};

enum TextAlignment : int {
    TextAlignmentLeft = 0,
    TextAlignmentCenter = 1,
    TextAlignmentRight = 2,
};

enum LineBreakMode : int {
    LineBreakByWordWrapping = 0,
    LineBreakByCharWrapping = 1,
    LineBreakByClipping = 2,
    LineBreakByTruncatingHead = 3,
    LineBreakByTruncatingTail = 4,
    LineBreakByTruncatingMiddle = 5,
};

enum TextBorderStyle : int {
    TextBorderStyleNone = 0,
    TextBorderStyleLine = 1,
    TextBorderStyleBezel = 2,
    TextBorderStyleRoundedRect = 3,
};

enum TextFieldViewMode : int {
    TextFieldViewModeNever = 0,
    TextFieldViewModeWhileEditing = 1,
    TextFieldViewModeUnlessEditing = 2,
    TextFieldViewModeAlways = 3,
};

enum KeyboardType : int {
    KeyboardTypeDefault = 0,
    KeyboardTypeASCIICapable = 1,
    KeyboardTypeNumbersAndPunctuation = 2,
    KeyboardTypeURL = 3,
    KeyboardTypeNumberPad = 4,
    KeyboardTypePhonePad = 5,
    KeyboardTypeNamePhonePad = 6,
    KeyboardTypeEmailAddress = 7,
    KeyboardTypeDecimalPad = 8,
    KeyboardTypeTwitter = 9,
    KeyboardTypeWebSearch = 10,
};

enum KeyboardAppearance : int {
    KeyboardAppearanceDefault = 0,
    KeyboardAppearanceDark = 1,
    KeyboardAppearanceLight = 2,
};

enum ReturnKeyType : int {
    ReturnKeyDefault = 0,
    ReturnKeyGo = 1,
    ReturnKeyGoogle = 2,
    ReturnKeyJoin = 3,
    ReturnKeyNext = 4,
    ReturnKeyRoute = 5,
    ReturnKeySearch = 6,
    ReturnKeySend = 7,
    ReturnKeyYahoo = 8,
    ReturnKeyDone = 9,
    ReturnKeyEmergencyCall = 10,
};

enum ActivityIndicatorViewStyle : int {
    ActivityIndicatorViewStyleWhiteLarge = 0,
    ActivityIndicatorViewStyleWhite = 1,
    ActivityIndicatorViewStyleGray = 2,
};

enum ScrollViewIndicatorStyle : int {
    ScrollViewIndicatorStyleDefault = 0,
    ScrollViewIndicatorStyleBlack = 1,
    ScrollViewIndicatorStyleWhite = 2,
};

// Toolbar gives Done items a bold title font; Plain and Bordered look the same there.
enum BarButtonItemStyle : int {
    BarButtonItemStylePlain = 0,
    BarButtonItemStyleBordered = 1,
    BarButtonItemStyleDone = 2,
};

enum BarButtonSystemItem : int {
    BarButtonSystemItemDone = 0,
    BarButtonSystemItemCancel = 1,
    BarButtonSystemItemEdit = 2,
    BarButtonSystemItemSave = 3,
    BarButtonSystemItemAdd = 4,
    // The toolbar gives spaces no view: a flexible space takes a share of the leftover width, and
    // a fixed space takes its item's width.
    BarButtonSystemItemFlexibleSpace = 5,
    BarButtonSystemItemFixedSpace = 6,
    BarButtonSystemItemCompose = 7,
    BarButtonSystemItemReply = 8,
    BarButtonSystemItemAction = 9,
    BarButtonSystemItemOrganize = 10,
    BarButtonSystemItemBookmarks = 11,
    BarButtonSystemItemSearch = 12,
    BarButtonSystemItemRefresh = 13,
    BarButtonSystemItemStop = 14,
    BarButtonSystemItemCamera = 15,
    BarButtonSystemItemTrash = 16,
    BarButtonSystemItemPlay = 17,
    BarButtonSystemItemPause = 18,
    BarButtonSystemItemRewind = 19,
    BarButtonSystemItemFastForward = 20,
    BarButtonSystemItemUndo = 21,
    BarButtonSystemItemRedo = 22,
};

// The toolbar's default fill is dark for Black and light for any other value.
enum BarStyle : int {
    BarStyleDefault = 0,
    BarStyleBlack = 1,
};

enum GestureRecognizerState : int {
    GestureRecognizerStatePossible = 0,
    GestureRecognizerStateBegan = 1,
    GestureRecognizerStateChanged = 2,
    GestureRecognizerStateEnded = 3,
    GestureRecognizerStateCancelled = 4,
    GestureRecognizerStateFailed = 5,
    // Recognized is an alias with the same value as Ended, 3.
    GestureRecognizerStateRecognized = GestureRecognizerStateEnded,
};

// A new Touch starts at Began (0) until the window sets another phase.
enum TouchPhase : int {
    TouchPhaseBegan = 0,
    TouchPhaseMoved = 1,
    TouchPhaseStationary = 2,
    TouchPhaseEnded = 3,
    TouchPhaseCancelled = 4,
};

// Edges: flags, combined with |.
using RectEdges = unsigned;
enum RectEdge : unsigned {
    RectEdgeNone = 0,
    RectEdgeTop = 1u << 0,
    RectEdgeLeft = 1u << 1,
    RectEdgeBottom = 1u << 2,
    RectEdgeRight = 1u << 3,
    // 15 = 1 | 2 | 4 | 8: all four edges.
    RectEdgeAll = 15,
};

enum StatusBarAnimation : int {
    StatusBarAnimationNone = 0,
    StatusBarAnimationFade = 1,
    StatusBarAnimationSlide = 2,
};

enum ApplicationState : int {
    ApplicationStateActive = 0,
    ApplicationStateInactive = 1,
    ApplicationStateBackground = 2,
};

// A task begun with Application::beginBackgroundTaskWithExpirationHandler; 0 is none.
using BackgroundTaskIdentifier = unsigned long;
inline constexpr BackgroundTaskIdentifier BackgroundTaskInvalid = 0;

// Metrics of the phone's bars, in points.
inline constexpr double kStatusBarHeight = 20;
// Toolbar::sizeThatFits returns a literal 44, not kToolbarHeight, so changing this constant alone
// does not resize toolbars.
inline constexpr double kNavigationBarHeight = 44;
inline constexpr double kNavigationBarLandscapeHeight = 32;
inline constexpr double kNavigationBarPromptHeight = 30;
inline constexpr double kToolbarHeight = 44;
inline constexpr double kToolbarLandscapeHeight = 32;

// Durations of the platform's animations, in seconds.
inline constexpr double kNavigationTransitionDuration = 0.35;
inline constexpr double kModalTransitionDuration = 0.4;
inline constexpr double kBarHideShowDuration = 0.2;
// Only View::animateWithDuration is shown waiting on a duration, and it waits on the duration
// passed by its caller.
inline constexpr double kDefaultAnimationDuration = 0.2;
inline constexpr double kRotationDuration = 0.4;

// Notifications that the application posts (object: the application).
inline constexpr const char* kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* kApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
// Posted by a text field (object: the field) when its text changes by typing.
inline constexpr const char* kTextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

}
