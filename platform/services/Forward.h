#pragma once

// Forward declarations of the outside services' types.

namespace services {

class Analytics;
class AppEvents;
class CrashReporter;
class HitBuilder;
class HitUploader;
class JSONLinesFile;
class Tracker;
class TrackedViewController;

struct Hit;

}
