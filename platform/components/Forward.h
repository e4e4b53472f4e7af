/*
 * Names the component classes and enums without defining them, so headers can refer to them
 * without including their own headers.
 */
#pragma once

// Forward declarations of the ready-made components.

namespace components {

class ProgressOverlay;
class RingProgressOverlay;
class RingProgressView;
class BarProgressOverlay;
class CircularProgressView;
class SwipeMoreTableViewCell;
class SwipeMoreTableViewCellDelegate;
class AddressBarView;

enum class RingProgressAction;
enum class BarProgressOverlayMode;

}
