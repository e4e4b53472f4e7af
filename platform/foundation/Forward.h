/*
 * Names the foundation types without defining them, so headers can refer to them by pointer or
 * reference.
 */
#pragma once

// Forward declarations of the foundation layer's types.

namespace ns {

class Bundle;
class Clock;
class Data;
class DeviceRoot;
class DirectoryEnumerator;
class FileManager;
class JSONSerialization;
class KeyValueChange;
class Locale;
class LogCapture;
class Notification;
class NotificationCenter;
class NumberFormatter;
class Object;
class RunLoop;
class StringTable;
class Timer;
class URL;
class UserDefaults;
class Value;

struct Error;
struct FileAttributes;
struct JSONOptions;
struct Range;

template<typename T>
class PassKey;

// Scoped enums need no enumerators here; their underlying type defaults to int.
enum class RunLoopMode;
enum class KeyValueChangeKind;

}
